#pragma once

#include "document/documentcheck.h"
#include "store/actlog.h"

#include <QSqlDatabase>
#include <QStringList>

#include <utility>

namespace zolb::issue {

// The end of the record of acts, compared with what was written outside it: the act each document
// names as the one before its own, and the head file. Every lookup asks the store as it is now, so
// an act recorded by a save that runs beside the check is never taken for a missing one. One per
// thread, on that thread's connection.
class RecordEnd
{
public:
    explicit RecordEnd(const QSqlDatabase &db) : m_db(db) {}

    // A document that names an act before its own: that act is still there, with its hash, and so
    // is a later act that made this document. recordedSeq: the extract's last act that made its
    // document, as the chain was read (0: none). where: the document as the problems name it.
    bool documentFollows(const QString &where, const QString &nzolb, const document::PreviousAct &named,
                         qint64 recordedSeq);

    // The head file, read before the record: the act it names is there, and the record goes at least
    // that far. Returns a note when there is nothing to compare.
    QString checkHead(const store::HeadFile &head);

    const QStringList &problems() const { return m_problems; }
    // The problems found so far, which are then forgotten.
    QStringList takeProblems() { return std::exchange(m_problems, {}); }

private:
    bool problem(const QString &text);
    void checkNamed(const QString &who, qint64 seq, const QString &hash);

    QSqlDatabase m_db;
    QStringList m_problems;
};

// Adds the problems not listed yet, in their order.
void appendNew(QStringList &problems, const QStringList &found);

} // namespace zolb::issue
