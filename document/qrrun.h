#pragma once

#include "base/installationsettings.h"
#include "document/verification.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QProcess;

namespace zolb::document {

// How a QR run ended. The code lives in memory: the page of this extract draws exactly this image,
// whatever another program does meanwhile with the files of the program folder.
struct QrResult {
    bool ok = false;
    QString message;  // Spanish, for the operator, when !ok
    QString address;  // the verification address encoded
    QImage image;     // the checked code, as the page draws it
    QByteArray png;   // QR.png and QR.jpg as an outside program made them; empty: made from image
    QByteArray jpg;

    explicit operator bool() const { return ok; }
};

// Waits for an outside program while the event loop goes on, so the window keeps repainting.
class ProgramWait
{
public:
    enum class Outcome { Finished, TimedOut, Cancelled };
    virtual ~ProgramWait() = default;
    // what: the program's role, for a busy indicator.
    virtual Outcome wait(QProcess &process, const QString &what, int timeoutMs);
};

// The verification QR code of one extract number.
//
// Built in unless zolb.ini names an outside program. An outside program is started directly (no
// shell) in a scratch folder of this run and waited for, with these arguments:
//   encoder:   -o QR.png -s 5 -l H <address>   (as the batch line; Debian's qrencode takes them)
//   converter: QR.png QR.jpg                   (ImageMagick's convert takes them)
// It must end with exit code 0 within the time limit, and its image must decode to the address.
class QrRun
{
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    QrRun(const QString &ruta, const base::InstallationSettings &settings, ProgramWait *wait = nullptr);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static QStringList encoderArguments(const QString &address);
    static QStringList converterArguments();

    // Makes and checks the code of the number settled by the caller; writes nothing in ruta.
    QrResult run(const QString &number, QrHost host) const;

    // Leaves the run's outputs in the program folder as the last ones made: generaqr.bat, QR.png
    // and QR.jpg, each replaced whole (written under a temporary name, then renamed).
    static bool publish(const QString &ruta, const QrResult &result, QString *error);

private:
    bool runOutside(const QString &address, QrResult &result, QString *error) const;
    bool runProgram(const QString &what, const QString &program, const QStringList &arguments,
                    const QString &folder, QString *error) const;

    QString m_ruta;
    base::InstallationSettings m_settings;
    ProgramWait *m_wait;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace zolb::document
