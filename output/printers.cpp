#include "output/printers.h"

#include "app/session.h"
#include "output/painterdevice.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace zolb::output {

namespace {

// The printer is a base so that it is built before the painter device and outlives it.
struct PrinterHolder {
    explicit PrinterHolder(const QPrinterInfo &info) : printer(info, QPrinter::HighResolution) {}
    QPrinter printer;
};

// An installed printer: each document is a print job of its own.
class SystemPrinterDevice final : private PrinterHolder, public PainterDevice
{
public:
    explicit SystemPrinterDevice(const QPrinterInfo &info)
        : PrinterHolder(info), PainterDevice(info.printerName(), &printer)
    {
        printer.setFullPage(false);
    }
    // The base destructor no longer reaches our discardDocument.
    ~SystemPrinterDevice() override { abandonDocument(); }

protected:
    void discardDocument(QPainter &painter) override
    {
        // Ending the painter would print the half-drawn page.
        printer.abort();
        painter.end();
    }
};

} // namespace

InstalledPrinters InstalledPrinters::system()
{
    InstalledPrinters installed;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &info : printers)
        installed.names.append(info.printerName());
    installed.defaultName = QPrinterInfo::defaultPrinterName();
    installed.open = [printers](int index) -> std::unique_ptr<PageDevice> {
        return std::make_unique<SystemPrinterDevice>(printers.value(index));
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
    return device;
}

} // namespace zolb::output
