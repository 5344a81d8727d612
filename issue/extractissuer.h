#pragma once

#include "document/datosextracto.h"
#include "document/pdfsigner.h"
#include "document/qrrun.h"
#include "issue/issueform.h"
#include "store/database.h"

#include <QString>
#include <QStringList>

#include <future>
#include <optional>

namespace zolb::delivery { class PublicationService; }

namespace zolb::issue {

// The steps of an issue that need the operator. The issue screen answers them; a run without a
// window answers from a script.
class IssueSteps
{
public:
    virtual ~IssueSteps() = default;
    // The password of the office's certificate, asked when ZOLB_CLAVE_CERTIFICADO does not give it;
    // nothing when the operator declines.
    virtual std::optional<QString> certificatePassword(const QString &certificateFile) = 0;
    // The QR code of the settled number was made and read back ("Generado" on the screen).
    virtual void codeMade() = 0;
    // A Yes/No question asked before anything is stored (papers that do not cover the trip); true
    // for Yes, when the issue goes on.
    virtual bool confirm(const QString &question) = 0;
    // How an outside QR program is waited for; none: without an event loop.
    virtual document::ProgramWait *programWait() { return nullptr; }
};

// How an issue ended. Refused: nothing was stored, no counter moved, no file left. Saved: the row and a
// whole document in its place agree on number, QR code and file name; with a server the document is
// stored with the row in the database, and when this computer's copy could not be written message()
// says so (the copy is written again from the database when it is next needed). StoredWithoutDocument
// (the file only): the row is stored and its document could not take its place (the disk, the check of
// its code or the rename failed after the commit); the program makes it again from the row at the next
// start.
struct IssueResult {
    enum class Outcome { Saved, Refused, StoredWithoutDocument };
    Outcome outcome = Outcome::Refused;
    QString number;  // the settled number, once stored
    QString message; // Refused, StoredWithoutDocument: the operator's message, in Spanish; empty when the
                     // operator declined to go on. Saved: empty, or what became of this computer's copy
    QString box;     // Refused for missing data: the control name to take the operator to ("Text1(2)")
    // Saved: the page as drawn with its QR code, for a copy on an installed "PRINTER PDF"; and the
    // route with the line break the page gave it.
    document::DatosExtracto page;
    QString routeAsDrawn;
};

// "GRABAR" without a window: settles the extract's number once (a new extract takes the consecutive
// after the stored counter, the company read once from the store, numbers already stored skipped; a
// modification keeps its stored number), makes its QR code and its document (the page fitted, drawn,
// signed, read back: DocumentMaker), stores the row (and, for a new extract, the counter) together with
// its act in one transaction that waits for the document, places the document, queues it for the
// verification site and leaves the code's copies in the program folder. A number another computer
// stored meanwhile is followed by the next one.
class ExtractIssuer
{
public:
    ExtractIssuer(store::Database database, QString ruta, document::SignerCache &signers, IssueSteps &steps);
    // Clears the marks of the documents placed since the last issue.
    ~ExtractIssuer();

    // Saved documents are queued there for the verification site; none: nothing is published.
    void setPublication(delivery::PublicationService *publication) { m_publication = publication; }
    // Whether the document is read back before the commit; off only to measure what the check costs.
    void setDocumentChecked(bool checked) { m_documentChecked = checked; }
    // What the last issue spent drawing the page into its PDF, in milliseconds.
    double lastPageMs() const { return m_lastPageMs; }
    // Waits for the work the last issue left running (the copies of its code), so a measure of the
    // save can hold it.
    void waitForBackgroundWork()
    {
        if (m_codeCopies.valid())
            m_codeCopies.wait();
    }

    // Issues the extract the form holds: a new one, or with modifiedNumber the modification of the
    // stored extract of that number. handed: the stored extract the form was filled from, whose
    // untouched values are stored as they came.
    IssueResult issue(const IssueForm &form, const HandedExtract *handed = nullptr,
                      const QString &modifiedNumber = QString());

private:
    store::Database m_database;
    QString m_ruta;
    document::SignerCache &m_signers;
    IssueSteps &m_steps;
    delivery::PublicationService *m_publication = nullptr;
    bool m_documentChecked = true;
    double m_lastPageMs = 0;
    // Documents placed whose marks the next issue clears in its own transaction.
    QStringList m_placedDocuments;
    // The last issue's copies of its code, still being written when it ended.
    std::future<void> m_codeCopies;
};

} // namespace zolb::issue
