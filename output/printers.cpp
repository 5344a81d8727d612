#include "output/printers.h"

#include "app/ondemandlibrary.h"
#include "app/session.h"
#include "output/painterdevice.h"
#include "output/printjob.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace zolb::output {

namespace {

// An installed printer: each document is a job of its own, which we send ourselves so that a
// refusal reaches the operator (Qt's print engine drops every answer of the print system). A page
// whose paper nobody chose (the back side, the issue-time copy) goes on the paper the printer holds:
// Qt starts every printer on A4, which a Letter printer stops for or shrinks. The printable area is
// the printer's own for that paper.
std::unique_ptr<PageDevice> openInstalled(const QPrinterInfo &info)
{
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(false);
    if (const QPageSize own = info.defaultPageSize(); own.isValid())
        printer.setPageSize(own);
    return std::make_unique<PrintJobDevice>(info.printerName(), printer.pageLayout(), printer.resolution());
}

} // namespace

InstalledPrinters InstalledPrinters::system()
{
    InstalledPrinters installed;
    installed.problem = onDemandLibraryProblem(OnDemandLibrary::PrintSupport);
    if (!installed.problem.isEmpty())
        return installed;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &info : printers)
        installed.names.append(info.printerName());
    installed.defaultName = QPrinterInfo::defaultPrinterName();
    installed.open = [printers](int index) -> std::unique_ptr<PageDevice> {
        return openInstalled(printers.value(index));
    };
    return installed;
}

Printers::Printers(Session &session, Source source)
    : m_session(session), m_source(std::move(source))
{
}

Printers::Printers(Session &session, InstalledPrinters installed)
    : Printers(session, [installed] { return installed; })
{
}

void Printers::read(const QString &keepCurrent) const
{
    m_installed = m_source ? m_source() : InstalledPrinters();
    m_names = m_installed.names;
    m_builtInPdf = false;
    // The print dialog is never empty and the issue-time page always has its PDF device.
    if (!m_names.contains(kPdfPrinterName)) {
        m_names.append(kPdfPrinterName);
        m_builtInPdf = true;
    }
    int index = keepCurrent.isEmpty() ? -1 : int(m_names.indexOf(keepCurrent));
    if (index < 0)
        index = m_installed.defaultName.isEmpty() ? -1 : int(m_names.indexOf(m_installed.defaultName));
    m_current = qMax(0, index);
    m_read = true;
}

const QStringList &Printers::names() const
{
    if (!m_read)
        read(QString());
    return m_names;
}

void Printers::reread()
{
    read(m_read ? m_names.value(m_current) : QString());
}

QString Printers::unavailable() const
{
    names();
    return m_installed.problem;
}

bool Printers::isBuiltInPdf(int index) const
{
    names();
    return m_builtInPdf && index == count() - 1;
}

int Printers::currentIndex() const
{
    names();
    return m_current;
}

void Printers::setCurrentIndex(int index)
{
    if (index >= 0 && index < count())
        m_current = index;
}

bool Printers::selimpresora(const QString &name)
{
    const QString wanted = name; // selimpresora(previousName()) still finds the earlier device
    m_previous = currentName();
    const int index = int(names().indexOf(wanted));
    if (index < 0)
        return false;
    m_current = index;
    return true;
}

std::unique_ptr<PageDevice> Printers::openCurrent(const QString &numextracto) const
{
    if (isBuiltInPdf(currentIndex()))
        return openPdfPrinter(m_session.ruta, numextracto);
    std::unique_ptr<PageDevice> device = m_installed.open ? m_installed.open(m_current) : nullptr;
    if (!device) // a stand-in list without devices: draw nowhere, refuse at the end
        return std::make_unique<PainterDevice>(currentName(), nullptr);
    if (auto *job = dynamic_cast<PrintJobDevice *>(device.get()))
        job->setTitle(numextracto);
    return device;
}

} // namespace zolb::output
