#pragma once
#include "base/installationsettings.h"

#include <QByteArray>
#include <QString>

namespace zolb::document {


// Which caller makes the QR code: the save writes the bare host, the reprint the www form.
enum class QrHost { Save, Reprint };

// File names of the QR run, all in the program folder.
inline const QString kQrBatchFile = QStringLiteral("generaqr.bat");
inline const QString kQrPngFile = QStringLiteral("QR.png");
inline const QString kQrJpgFile = QStringLiteral("QR.jpg");

// "https://" + host + "/zolb/" + number + ".pdf"; blanks around host and number do not belong to them.
QString verificationAddress(const QString &host, const QString &number);
QString verificationAddress(const base::InstallationSettings &settings, QrHost host, const QString &number);

// The single line of generaqr.bat, CR LF included, as bytes on disk.
QByteArray qrBatchLine(const QString &address);

} // namespace zolb::document
