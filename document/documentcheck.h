#pragma once

#include "document/pdfsigner.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Poppler { class Page; }

namespace zolb::document {

// The texts of every QR code zbar finds in image, in the order it reports them; none when zbar
// cannot be opened (qrReaderProblem()).
QStringList decodeQrCodes(const QImage &image);
// Why no QR code can be read on this machine; empty when one can.
QString qrReaderProblem();
// The text of the first QR code in image; nullopt when none can be read.
std::optional<QString> decodeQrCode(const QImage &image);

// What is wrong with an extract's PDF, in the order the check looks.
enum class DocumentProblem {
    None,
    Missing,        // no file at the path, or it cannot be read
    Incomplete,     // not a whole PDF: no header, trailer, cross-reference or end mark
    DoesNotOpen,    // a PDF reader refuses it, or it has not exactly one page
    NumberMissing,  // the page's text does not hold the extract number
    QrUnreadable,   // no QR code can be read where the page draws it
    QrOtherAddress, // the QR code leads somewhere else
    NotChecked,     // the reader of PDFs or QR codes cannot be opened: nothing was looked at
};

struct DocumentCheckResult {
    DocumentProblem problem = DocumentProblem::None;
    QString detail;  // one Spanish sentence for the operator; empty when the file is good
    QString decoded; // what the QR code holds, when it could be read

    bool ok() const { return problem == DocumentProblem::None; }
    explicit operator bool() const { return ok(); }
};

// The entries of an extract's document that name the act of the record of acts before its own:
// its number and hash, in the document's information dictionary (which the signature's
// incremental update keeps, and which travels with the published copy).
inline constexpr const char *kPreviousActKey = "ZolbActoAnterior";
inline constexpr const char *kPreviousActHashKey = "ZolbHashActoAnterior";
struct PreviousAct {
    qint64 seq = 0; // 0: the record was empty
    QString hash;
};
// What the archive check reads from one document, opened once: the check, and for a document that
// passes it the act it names before its own and its signature.
struct DocumentInspection {
    DocumentCheckResult check;
    std::optional<PreviousAct> previousAct;
    SignatureState signature;
};

// A short Spanish label of a problem ("PDF incompleto"), for a line of an archive listing.
QString problemLabel(DocumentProblem problem);

// Checks the one-page PDF of an extract: a whole file that opens, shows its number and carries a
// QR code of its verification address. Holds the QR reader between files: keep one per thread
// when many files are checked.
class DocumentCheck
{
public:
    DocumentCheck();
    ~DocumentCheck();
    DocumentCheck(const DocumentCheck &) = delete;
    DocumentCheck &operator=(const DocumentCheck &) = delete;

    DocumentCheckResult check(const QString &pdfPath, const QString &number, const QString &address) const;
    // Its two halves, which may run at the same time on one checker. The page: a whole file that
    // opens with one page showing the number. The code: the QR code drawn where the page puts it
    // leads to address (the code's result holds what it decoded).
    DocumentCheckResult checkPage(const QString &pdfPath, const QString &number) const;
    DocumentCheckResult checkCode(const QString &pdfPath, const QString &address) const;

    // The check of a document's bytes, read once by the caller; where names it in the messages.
    // PageOnly: a whole page that shows its number, and the act it names (no code, no signature).
    enum class Inspect { Everything, PageOnly };
    DocumentInspection inspect(const QByteArray &bytes, const QString &where, const QString &number,
                               const QString &address, Inspect what = Inspect::Everything) const;

    // Where the page draws its header QR code, in millimetres from the top-left of the page.
    static QRectF qrArea();
    // The reasons bytes are not a whole PDF file; empty when they are.
    static QString structureProblem(const QByteArray &bytes);
    // Why this checker cannot look at documents (a reader library that cannot be opened); empty when
    // it can. Every check then answers DocumentProblem::NotChecked with this sentence.
    QString unavailable() const { return m_unavailable; }

private:
    DocumentCheckResult codeLeadsTo(const Poppler::Page &page, const QString &pdfPath, const QString &address) const;

    struct Reader;
    std::unique_ptr<Reader> m_reader;
    QString m_unavailable;
};

// Nothing when the document names none: made before documents did, or not a readable PDF.
std::optional<PreviousAct> readPreviousAct(const QString &pdfPath);

// The SHA-256 of a document's bytes in hex, as the record of acts keeps it; empty when it cannot be had.
QString sha256Hex(const QByteArray &bytes);

// One check with a reader of its own.
DocumentCheckResult checkExtractDocument(const QString &pdfPath, const QString &number, const QString &address);

} // namespace zolb::document
