#pragma once

#include "document/pdfprinter.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace zolb::delivery {

// The printers installed on this machine, or stand-ins in tests.
struct InstalledPrinters {
    QStringList names;   // in the platform's order
    QString defaultName; // empty when there is no default printer
    // A device that draws on the printer at that position of names.
    std::function<std::unique_ptr<document::PageDevice>(int index)> open;
    // Why the installed printers could not be asked for (names is then empty); empty when they were.
    QString problem;

};

// The device list and the current device: every installed printer, plus the built-in
// "PRINTER PDF" that writes pdf/<number>.pdf into the program folder.
// The list is read when it is first needed, and again by reread() (each print dialog does so), so a
// printer added or removed while the program runs is seen and the start-up reads nothing.
class Printers
{
public:
    using Source = std::function<InstalledPrinters()>;
    // ruta: the program folder, where the built-in device files its documents; source: the printers
    // installed on this machine (the widgets layer asks the system).
    Printers(const QString &ruta, Source source);
    // A fixed list, read again as it is.
    Printers(const QString &ruta, InstalledPrinters installed);

    // Reads the installed printers again; the current device stays current while it is installed.
    void reread();

    int count() const { return int(names().size()); }
    // Why the last reading found no installed printers because it could not ask for them; the built-in
    // PDF device is listed all the same.
    QString unavailable() const;
    QString deviceName(int index) const { return names().value(index); }
    const QStringList &deviceNames() const { return names(); }
    bool isBuiltInPdf(int index) const;
    // An installed printer, not the built-in device, bears the name "PRINTER PDF".
    bool hasInstalledPdfPrinter() const { return !isBuiltInPdf(count() - 1) && names().contains(document::kPdfPrinterName); }

    int currentIndex() const;
    QString currentName() const { return deviceName(currentIndex()); }
    void setCurrentIndex(int index);

    // Makes the first device named exactly `name` current and remembers the device that was
    // current as previousName(); false (nothing else changed) when no device bears the name.
    bool selimpresora(const QString &name);
    QString previousName() const { return m_previous; }

    // A device drawing on the current printer. The built-in PDF device names its file after
    // numextracto. Never nullptr.
    std::unique_ptr<document::PageDevice> openCurrent(const QString &numextracto) const;

private:
    const QStringList &names() const;
    void read(const QString &keepCurrent) const;

    QString m_ruta;
    Source m_source;
    // Filled on first use, also from const accessors.
    mutable bool m_read = false;
    mutable InstalledPrinters m_installed;
    mutable QStringList m_names;
    mutable bool m_builtInPdf = false;
    mutable int m_current = 0;
    QString m_previous;
};

} // namespace zolb::delivery
