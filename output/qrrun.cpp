/*
 * Makes the verification QR image in ruta. run() builds the address, removes the QR.png and QR.jpg
 * of an earlier run, writes the batch line, encodes the address to QR.png and converts it to
 * QR.jpg. Each step is either built in or, when zolb.ini names a program, done by that program,
 * which locateProgram finds and runProgram starts and waits for. Every step returns false with a
 * Spanish message in error, and the first failure ends the chain.
 */
#include "output/qrrun.h"

#include "output/qrcode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace zolb::output {

namespace {

constexpr int kJpegQuality = 95; // sharp module edges so any reader decodes the page image

// A program named in zolb.ini: an absolute path, a file in the program folder, or a name on the search path.
QString locateProgram(const QString &ruta, const QString &name)
{
    // An absolute name is used only as given and is never looked for anywhere else.
    const QFileInfo given(name);
    if (given.isAbsolute())
        return given.isFile() && given.isExecutable() ? given.absoluteFilePath() : QString();
    // A relative name is tried in ruta first, so a program in the program folder beats one of the
    // same name on the search path.
    const QFileInfo local(QDir(ruta), name);
    if (local.isFile() && local.isExecutable())
        return local.absoluteFilePath();
    // A relative path with a folder in it is only tried against ruta; the search path is looked at
    // only for bare names.
    if (name.contains(QLatin1Char('/')))
        return QString();
    return QStandardPaths::findExecutable(name);
}

bool isImage(const QString &path)
{
    QImageReader reader(path);
    // The format is judged by the bytes, not by the extension, and the size must be readable. A
    // file that holds something other than an image fails this check even when it is named QR.png.
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.size().isValid();
}

} // namespace

QrRun::QrRun(const QString &ruta, const InstallationSettings &settings) : m_ruta(ruta), m_settings(settings) {}

QStringList QrRun::encoderArguments(const QString &address)
{
    return { QStringLiteral("-o"), kQrPngFile, QStringLiteral("-s"), QStringLiteral("5"),
             QStringLiteral("-l"), QStringLiteral("H"), address };
}

QStringList QrRun::converterArguments()
{
    return { kQrPngFile, kQrJpgFile };
}

QString QrRun::path(const QString &name) const
{
    return QDir(m_ruta).filePath(name);
}

QrResult QrRun::run(const QString &number, QrHost host) const
{
    QrResult result;
    if (number.trimmed().isEmpty()) {
        result.message = QStringLiteral("No hay número de extracto para generar el código QR.");
        return result;
    }
    result.address = verificationAddress(m_settings, host, number);
    QString error;
    // The steps short-circuit, so error holds the message of the step that failed. The stale
    // images are removed first, so the isImage checks that follow can only see files made by this
    // run.
    const bool done = removeStaleImages(&error) && writeBatch(result.address, &error)
        && encode(result.address, &error) && convert(&error);
    if (!done) {
        // A half-made image must never reach a page.
        QFile::remove(path(kQrJpgFile));
        result.message = error;
        return result;
    }
    result.ok = true;
    result.imagePath = path(kQrJpgFile);
    return result;
}

bool QrRun::removeStaleImages(QString *error) const
{
    // A missing file is fine. One that exists but cannot be removed stops the run, so an earlier
    // extract's image is never kept.
    for (const QString &name : { kQrPngFile, kQrJpgFile }) {
        QFile file(path(name));
        if (file.exists() && !file.remove()) {
            *error = QStringLiteral("No se pudo borrar la imagen anterior %1: %2").arg(name, file.errorString());
            return false;
        }
    }
    return true;
}

bool QrRun::writeBatch(const QString &address, QString *error) const
{
    QFile file(path(kQrBatchFile));
    const QByteArray line = qrBatchLine(address);
    // A short write or a failed flush counts as a failure, just like a failed open.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(line) == line.size() && file.flush())
        return true;
    *error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(kQrBatchFile, file.errorString());
    return false;
}

bool QrRun::encode(const QString &address, QString *error) const
{
    // A blank encoderProgram selects the built-in encoder, which writes the PNG from the UTF-8
    // bytes of the address.
    if (m_settings.encoderProgram.trimmed().isEmpty())
        return QrCode::writePng(address.toUtf8(), path(kQrPngFile), error);
    if (!runProgram(QStringLiteral("codificador QR"), m_settings.encoderProgram, encoderArguments(address), error))
        return false;
    // Exit code 0 is not enough on its own: the program must also have left a readable image.
    if (isImage(path(kQrPngFile)))
        return true;
    *error = QStringLiteral("El programa codificador QR \"%1\" no dejó la imagen %2.")
                 .arg(m_settings.encoderProgram, kQrPngFile);
    return false;
}

bool QrRun::convert(QString *error) const
{
    if (m_settings.converterProgram.trimmed().isEmpty()) {
        QImage image(path(kQrPngFile));
        if (image.isNull()) {
            *error = QStringLiteral("No se pudo leer la imagen %1 para convertirla.").arg(kQrPngFile);
            return false;
        }
        // JPEG has no transparency: put whatever the encoder left transparent on white.
        if (image.hasAlphaChannel()) {
            // A fully transparent pixel drawn over the white fill comes out white, and opaque
            // pixels keep their colour.
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, image);
            image = flat;
        }
        // A partly written image is removed by run(), and the next run removes any left by a crash.
        QFile file(path(kQrJpgFile));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && image.save(&file, "JPG", kJpegQuality)
            && file.flush())
            return true;
        *error = QStringLiteral("No se pudo escribir la imagen %1: %2").arg(kQrJpgFile, file.errorString());
        return false;
    }
    if (!runProgram(QStringLiteral("de conversión"), m_settings.converterProgram, converterArguments(), error))
        return false;
    if (isImage(path(kQrJpgFile)))
        return true;
    *error = QStringLiteral("El programa de conversión \"%1\" no dejó la imagen %2.")
                 .arg(m_settings.converterProgram, kQrJpgFile);
    return false;
}

bool QrRun::runProgram(const QString &what, const QString &program, const QStringList &arguments,
                       QString *error) const
{
    // The name is trimmed first, so spaces around it in zolb.ini do not matter.
    const QString found = locateProgram(m_ruta, program.trimmed());
    if (found.isEmpty()) {
        *error = QStringLiteral("No se encontró el programa %1 \"%2\" indicado en %3.")
                     .arg(what, program, InstallationSettings::kFileName);
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(m_ruta);
    // Merged channels let readAll at the end collect both standard output and standard error for
    // the message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard input is the null device, so a program that asks for input reads end of file
    // instead of waiting until the time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(found, arguments, QIODevice::ReadOnly);
    // m_timeoutMs applies to starting and to finishing separately.
    if (!process.waitForStarted(m_timeoutMs)) {
        *error = QStringLiteral("No se pudo iniciar el programa %1 \"%2\": %3")
                     .arg(what, program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(m_timeoutMs)) {
        // The process is killed and then given up to one second to end before QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished(1000);
        *error = QStringLiteral("El programa %1 \"%2\" no terminó en %3 segundos; se detuvo.")
                     .arg(what, program)
                     .arg(m_timeoutMs / 1000.0, 0, 'g', 3);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // At most the first 300 characters of the program's output are added to the message on a
        // second line.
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

} // namespace zolb::output
