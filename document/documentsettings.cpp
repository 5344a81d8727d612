#include "document/documentsettings.h"

#include "document/extractpage.h"

namespace zolb::document {

DocumentSettings loadDocumentSettings(const QString &ruta, QrHost host)
{
    DocumentSettings result;
    base::SettingsForDocument read =
        base::readSettingsForDocument(ruta, host == QrHost::Save ? base::PageUse::Issue : base::PageUse::Reprint);
    if (!read) {
        result.problem = read.problem;
        return result;
    }
    // Both footers, whichever page this caller draws: a line too long for either is named before any page is.
    for (const PageKind kind : { PageKind::IssueTime, PageKind::Reprint }) {
        if (const PageFit fit = footerFits(kind, *read.settings); !fit.ok) {
            result.problem = fit.message;
            return result;
        }
    }
    result.settings = std::move(read.settings);
    return result;
}

} // namespace zolb::document
