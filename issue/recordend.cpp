/*
 * Compares the end of the record of acts with what was written outside it: the previous act a
 * document names, and the head file. Every lookup goes to the store through m_db at the moment of
 * the check. Each finding goes through problem, which records the text only once and returns
 * false, so a check can report and return in one statement. checkNamed is shared by both checks.
 * Findings pile up in m_problems until takeProblems empties it.
 */
#include "issue/recordend.h"

#include <QDir>

namespace zolb::issue {

namespace {

QString shown(const QString &path)
{
    // Paths are shown with the platform's own separators.
    return QDir::toNativeSeparators(path);
}

} // namespace

void appendNew(QStringList &problems, const QStringList &found)
{
    // First occurrence wins and order is kept; contains makes each addition linear in the list's
    // size.
    for (const QString &text : found) {
        if (!problems.contains(text))
            problems.append(text);
    }
}

bool RecordEnd::documentFollows(const QString &where, const QString &nzolb, const document::PreviousAct &named,
                                qint64 recordedSeq)
{
    const QString who = QStringLiteral("el documento %1").arg(shown(where));
    // The named act is checked first, and its problems stay recorded even when the function then
    // returns true.
    checkNamed(who, named.seq, named.hash);
    if (recordedSeq > named.seq)
        return true;
    // This asks the store now, not the chain read earlier. An act recorded by a save that ran
    // after that read still counts as the later act that made the document.
    const store::ActLookup own = store::lastDocumentActOf(m_db, nzolb);
    if (own.found && own.seq > named.seq)
        return true;
    // A read failure matters only when no later act was found; a found later act settles the case
    // first.
    if (own.readFailed)
        return problem(QStringLiteral("no se pudo leer en el registro de actos el acto de %1").arg(nzolb));
    const QString when = named.seq == 0 ? QStringLiteral("cuando el registro estaba vacío")
                                        : QStringLiteral("después de la entrada %1").arg(named.seq);
    // Reaching here means no act after the named one made this document, so the act that made it
    // is gone from the record.
    return problem(QStringLiteral("%1 se hizo %2, pero el registro ya no tiene el acto que lo hizo: fue borrado")
                       .arg(who, when));
}

QString RecordEnd::checkHead(const store::HeadFile &head)
{
    const QString name = shown(head.path);
    // Missing and OtherStore give a note and no problem. Unreadable records a problem and gives no
    // note. Only Read goes on to the comparison.
    switch (head.status) {
    case store::HeadFile::None:
        return {};
    case store::HeadFile::Missing:
        return QStringLiteral("Todavía no hay archivo de cabeza del registro de actos (%1): el programa lo escribe "
                              "con el próximo acto.")
            .arg(name);
    case store::HeadFile::OtherStore:
        return QStringLiteral("El archivo de cabeza %1 es de otra base de datos (%2): el programa lo reescribe con "
                              "el próximo acto.")
            .arg(name, head.store);
    case store::HeadFile::Unreadable:
        problem(QStringLiteral("el archivo de cabeza %1 no se puede leer: fue modificado fuera del programa").arg(name));
        return {};
    case store::HeadFile::Read:
        break;
    }
    const std::optional<store::ActAnchor> newest = store::newestAct(m_db);
    if (!newest) {
        problem(QStringLiteral("no se pudo leer la última entrada del registro de actos"));
        return {};
    }
    // The head names an entry past the newest one. With newest 8 and head 9, the text says entry 9
    // is missing. With newest 7, it says 8 to 9 are missing. With newest 0, it says the record is
    // empty.
    if (newest->seq < head.head.seq) {
        const QString missing = newest->seq + 1 == head.head.seq
            ? QStringLiteral("falta la entrada %1").arg(head.head.seq)
            : QStringLiteral("faltan las entradas %1 a %2").arg(newest->seq + 1).arg(head.head.seq);
        problem(QStringLiteral("el archivo de cabeza %1 nombra la entrada %2, pero el registro %3: %4, borradas del "
                               "final del registro")
                    .arg(name)
                    .arg(head.head.seq)
                    .arg(newest->seq == 0 ? QStringLiteral("está vacío")
                                          : QStringLiteral("termina en la entrada %1").arg(newest->seq))
                    .arg(missing));
        // The named entry is known to be absent, so checkNamed would only repeat the finding.
        return {};
    }
    checkNamed(QStringLiteral("el archivo de cabeza %1").arg(name), head.head.seq, head.head.hash);
    return {};
}

bool RecordEnd::problem(const QString &text)
{
    appendNew(m_problems, { text });
    return false;
}

void RecordEnd::checkNamed(const QString &who, qint64 seq, const QString &hash)
{
    // A sequence of 0 or less names no entry, so nothing is looked up.
    if (seq <= 0)
        return;
    const store::ActLookup named = store::actAt(m_db, seq);
    // Exactly one problem at most: a read failure first, then an absent entry, then a hash that
    // differs from the stored one.
    if (named.readFailed)
        problem(QStringLiteral("no se pudo leer la entrada %1 del registro de actos").arg(seq));
    else if (!named.found)
        problem(QStringLiteral("%1 nombra la entrada %2, que el registro ya no tiene").arg(who).arg(seq));
    else if (named.hash != hash)
        problem(QStringLiteral("%1 nombra la entrada %2 con otra huella que la que el registro guarda: el registro "
                               "fue rehecho desde ahí")
                    .arg(who)
                    .arg(seq));
}

} // namespace zolb::issue
