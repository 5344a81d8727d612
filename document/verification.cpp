/*
 * Builds the address a document's QR code leads to, choosing the host form by caller, and the
 * batch line that runs qrcode.exe on that address.
 */
#include "document/verification.h"

#include "base/installationsettings.h"

namespace zolb::document {

QString verificationAddress(const QString &host, const QString &number)
{
    return QStringLiteral("https://") + host.trimmed() + QStringLiteral("/zolb/") + number.trimmed()
        + QStringLiteral(".pdf");
}

QString verificationAddress(const base::InstallationSettings &settings, QrHost host, const QString &number)
{
    // Save takes verificationHost; any other value takes verificationHostWww.
    return verificationAddress(host == QrHost::Save ? settings.verificationHost : settings.verificationHostWww,
                               number);
}

QByteArray qrBatchLine(const QString &address)
{
    return QByteArrayLiteral("qrcode.exe -o QR.png -s 5 -l H ") + address.toUtf8() + QByteArrayLiteral("\r\n");
}

} // namespace zolb::document
