#include "output/verification.h"

#include "output/installationsettings.h"

namespace zolb::output {

QString verificationAddress(const QString &host, const QString &number)
{
    return QStringLiteral("https://") + host.trimmed() + QStringLiteral("/zolb/") + number.trimmed()
        + QStringLiteral(".pdf");
}

QString verificationAddress(const InstallationSettings &settings, QrHost host, const QString &number)
{
    return verificationAddress(host == QrHost::Save ? settings.verificationHost : settings.verificationHostWww,
                               number);
}

QByteArray qrBatchLine(const QString &address)
{
    // The line ends in CR LF, as a Windows batch file expects.
    return QByteArrayLiteral("qrcode.exe -o QR.png -s 5 -l H ") + address.toUtf8() + QByteArrayLiteral("\r\n");
}

} // namespace zolb::output
