/*
 * Keeps the list of print devices and which one is current. The installed printers are asked for
 * lazily through the source function, and the built-in PDF device is added when no installed
 * printer bears its name. The current device is kept by name across rereads. openCurrent turns the
 * current entry into a device to draw on.
 */
#include "delivery/printers.h"

#include "delivery/printjob.h"
#include "document/painterdevice.h"

namespace zolb::delivery {

Printers::Printers(const QString &ruta, Source source)
    : m_ruta(ruta), m_source(std::move(source))
{
}

// The lambda holds its own copy of the list and returns it on every call, so each reread() sees
// the same printers.
Printers::Printers(const QString &ruta, InstalledPrinters installed)
    : Printers(ruta, [installed] { return installed; })
{
}

void Printers::read(const QString &keepCurrent) const
{
    // With no source, the installed list is empty and only the built-in PDF device is listed.
    m_installed = m_source ? m_source() : InstalledPrinters();
    m_names = m_installed.names;
    m_builtInPdf = false;
    // The print dialog is never empty and the issue-time page always has its PDF device.
    if (!m_names.contains(document::kPdfPrinterName)) {
        m_names.append(document::kPdfPrinterName);
        m_builtInPdf = true;
    }
    // The keepCurrent name is looked for first, then the system default, then index 0. For
    // example, if "B" was current at index 1 and "A" is removed, B is found at index 0 and stays
    // current.
    int index = keepCurrent.isEmpty() ? -1 : int(m_names.indexOf(keepCurrent));
    if (index < 0)
        index = m_installed.defaultName.isEmpty() ? -1 : int(m_names.indexOf(m_installed.defaultName));
    // The list is never empty, so index 0 always exists.
    m_current = qMax(0, index);
    m_read = true;
}

const QStringList &Printers::names() const
{
    // Every const accessor passes through here, so the first use triggers the reading.
    if (!m_read)
        read(QString());
    return m_names;
}

void Printers::reread()
{
    // Passing the current name keeps that device current; before the first reading there is
    // nothing to keep.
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
    // The built-in device is appended, so it is always the last entry.
    return m_builtInPdf && index == count() - 1;
}

int Printers::currentIndex() const
{
    names();
    return m_current;
}

void Printers::setCurrentIndex(int index)
{
    // An out-of-range index is ignored.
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

std::unique_ptr<document::PageDevice> Printers::openCurrent(const QString &numextracto) const
{
    if (isBuiltInPdf(currentIndex()))
        return document::openPdfPrinter(m_ruta, numextracto);
    std::unique_ptr<document::PageDevice> device = m_installed.open ? m_installed.open(m_current) : nullptr;
    if (!device) // a stand-in list without devices: draw nowhere, refuse at the end
        return std::make_unique<document::PainterDevice>(currentName(), nullptr);
    // Only queue devices take a title, so the extract number names the job in the print queue.
    if (auto *job = dynamic_cast<PrintJobDevice *>(device.get()))
        job->setTitle(numextracto);
    return device;
}

} // namespace zolb::delivery
