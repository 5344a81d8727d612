#pragma once

#include "base/installationsettings.h"
#include "document/datosextracto.h"
#include "document/documentcheck.h"
#include "document/pdfsigner.h"
#include "document/scratchpdf.h"
#include "store/database.h"

#include <QString>

#include <future>
#include <memory>
#include <optional>

namespace zolb::document {

// The archived document of one extract, pdf/<number>.pdf: the issue-time page drawn from the
// extract's values, the company and the pictures of the program folder. It is made in steps
// around the store's commit: begin() draws it into a scratch file and has it written through to
// the disk and its QR code drawn and decoded, on threads of their own; complete() reads it back as
// a whole PDF that opens and shows its number, which the commit waits for; place() waits for the
// disk and the code, and only then gives it its name. A document that was never placed leaves no
// file.
class ExtractDocument
{
public:
    ExtractDocument(const QString &ruta, const base::InstallationSettings &settings);
    ~ExtractDocument();

    // The check reads the finished file back: it opens as a PDF, shows its number, and its QR code
    // decodes to address. On by default; the benchmark compares a save without it.
    void setChecked(bool checked) { m_checked = checked; }
    // Signs the document before it is checked; none: it is made unsigned.
    void setSigner(const document::PdfSigner *signer) { m_signer = signer; }
    // The newest act of the record of acts when the document is made (the one before its own act,
    // or an earlier one when another computer records an act meanwhile), named in the document so
    // that acts cut from the end of the record still show. Unset: the document names none.
    void setPreviousAct(const document::PreviousAct &act) { m_previousAct = act; }
    // Names the store's newest act as that one; none when the record cannot be read.
    void followRecordOf(const store::Database &database);

    // page.qrCode must be the code of address. The whole document made and checked, ready to be
    // placed. False with message().
    bool prepare(const document::DatosExtracto &page, const QString &address)
    {
        return begin(page, address) && complete() && written() && codeConfirmed();
    }
    // The steps of prepare(), so that a save writes its statements and commits meanwhile: begin()
    // draws the document, ends it and hashes it, then has it written through to the disk and its
    // code checked on other threads; complete() reads the page back (on the calling thread): a whole
    // PDF with one page that shows its number; written() waits for the disk; codeConfirmed() for the
    // QR code's half of the check. False with message(); sha256() is known after begin().
    bool begin(const document::DatosExtracto &page, const QString &address);
    bool complete();
    bool written();
    bool codeConfirmed();
    // Once completed, written and its code confirmed. False with message(); the scratch file is gone
    // either way.
    bool place();
    void discard();

    QString message() const { return m_message; }
    // The last failure was the check finding the document wanting, not the disk refusing it.
    bool foundDefective() const { return m_defective; }
    // The route as the page drew it (its line-break rule applied), for the screen's route box.
    QString routeAsDrawn() const { return m_routeAsDrawn; }
    QString path() const;
    // The SHA-256 of the finished document, once prepared; the record of acts keeps it.
    QString sha256() const { return m_sha256; }
    // The finished document's bytes, the ones sha256() is of; known after begin().
    const QByteArray &bytes() const { return m_bytes; }
    // How long begin() took to draw the page and end its PDF, in milliseconds.
    double pageMs() const { return m_pageMs; }

    // ruta/pdf/<number>.pdf.
    static QString documentPath(const QString &ruta, const QString &number);

private:
    bool fail(const QString &message);
    bool defective(const document::DocumentCheckResult &check);

    QString m_ruta;
    base::InstallationSettings m_settings;
    std::unique_ptr<document::ScratchPdf> m_pdf;
    QString m_path;
    QString m_routeAsDrawn;
    QString m_message;
    QString m_sha256;
    QByteArray m_bytes;
    document::DocumentCheck m_check;
    std::future<bool> m_synced;
    std::future<document::DocumentCheckResult> m_codeCheck;
    bool m_completed = false;
    bool m_defective = false;
    double m_pageMs = 0;
    bool m_checked = true;
    const document::PdfSigner *m_signer = nullptr;
    std::optional<document::PreviousAct> m_previousAct;
};

} // namespace zolb::document
