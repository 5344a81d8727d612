#pragma once

#include "store/database.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace zolb::document {

// The one place that answers for the archive of extract documents, on either engine. With a server the
// document of record is the one the database holds (table documento, stored with the extract's row) and
// pdf/<number>.pdf on each computer is a copy of it, written again from the database whenever it is
// missing or differs; with the file, pdf/<number>.pdf is itself the document of record. A copy is never
// made again from the row and never recorded as an act: it is the same bytes.
class DocumentArchive
{
public:
    DocumentArchive(store::Database database, QString ruta);

    // True when the documents of record are in the database (a server).
    bool inDatabase() const;
    // ruta/pdf/<number>.pdf: the document itself on the file, this computer's copy with a server.
    QString localPath(const QString &nzolb) const;

    // The bytes of extract nzolb's document of record.
    struct Document {
        enum class Status { Found, Missing, Failed };
        Status status = Status::Failed;
        QByteArray bytes;
        QString sha256;
        QString message; // Failed: why, in Spanish
        bool found() const { return status == Status::Found; }
    };
    Document read(const QString &nzolb) const;

    // Calls visit with the number of every extract that has a document of record (the database's, or
    // the files in pdf/ named like an extract number), in number order, until it returns false. False
    // with *problem when they could not be listed.
    bool forEachNumber(const std::function<bool(const QString &nzolb)> &visit, QString *problem = nullptr) const;

    // Makes sure this computer's pdf/<number>.pdf is the document of record, byte for byte: a missing or
    // different copy is written again from the database. On the file there is nothing to copy from:
    // InPlace when the file is there, NoDocument when it is not.
    struct Copy {
        enum class Status { InPlace, Rewritten, NoDocument, Failed };
        Status status = Status::Failed;
        QString message; // Failed: why, in Spanish
        bool ok() const { return status == Status::InPlace || status == Status::Rewritten; }
    };
    Copy ensureLocalCopy(const QString &nzolb) const;
    // The same with the document already read (read()): written here unless the copy holds its bytes.
    Copy ensureLocalCopy(const QString &nzolb, const Document &document) const;

    // Writes bytes as path whole: a scratch file beside it, written through to the disk and renamed
    // over it, so the name never shows half a file. False with *problem.
    static bool writeWhole(const QString &path, const QByteArray &bytes, QString *problem);

private:
    store::Database m_database;
    QString m_ruta;
};

} // namespace zolb::document
