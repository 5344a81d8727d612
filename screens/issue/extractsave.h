#pragma once

#include "base/installationsettings.h"
#include "document/datosextracto.h"
#include "document/extractdocument.h"
#include "document/pdfsigner.h"
#include "document/qrrun.h"
#include "issue/extractsaver.h"
#include "issue/issueform.h"
#include "ui/session.h"

#include <QObject>
#include <QStringList>

#include <future>

namespace zolb::screens {

class Expedicion;

// What the issue screen holds, read off its controls.
issue::IssueForm readIssueForm(const Expedicion &screen);

// "GRABAR": checks the required data and the settings, settles the extract number, makes its QR
// code and its document (checked, still under a scratch name), stores the row (and, for a new
// extract, the counter, together), gives the document its name, puts the number on the clipboard,
// confirms and resets the screen to a fresh one. "REGISTRO GUARDADO" is said only when the row and a whole
// document are both on disk. A refused or failed save stores nothing and leaves the screen as it was.
class ExtractSave : public QObject
{
    Q_OBJECT

public:
    explicit ExtractSave(Expedicion &screen);
    // Clears the marks of the documents placed since the last save.
    ~ExtractSave() override;

    // True when the extract was stored.
    bool run();
    // Whether the document is read back before the save goes on; off only to measure what the check costs.
    void setDocumentChecked(bool checked) { m_documentChecked = checked; }
    // Waits for the work the last save left running (the copies of its code), so a measure of the save
    // can hold it.
    void waitForBackgroundWork()
    {
        if (m_codeCopies.valid())
            m_codeCopies.wait();
    }
    // What the last save spent drawing the page into its PDF, in milliseconds; the benchmark tells it apart.
    double lastPageMs() const { return m_lastPageMs; }

private:
    std::optional<QString> settleNewNumber(issue::ExtractSaver &saver, const QString &counter);
    bool storeNew(const issue::IssueForm &checked, const base::InstallationSettings &settings);
    bool storeModification(const base::InstallationSettings &settings);
    document::DatosExtracto pageOf(const store::ExtractRecord &record) const;
    // The document of record under a scratch name: the page must fit, then its QR code, then the
    // PDF written through and checked. False, the operator told why, when a step fails.
    bool makeDocument(const store::ExtractRecord &record, const base::InstallationSettings &settings,
                      document::ExtractDocument &document, document::QrResult &qr, document::DatosExtracto &page);
    void finish(const document::DatosExtracto &page, const document::QrResult &qr, document::ExtractDocument &document);
    void refuse(const QString &message);
    // The certificate named in zolb.ini, its password asked once per run; nothing after refusing.
    const document::PdfSigner *openSigner(const QString &certificateFile);

    Expedicion &m_screen;
    ui::Session &m_session; // outlives the screen, whose children go after it
    bool m_running = false;
    bool m_documentChecked = true;
    double m_lastPageMs = 0;
    const document::PdfSigner *m_signer = nullptr; // for the save under way
    // Documents placed whose marks the next save clears in its own transaction.
    QStringList m_placedDocuments;
    // The last save's copies of its code, still being written when the save ended.
    std::future<void> m_codeCopies;
};

} // namespace zolb::screens
