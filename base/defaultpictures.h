#pragma once

#include <QString>
#include <QStringList>

namespace zolb::base {

// The pictures a fresh program folder needs: background, toolbar icons, page logos,
// signature and back side. An installation replaces them with its own.
QStringList defaultPictureNames();

// Draws every default picture into the folder; false with the first failing name.
bool writeDefaultPictures(const QString &folder, QString *failed = nullptr);

} // namespace zolb::base
