#pragma once

#include "output/pdfprinter.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace zolb {
struct Session;
}

namespace zolb::output {

// The printers installed on this machine, or stand-ins in tests.
struct InstalledPrinters {
    QStringList names;   // in the platform's order
    QString defaultName; // empty when there is no default printer
    // A device that draws on the printer at that position of names.
    std::function<std::unique_ptr<PageDevice>(int index)> open;

    // Every printer Qt's print support knows of.
    static InstalledPrinters system();
};

// The device list and the current device: every installed printer, plus the built-in
// "PRINTER PDF" that writes pdf/<number>.pdf into the program folder.
class Printers
{
public:
    explicit Printers(Session &session, InstalledPrinters installed = InstalledPrinters::system());

    int count() const { return int(m_names.size()); }
    QString deviceName(int index) const { return m_names.value(index); }
    const QStringList &deviceNames() const { return m_names; }
    bool isBuiltInPdf(int index) const { return m_builtInPdf && index == count() - 1; }
    // An installed printer, not the built-in device, bears the name "PRINTER PDF".
    bool hasInstalledPdfPrinter() const { return !m_builtInPdf && m_names.contains(kPdfPrinterName); }

    int currentIndex() const { return m_current; }
    QString currentName() const { return deviceName(m_current); }
    void setCurrentIndex(int index);

    // Makes the first device named exactly `name` current and remembers the device that was
    // current in impresora_previa; false (nothing else changed) when no device bears the name.
    bool selimpresora(QString name);

    // A device drawing on the current printer. The built-in PDF device names its file after
    // numextracto. Never nullptr.
    std::unique_ptr<PageDevice> openCurrent(const QString &numextracto) const;

private:
    Session &m_session;
    InstalledPrinters m_installed;
    QStringList m_names;
    bool m_builtInPdf = false;
    int m_current = 0;
};

} // namespace zolb::output
