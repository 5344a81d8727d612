/*
 * Makes the verification QR code of one extract number and keeps the checked picture in a QrResult
 * held in memory. run() picks the path: with no outside program in the settings it renders with
 * QrCode directly; otherwise runOutside() works in a private temporary folder, fills a missing
 * step with the built-in one, and runProgram() starts each named program and waits for it through
 * a ProgramWait. The picture meant for the page is decoded back and must give exactly the address
 * before the run counts as good. publish() is a separate, later step that writes the batch line,
 * PNG and JPEG into the program folder.
 */
#include "document/qrrun.h"

#include "document/documentcheck.h"
#include "document/qrcode.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace zolb::document {

namespace {

// Used both when no converter is set and in publish(), so every JPEG made here from an image gets
// the same quality.
constexpr int kJpegQuality = 95; // sharp module edges so any reader decodes the picture

// A program named in zolb.ini: an absolute path, a file in the program folder, or a name on the search path.
QString locateProgram(const QString &ruta, const QString &name)
{
    // Order of lookup: an absolute path must itself be an executable file, with no fallback; a
    // relative name is tried in the program folder first; a name with a slash is never searched on
    // the path. Example: "bin/qrencode" is only ever ruta/bin/qrencode, while "qrencode" tries
    // ruta/qrencode and then the search path.
    const QFileInfo given(name);
    if (given.isAbsolute())
        return given.isFile() && given.isExecutable() ? given.absoluteFilePath() : QString();
    const QFileInfo local(QDir(ruta), name);
    if (local.isFile() && local.isExecutable())
        return local.absoluteFilePath();
    if (name.contains(QLatin1Char('/')))
        return QString();
    return QStandardPaths::findExecutable(name);
}

// A file that cannot be opened gives empty bytes, which publish() treats as absent and encodes
// again from the image.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JPEG has no transparency: whatever an encoder left transparent goes on white.
QImage flattened(const QImage &image)
{
    // An opaque image goes to the JPEG encoder unchanged.
    if (!image.hasAlphaChannel())
        return image;
    // Drawing onto an opaque white RGB32 canvas blends each transparent or partly transparent
    // pixel with white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// Encodes into memory; a failed save gives empty bytes instead of a partial buffer.
QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format, quality) ? bytes : QByteArray();
}

// error must not be null: it is written on every failure. A short write stops before commit(), so
// the file at path keeps its old content.
bool replaceWhole(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    *error = QStringLiteral("No se pudo escribir el archivo %1: %2")
                 .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

} // namespace

// The name argument is unused here. A process that is already not running returns at once. The
// loop ends on finish, on a process error, or when the single-shot timer fires; a process error is
// reported as Finished, and runProgram() then tells it apart through process.error().
ProgramWait::Outcome ProgramWait::wait(QProcess &process, const QString &, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return Outcome::Finished;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    return timedOut ? Outcome::TimedOut : Outcome::Finished;
}

QrRun::QrRun(const QString &ruta, const base::InstallationSettings &settings, ProgramWait *wait)
    : m_ruta(ruta), m_settings(settings), m_wait(wait)
{
}

// Relative "-o QR.png" lands in the working directory, which runProgram() sets to the scratch
// folder; "-s 5" matches QrCode::kModuleSize.
QStringList QrRun::encoderArguments(const QString &address)
{
    return { QStringLiteral("-o"), kQrPngFile, QStringLiteral("-s"), QStringLiteral("5"),
             QStringLiteral("-l"), QStringLiteral("H"), address };
}

QStringList QrRun::converterArguments()
{
    return { kQrPngFile, kQrJpgFile };
}

// A blank number gives a failed result with a message and no address.
QrResult QrRun::run(const QString &number, QrHost host) const
{
    QrResult result;
    if (number.trimmed().isEmpty()) {
        result.message = QStringLiteral("No hay número de extracto para generar el código QR.");
        return result;
    }
    result.address = verificationAddress(m_settings, host, number);
    // Either program alone sends the run to runOutside(), which does the other step with the
    // built-in code.
    const bool outside = !m_settings.encoderProgram.trimmed().isEmpty()
        || !m_settings.converterProgram.trimmed().isEmpty();
    if (!outside) {
        QString error;
        // The built-in path leaves png and jpg empty; publish() makes them from the image.
        result.image = QrCode::render(result.address.toUtf8(), QrCode::kModuleSize, QrCode::kQuietZone, &error);
        result.ok = !result.image.isNull();
        result.message = error;
        return result;
    }
    QString error;
    if (!runOutside(result.address, result, &error)) {
        // Rebuilt so that a failed run keeps only its message and address, dropping any bytes
        // already read.
        result = QrResult { false, error, result.address, {}, {}, {} };
        return result;
    }
    result.ok = true;
    return result;
}

bool QrRun::runOutside(const QString &address, QrResult &result, QString *error) const
{
    // A folder of this run alone: another program's run or an old file can never be taken for ours.
    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("zolb-qr-XXXXXX")));
    if (!scratch.isValid()) {
        *error = QStringLiteral("No se pudo crear una carpeta temporal para el código QR: %1")
                     .arg(scratch.errorString());
        return false;
    }
    const QString pngPath = scratch.filePath(kQrPngFile);
    const QString jpgPath = scratch.filePath(kQrJpgFile);

    if (m_settings.encoderProgram.trimmed().isEmpty()) {
        // Without an encoder the built-in one writes the PNG at the same path, so the converter
        // finds it where it would find an outside encoder's.
        if (!QrCode::writePng(address.toUtf8(), pngPath, error))
            return false;
    } else if (!runProgram(QStringLiteral("codificador QR"), m_settings.encoderProgram, encoderArguments(address),
                           scratch.path(), error)) {
        return false;
    }
    // Loading the PNG checks that the encoder left a readable picture, not just a file.
    const QImage png(pngPath);
    if (png.isNull()) {
        *error = QStringLiteral("El programa codificador QR \"%1\" no dejó la imagen %2.")
                     .arg(m_settings.encoderProgram, kQrPngFile);
        return false;
    }
    // Kept as the encoder wrote them, not encoded again.
    result.png = readFile(pngPath);

    QImage picture;
    if (m_settings.converterProgram.trimmed().isEmpty()) {
        // Without a converter, the picture checked and drawn is the flattened PNG, not the JPEG
        // read back.
        picture = flattened(png);
        result.jpg = encoded(picture, "JPG", kJpegQuality);
    } else {
        if (!runProgram(QStringLiteral("de conversión"), m_settings.converterProgram, converterArguments(),
                        scratch.path(), error))
            return false;
        // With a converter, the JPEG it left is what gets decoded, checked and drawn.
        picture = QImage(jpgPath);
        if (picture.isNull()) {
            *error = QStringLiteral("El programa de conversión \"%1\" no dejó la imagen %2.")
                         .arg(m_settings.converterProgram, kQrJpgFile);
            return false;
        }
        result.jpg = readFile(jpgPath);
    }

    // What goes on the page must lead to this extract: read it back as an inspector's phone would.
    if (const QString unreadable = qrReaderProblem(); !unreadable.isEmpty()) {
        *error = unreadable + QStringLiteral(" No se guardó nada.");
        return false;
    }
    // Exactly one code whose text equals the address is accepted; two codes, or one code with
    // other text, both fail.
    const QStringList found = decodeQrCodes(picture);
    if (found.isEmpty()) {
        *error = QStringLiteral("El código QR que hicieron los programas de %1 no se puede leer. Revise los "
                                "programas de la sección [qr] de %1 o déjelos vacíos para usar los del programa. "
                                "No se guardó nada.")
                     .arg(base::InstallationSettings::kFileName);
        return false;
    }
    if (found.size() != 1 || found.first() != address) {
        *error = QStringLiteral("El código QR que hicieron los programas de %1 lleva \"%2\" y no la dirección "
                                "del extracto \"%3\". Revise los programas de la sección [qr] de %1. "
                                "No se guardó nada.")
                     .arg(base::InstallationSettings::kFileName, found.join(QStringLiteral("\", \"")), address);
        return false;
    }
    // The image is set only once the check has passed.
    result.image = picture;
    return true;
}

bool QrRun::runProgram(const QString &what, const QString &program, const QStringList &arguments,
                       const QString &folder, QString *error) const
{
    // The name is trimmed for the lookup, but the messages show it as written in the settings.
    const QString found = locateProgram(m_ruta, program.trimmed());
    if (found.isEmpty()) {
        *error = QStringLiteral("No se encontró el programa %1 \"%2\" indicado en %3. Corrija la sección [qr] "
                                "de %3 o déjela vacía para usar el del programa.")
                     .arg(what, program, base::InstallationSettings::kFileName);
        return false;
    }
    QProcess process;
    // The working folder is the scratch folder, so relative outputs stay in it. Merged channels
    // let the error text include what the program printed. Null input makes a program that reads
    // input see end of file instead of waiting until the time limit.
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(found, arguments, QIODevice::ReadOnly);
    ProgramWait plainWait;
    // Without a ProgramWait given, a plain one waits in a local event loop.
    ProgramWait &waiter = m_wait ? *m_wait : plainWait;
    const ProgramWait::Outcome outcome = waiter.wait(process, what, m_timeoutMs);
    if (outcome != ProgramWait::Outcome::Finished) {
        // A timed-out or cancelled program is killed and given up to a second to end before
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished(1000);
        *error = outcome == ProgramWait::Outcome::Cancelled
            ? QStringLiteral("Se canceló el programa %1 \"%2\". No se guardó nada.").arg(what, program)
            : QStringLiteral("El programa %1 \"%2\" no terminó en %3 segundos y se detuvo. Revise el programa "
                             "o déjelo vacío en %4 para usar el del programa. No se guardó nada.")
                  .arg(what, program)
                  .arg(m_timeoutMs / 1000.0, 0, 'g', 3)
                  .arg(base::InstallationSettings::kFileName);
        return false;
    }
    // A program that never started comes back as Finished from the wait, so it is detected here.
    if (process.error() == QProcess::FailedToStart) {
        *error = QStringLiteral("No se pudo iniciar el programa %1 \"%2\": %3")
                     .arg(what, program, process.errorString());
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A crash or a non-zero exit code reports at most the first 300 characters of the
        // program's merged output.
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed().left(300);
        *error = process.exitStatus() != QProcess::NormalExit
            ? QStringLiteral("El programa %1 \"%2\" terminó de forma anormal.").arg(what, program)
            : QStringLiteral("El programa %1 \"%2\" terminó con el código de error %3.")
                  .arg(what, program)
                  .arg(process.exitCode());
        if (!output.isEmpty())
            *error += QLatin1Char('\n') + output;
        return false;
    }
    return true;
}

// Static: it needs only a finished result. Bytes an outside program made are written as made; a
// built-in run's PNG is encoded at compression 80, as QrCode::writePng does, and its JPEG
// flattened at kJpegQuality. The writes stop at the first failure, and files written before it
// stay replaced.
bool QrRun::publish(const QString &ruta, const QrResult &result, QString *error)
{
    const QDir folder(ruta);
    const QByteArray png = result.png.isEmpty() ? encoded(result.image, "PNG", 80) : result.png;
    const QByteArray jpg = result.jpg.isEmpty() ? encoded(flattened(result.image), "JPG", kJpegQuality) : result.jpg;
    return replaceWhole(folder.filePath(kQrBatchFile), qrBatchLine(result.address), error)
        && replaceWhole(folder.filePath(kQrPngFile), png, error)
        && replaceWhole(folder.filePath(kQrJpgFile), jpg, error);
}

} // namespace zolb::document
