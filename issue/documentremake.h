#pragma once

#include "base/installationsettings.h"
#include "document/pdfsigner.h"
#include "store/actlog.h"
#include "store/database.h"
#include "store/extractrecord.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace zolb::delivery { class PublicationService; }

namespace zolb::issue {

// Makes the document of a stored extract again from its row alone, by the path a save makes it
// (DocumentMaker: the company as the store holds it now, the page, its QR code, signed with the
// certificate's password from ZOLB_CLAVE_CERTIFICADO, checked), records it as a publication in the
// record of acts with why it was made again, puts it in place and clears the extract's pending mark.
// A document in place is queued on publication (none: not published). False with *problem. With a
// server this is remakeOnServer(), and a document the database holds whole is only copied here.
bool remakeDocument(const store::Database &database, const QString &ruta,
                    const base::InstallationSettings &settings, const QString &nzolb, QString *problem,
                    const QString &why = QStringLiteral("documento rehecho desde el registro guardado"),
                    delivery::PublicationService *publication = nullptr);

// With a server: makes the document of a stored extract that the database lacks (or holds other than its
// last act made) again from its row, under a claim that one program at a time holds across every
// computer, and stores its bytes, its act and the clearing of its mark in one transaction, unless a
// document of the extract was stored meanwhile; then places this computer's copy. A document the
// database holds whole is never made again: its mark is cleared and this computer's copy put right.
enum class ServerRemake { Made, FoundStored, ClaimedByAnother, Failed };
ServerRemake remakeOnServer(const store::Database &database, const QString &ruta,
                            const base::InstallationSettings &settings, const QString &nzolb, QString *problem,
                            const QString &why, delivery::PublicationService *publication = nullptr);

// Documents of extracts that a program stored but stopped before their PDF was in place.
struct RemakeReport {
    QStringList made;
    QStringList foundStored; // with a server: already in the database, only copied here
    QStringList failures;    // "<number>: <why>"
};
RemakeReport remakePendingDocuments(const store::Database &database, const QString &ruta,
                                    const base::InstallationSettings &settings,
                                    delivery::PublicationService *publication = nullptr);

// At start: removes scratch files that a stopped program left in pdf/ and makes the pending
// documents, each queued on publication once in its place. The operator's message when something
// could not be made; empty when all is well.
QString remakeDocumentsAtStart(const store::Database &database, const QString &ruta,
                               delivery::PublicationService *publication = nullptr);

} // namespace zolb::issue
