#pragma once

#include "base/installationsettings.h"
#include "document/datosextracto.h"
#include "document/extractdocument.h"
#include "document/pdfsigner.h"
#include "document/qrrun.h"
#include "issue/company.h"
#include "store/database.h"
#include "store/extractrecord.h"

#include <QString>

#include <functional>

namespace zolb::delivery { class PublicationService; }

namespace zolb::issue {

// The document of one extract made from its row, the same way for a save and for a document made again
// from the stored row (at start and by "zolb --verificar --reparar"): the page (pageValues: the row, the
// company, the contract number inside the number) must fit; then the QR code of the number, read back;
// then the page drawn into a scratch PDF, signed, hashed, written through to the disk and checked. The
// caller commits what the document belongs to in between; place() gives it its name, and only a
// document that took its place is handed on for publishing.
// With a server, a computer that publishes queues a document in the same commit that stores its bytes,
// so a program that stops right after that commit still leaves it waiting for any computer to publish.
// True when this computer's documents are to be queued so.
bool queuesPublicationWithDocument(const store::Database &database, const QString &ruta);

class DocumentMaker
{
public:
    // Where a document stopped before it was placed.
    enum class Failure { None, PageDoesNotFit, Code, Document };

    DocumentMaker(store::Database database, const QString &ruta, const base::InstallationSettings &settings);

    // None: the document is made unsigned.
    void setSigner(const document::PdfSigner *signer) { m_signer = signer; }
    // How an outside QR program is waited for; none: without an event loop.
    void setProgramWait(document::ProgramWait *wait) { m_wait = wait; }
    // Off only to measure what the check of the finished PDF costs.
    void setChecked(bool checked) { m_document.setChecked(checked); }

    // The document of record under a scratch name, its disk write and the QR half of its check under
    // way. codeMade runs once the code is made and read back. False with failure() and message().
    bool begin(const store::ExtractRecord &record, const Company &company, const std::function<void()> &codeMade = {});
    // The page read back whole: what the commit waits for. False with message().
    bool complete();
    // complete(), and the code's half of the check waited for: what a commit that stores the document's
    // bytes as its document of record (on a server) waits for, since nothing can withdraw them after it.
    bool confirmed();
    // complete(), and the disk and the code's half of the check waited for.
    bool finish();
    // Gives the document its name; a placed document is then queued for the verification site (none:
    // not published). False with message(); on the file nothing is published then, while with a server
    // the document stored in the database is published all the same.
    bool place(delivery::PublicationService *publication);
    void discard() { m_document.discard(); }

    Failure failure() const { return m_failure; }
    QString message() const { return m_message; }
    // The page as drawn, with its QR code; known after begin().
    const document::DatosExtracto &page() const { return m_page; }
    const document::QrResult &code() const { return m_code; }
    const document::ExtractDocument &document() const { return m_document; }

private:
    bool fail(Failure failure, const QString &message);

    store::Database m_database;
    QString m_ruta;
    base::InstallationSettings m_settings;
    const document::PdfSigner *m_signer = nullptr;
    document::ProgramWait *m_wait = nullptr;
    document::ExtractDocument m_document;
    document::DatosExtracto m_page;
    document::QrResult m_code;
    Failure m_failure = Failure::None;
    QString m_message;
};

} // namespace zolb::issue
