#pragma once

#include "base/installationsettings.h"
#include "document/verification.h"

#include <QString>

#include <optional>

namespace zolb::document {

// The settings a document may be made with: those of base::readSettingsForDocument() for the caller's page,
// and both contact sets fitting their page's footer, a line too long for either being named before any page
// is drawn. Otherwise the operator's message, which names the file, the section and the key.
struct DocumentSettings {
    std::optional<base::InstallationSettings> settings;
    QString problem;
    explicit operator bool() const { return settings.has_value(); }
};
DocumentSettings loadDocumentSettings(const QString &ruta, QrHost host);

} // namespace zolb::document
