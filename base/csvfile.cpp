/*
 * csvDocument builds the whole text in memory, quoting field by field, and writeCsvFile only hands
 * those bytes to QSaveFile. The returned document and the file on disk are therefore the same
 * bytes.
 */
#include "base/csvfile.h"

#include <QDir>
#include <QSaveFile>

namespace zolb::base {

namespace {

QString field(const QString &text)
{
    // Examples: a;b is written "a;b", and say "hi" is written "say ""hi""". An empty field stays
    // empty and unquoted.
    const bool quoted = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quoted)
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

QByteArray csvDocument(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString &cell : row)
            fields << field(cell);
        text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // The byte-order mark comes before every row; an empty table gives just those three bytes.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeCsvFile(const QString &path, const QList<QStringList> &rows, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = csvDocument(rows);
    // A short write or a failed commit leaves any earlier file as it was, and the message carries
    // the file's last error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("No se pudo guardar el archivo %1: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace zolb::base
