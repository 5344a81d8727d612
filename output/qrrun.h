#pragma once

#include "output/installationsettings.h"
#include "output/verification.h"

#include <QString>
#include <QStringList>

namespace zolb::output {

// How a QR run ended. On failure QR.jpg is absent, so no page can show an earlier extract's code.
struct QrResult {
    bool ok = false;
    QString message;   // Spanish, for the operator, when !ok
    QString address;   // the verification address encoded
    QString imagePath; // ruta/QR.jpg when ok

    explicit operator bool() const { return ok; }
};

// The verification QR run: writes generaqr.bat, makes QR.png and converts it to QR.jpg in ruta.
//
// Both steps are built in unless zolb.ini names an outside program. An outside program is started
// directly (no shell) in ruta and waited for, with these arguments:
//   encoder:   -o QR.png -s 5 -l H <address>   (as the batch line; Debian's qrencode takes them)
//   converter: QR.png QR.jpg                   (ImageMagick's convert takes them)
// It must end with exit code 0 within the time limit and leave its image behind.
class QrRun
{
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    QrRun(const QString &ruta, const InstallationSettings &settings);

    // Time limit of each outside program.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static QStringList encoderArguments(const QString &address);
    static QStringList converterArguments();

    // Runs every step for the extract number settled by the caller and waits for each to end.
    QrResult run(const QString &number, QrHost host) const;

private:
    QString path(const QString &name) const;
    bool removeStaleImages(QString *error) const;
    bool writeBatch(const QString &address, QString *error) const;
    bool encode(const QString &address, QString *error) const;
    bool convert(QString *error) const;
    bool runProgram(const QString &what, const QString &program, const QStringList &arguments,
                    QString *error) const;

    QString m_ruta;
    InstallationSettings m_settings;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace zolb::output
