#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zolb::base {

// One section of zolb.ini: its keys and their values as the office wrote them.
class SettingsSection
{
public:
    const QString &name() const { return m_name; }
    // The first thing in the section that cannot be read, for the operator: it names the file, the section
    // and the key (or the line) and says how to write it. Empty when every value was read.
    const QString &problem() const { return m_problem; }
    bool contains(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key, const QString &fallback = {}) const { return m_values.value(key, fallback); }
    QStringList keys() const { return m_values.keys(); }

private:
    friend class SettingsFile;
    QString m_name;
    QString m_problem;
    QHash<QString, QString> m_values;
};

// zolb.ini read as the office wrote it, one "[seccion]" after another, each with its "clave=valor" lines.
// A value is everything after the first = up to the end of its line, exactly: commas, #, ;, quotes,
// accents and blanks at either end stay what they are. Files that Qt's settings writer made keep reading
// the same: a value wholly in "...", the escapes \\ and \" and a leading @@ mean what they meant there.
// Anything else that writer would have read differently (another \ escape, a quote left open, text after
// the closing quote, a tab or other control character, bytes that are not UTF-8, a key given twice) is
// refused with a message that names the file, the section and the key: it is never guessed at.
class SettingsFile
{
public:
    enum class State { Missing, Unreadable, Damaged, Read };

    // Reads the whole file at once; it is never written.
    explicit SettingsFile(const QString &path);

    // zolb.ini in the program folder.
    static QString pathIn(const QString &ruta);
    // What to write after "clave=" so that this reader gives value back (a value without control characters).
    static QString valueText(const QString &value);

    State state() const { return m_state; }
    const QString &path() const { return m_path; }
    // The file's name as messages show it.
    QString shownPath() const;
    // Why the file as a whole cannot be read (Unreadable, Damaged); empty otherwise.
    const QString &problem() const { return m_problem; }
    // Section [name], merged when the file has it more than once; a section the file lacks has no keys.
    // When the file cannot be read, every section carries the file's problem.
    SettingsSection section(const QString &name) const;

private:
    void parse(const QByteArray &bytes);
    QString refusal(const QString &section, const QString &key, const QString &why) const;

    QString m_path;
    State m_state = State::Missing;
    QString m_problem;
    QHash<QString, SettingsSection> m_sections;
};

} // namespace zolb::base
