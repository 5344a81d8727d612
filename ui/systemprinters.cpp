#include "ui/systemprinters.h"

#include "base/ondemandlibrary.h"
#include "delivery/printjob.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace zolb::ui {

namespace {

// An installed printer: each document is a job of its own, which we send ourselves so that a
// refusal reaches the operator (Qt's print engine drops every answer of the print system). A page
// whose paper nobody chose (the back side, the issue-time copy) goes on the paper the printer holds:
// Qt starts every printer on A4, which a Letter printer stops for or shrinks. The printable area is
// the printer's own for that paper.
std::unique_ptr<document::PageDevice> openInstalled(const QPrinterInfo &info)
{
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(false);
    if (const QPageSize own = info.defaultPageSize(); own.isValid())
        printer.setPageSize(own);
    return std::make_unique<delivery::PrintJobDevice>(info.printerName(), printer.pageLayout(), printer.resolution());
}

} // namespace

delivery::InstalledPrinters systemPrinters()
{
    delivery::InstalledPrinters installed;
    installed.problem = base::onDemandLibraryProblem(base::OnDemandLibrary::PrintSupport);
    if (!installed.problem.isEmpty())
        return installed;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &info : printers)
        installed.names.append(info.printerName());
    installed.defaultName = QPrinterInfo::defaultPrinterName();
    installed.open = [printers](int index) -> std::unique_ptr<document::PageDevice> {
        return openInstalled(printers.value(index));
    };
    return installed;
}

} // namespace zolb::ui
