/*
 * Reads zolb.ini into named sections of key and value texts and refuses, with a message for the
 * operator, anything Qt's settings writer would have read differently. The constructor reads the
 * whole file as bytes and hands them to parse(), which walks the lines, tracks the current section
 * and passes each key line through strict UTF-8 decoding and readValue(). A broken section header
 * clears every section and marks the file Damaged. A bad key line or value only records its
 * section's first problem and skips that line. section() hands out a copy that carries the file's
 * problem when the file could not be read, and valueText() escapes a text so that readValue()
 * gives it back.
 */
#include "base/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace zolb::base {

namespace {

// Keys before the first section header; Qt's writer names them so too.
const QString kRootSection = QStringLiteral("General");

// Only space and tab are skipped, so a line that starts with any other whitespace goes on to be
// read as a key line.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Strict: a byte sequence that is not UTF-8 makes *ok false instead of turning into a replacement character.
QString fromUtf8(QByteArrayView bytes, bool *ok)
{
    // Stateless keeps no partial character between calls, so bytes that end partway through a
    // UTF-8 sequence count as an error instead of being held back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    *ok = !decoder.hasError();
    return text;
}

// A page line or a file name has no use for them, and an editor hides them.
bool hasControlCharacter(const QString &text)
{
    // Other_Control includes the tab, so a tab anywhere in a value, even at its ends, makes
    // readValue() refuse it.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// When why is not empty the value is refused and value is left empty; callers look at why first.
struct ValueRead {
    QString value;
    QString why; // for the operator, after "el valor de la clave X"; empty when read
};

const QString kLoneBackslash = QStringLiteral(
    "tiene una barra invertida (\\) que no se puede leer. Escriba \\\\ por cada barra invertida que sea parte "
    "del valor.");

// \\ and \" are the escapes Qt's writer makes in a text; a lone backslash is the office's and is refused
// rather than read either way.
bool takeEscape(const QString &raw, qsizetype *i, QString *out)
{
    // On success *i is left on the escaped character, so the caller's ++i steps past both: for raw
    // a\\b with *i at 1, one backslash is appended and reading goes on at b.
    const qsizetype next = *i + 1;
    // A backslash at the very end, or before any other character (a written \n, for example), is
    // not an escape.
    if (next >= raw.size() || (raw.at(next) != u'\\' && raw.at(next) != u'"'))
        return false;
    out->append(raw.at(next));
    *i = next;
    return true;
}

// Leading spaces may come before an opening quote, but an unquoted value keeps them: "  \"a,b\"  "
// reads as a,b, while " x " stays " x ".
ValueRead readValue(const QString &raw)
{
    QString out;
    qsizetype start = 0;
    while (start < raw.size() && raw.at(start) == u' ')
        ++start;
    if (start < raw.size() && raw.at(start) == u'"') {
        // Wholly in quotes: how Qt's writer keeps commas, semicolons and blanks at the ends.
        qsizetype i = start + 1;
        bool closed = false;
        for (; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            if (c == u'\\') {
                if (!takeEscape(raw, &i, &out))
                    return { {}, kLoneBackslash };
            } else if (c == u'"') {
                closed = true;
                break;
            } else {
                out.append(c);
            }
        }
        // The loop ran off the end without meeting a closing quote.
        if (!closed)
            return { {}, QStringLiteral("empieza con comillas (\") que no se cierran. Ciérrelas al final del valor; "
                                        "una comilla que sea parte de un valor entre comillas se escribe \\\".") };
        // i is the closing quote; only spaces may follow it.
        for (qsizetype k = i + 1; k < raw.size(); ++k) {
            if (raw.at(k) != u' ')
                return { {}, QStringLiteral("sigue después de las comillas que lo cierran. Escriba el valor entero "
                                            "entre comillas, con \\\" por cada comilla que sea parte de él.") };
        }
    } else {
        // Starts at 0, not at start, so leading spaces stay, and a quote that is not first is kept
        // as it is: say "hi" reads unchanged.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) != u'\\')
                out.append(raw.at(i));
            else if (!takeEscape(raw, &i, &out))
                return { {}, kLoneBackslash };
        }
    }
    // Checked after unescaping, so it applies to both forms alike.
    if (hasControlCharacter(out))
        return { {}, QStringLiteral("tiene un carácter de control (un tabulador, por ejemplo). Bórrelo.") };
    // Qt's writer doubles a leading @, and marks its other kinds of value with one.
    if (out.startsWith(QLatin1String("@@")))
        return { out.mid(1), {} };
    // Read as an empty value rather than refused.
    if (out == QLatin1String("@Invalid()"))
        return { QString(), {} };
    // Any other leading @, such as @foo, matches nothing here and is kept as text.
    static const QRegularExpression typed(QStringLiteral(
        "^@(ByteArray|String|Variant|DateTime|Rect|Size|Point)\\(.*\\)$"));
    if (typed.match(out).hasMatch())
        return { {}, QStringLiteral("no es un texto (%1). Escríbalo como texto.").arg(out) };
    return { out, {} };
}

} // namespace

// A file that does not exist leaves the state Missing with no problem, so every section comes back
// empty and without a problem.
SettingsFile::SettingsFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_state = State::Unreadable;
        m_problem = QStringLiteral("No se pudo leer el archivo de configuración %1: %2")
                        .arg(shownPath(), file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll() can fail partway; checking afterwards keeps cut-off bytes from being parsed.
    if (file.error() != QFileDevice::NoError) {
        m_state = State::Unreadable;
        m_problem = QStringLiteral("No se pudo leer el archivo de configuración %1: %2")
                        .arg(shownPath(), file.errorString());
        return;
    }
    parse(bytes);
}

QString SettingsFile::pathIn(const QString &ruta)
{
    return QDir(ruta).filePath(QStringLiteral("zolb.ini"));
}

// Backslashes are doubled first so that the \" escapes added below are not doubled again. Example:
// "a\b becomes "a\\b, starts with a quote, and is written as "\"a\\b"; readValue() turns it back
// into "a\b.
QString SettingsFile::valueText(const QString &value)
{
    QString text = value;
    text.replace(u'\\', QLatin1String("\\\\"));
    if (text.startsWith(u'@'))
        text.prepend(u'@');
    // A first character (after blanks) that is a quote would open a quoted value.
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    if (start < text.size() && text.at(start) == u'"') {
        text.replace(u'"', QLatin1String("\\\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QString SettingsFile::shownPath() const
{
    return QDir::toNativeSeparators(m_path);
}

SettingsSection SettingsFile::section(const QString &name) const
{
    SettingsSection found = m_sections.value(name);
    found.m_name = name;
    // In both of these states m_sections is empty, so the copy has no keys and only the file's
    // problem.
    if (m_state == State::Unreadable || m_state == State::Damaged)
        found.m_problem = m_problem;
    return found;
}

QString SettingsFile::refusal(const QString &section, const QString &key, const QString &why) const
{
    return QStringLiteral("En el archivo de configuración %1, sección [%2], el valor de la clave %3 %4")
        .arg(shownPath(), section, key, why);
}

void SettingsFile::parse(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    // The byte-order mark is dropped only when it comes first.
    if (data.startsWith("\xEF\xBB\xBF")) // the mark some Windows editors put first
        data = data.sliced(3);
    QString current = kRootSection;
    // Kept apart from the values so that a key whose value was refused still counts: a second line
    // with that key is refused as a repeat.
    QHash<QString, QSet<QString>> seen;
    int number = 0;
    for (qsizetype pos = 0; pos < data.size();) {
        qsizetype end = pos;
        while (end < data.size() && data.at(end) != '\n' && data.at(end) != '\r')
            ++end;
        const QByteArrayView line = data.sliced(pos, end - pos);
        // \n, \r and \r\n each end one line, and \n\r counts as two, so number matches the line an
        // editor shows. Example: for a\r\nb, end is 1 and pos moves to 3. A last line with no
        // break puts pos past the end and stops the loop.
        pos = end + (end + 1 < data.size() && data.at(end) == '\r' && data.at(end + 1) == '\n' ? 2 : 1);
        ++number;

        qsizetype first = 0;
        while (first < line.size() && isBlank(line.at(first)))
            ++first;
        // ; and # start a comment only as a line's first non-blank character; further on they
        // belong to the value.
        if (first == line.size() || line.at(first) == ';' || line.at(first) == '#')
            continue; // blank, or a comment
        if (line.at(first) == '[') {
            QByteArrayView header = line.sliced(first);
            while (!header.isEmpty() && isBlank(header.back()))
                header.chop(1);
            bool ok = false;
            // Text after the ], as in [a] ; note, leaves the header not ending in ], and [] gives
            // an empty name; either makes the whole file Damaged.
            const QString name = header.endsWith(']') ? fromUtf8(header.sliced(1, header.size() - 2), &ok).trimmed()
                                                      : QString();
            if (!ok || name.isEmpty()) {
                // Earlier sections are dropped as well, so nothing from a damaged file is used,
                // and the return skips setting Read.
                m_sections.clear();
                m_state = State::Damaged;
                m_problem = QStringLiteral("El archivo de configuración %1 está dañado: la línea %2 («%3») no es un "
                                           "encabezado de sección completo. Escríbalo como [nombre].")
                                .arg(shownPath())
                                .arg(number)
                                .arg(QString::fromUtf8(line).trimmed());
                return;
            }
            // A header seen again reopens the same section, so its keys merge.
            current = name;
            continue;
        }

        // Made on the first key line, even one that is refused, so the section exists to carry its
        // problem.
        SettingsSection &section = m_sections[current];
        section.m_name = current;
        // Only the first problem is kept; later lines are still read and their good keys stored.
        auto refuse = [&section](const QString &problem) {
            if (section.m_problem.isEmpty())
                section.m_problem = problem;
        };
        const qsizetype equals = line.indexOf('=');
        bool keyOk = false;
        // The first = splits the line, so a=b=c gives key a and value b=c. The key is trimmed and
        // the value is not.
        const QString key = equals < 0 ? QString() : fromUtf8(line.first(equals), &keyOk).trimmed();
        if (!keyOk || key.isEmpty()) {
            refuse(QStringLiteral("En el archivo de configuración %1, sección [%2], la línea %3 («%4») no es de la "
                                  "forma clave=valor. Corríjala, o póngale ; delante si es un comentario.")
                       .arg(shownPath(), current)
                       .arg(number)
                       .arg(QString::fromUtf8(line).trimmed()));
            continue;
        }
        if (seen[current].contains(key)) {
            refuse(QStringLiteral("En el archivo de configuración %1, sección [%2], la clave %3 aparece más de una "
                                  "vez. Deje una sola línea con esa clave.")
                       .arg(shownPath(), current, key));
            continue;
        }
        seen[current].insert(key);
        bool valueOk = false;
        const QString raw = fromUtf8(line.sliced(equals + 1), &valueOk);
        if (!valueOk) {
            refuse(refusal(current, key,
                           QStringLiteral("no está escrito en UTF-8. Guarde el archivo con la codificación UTF-8.")));
            continue;
        }
        const ValueRead read = readValue(raw);
        if (!read.why.isEmpty()) {
            refuse(refusal(current, key, read.why));
            continue;
        }
        section.m_values.insert(key, read.value);
    }
    // Set even when some sections carry problems; those are found through each section.
    m_state = State::Read;
}

} // namespace zolb::base
