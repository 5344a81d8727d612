#include "document/documentcheck.h"

#include "base/ondemandlibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <poppler-qt6.h>
#include <zbar.h>

#include <future>
#include <mutex>

namespace zolb::document {

namespace {

using namespace zbar; // in C++ its C interface lives in this namespace

constexpr double kMmPerInch = 25.4;
// The header's QR image on the page (drawHeader). The image holds its own white border; one
// millimetre more keeps the logos beside it out of the drawing, which would cost their decoding.
constexpr double kQrX = 120;
constexpr double kQrY = 19;
constexpr double kQrSide = 32;
constexpr double kQrSlack = 1;
// About 2.5 pixels a module for the symbol of an extract address, which zbar reads; twice that
// for a denser symbol (a long verification host).
constexpr double kRegionDpi = 100;
constexpr double kFineRegionDpi = 200;
constexpr double kPageDpi = 150;
// The end of a PDF file holds "startxref", the offset and "%%EOF" within its last kilobyte.
constexpr int kTailSize = 1024;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void ignorePopplerMessages(const QString &, const QVariant &) {}

// Poppler describes every damaged object on stderr; the check gives its own answer instead.
void quietPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(ignorePopplerMessages, QVariant()); });
}

// Poppler builds its global tables when its first document opens and drops them when its last one
// closes, so a check on its own paid for them every time. One small document stays open for the
// life of the program, and they are built once.
void keepPopplerReady()
{
    static const std::unique_ptr<Poppler::Document> keeper = [] {
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        for (const char *object : { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>" }) {
            offsets.append(pdf.size());
            pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
        }
        const qsizetype table = pdf.size();
        pdf += "xref\n0 4\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
        return Poppler::Document::loadFromData(pdf);
    }();
}

// zbar's image scanner, set to look for QR codes only.
class QrScanner
{
public:
    QrScanner() : m_scanner(made()) {}
    ~QrScanner() { zbar_image_scanner_destroy(m_scanner); }
    QrScanner(const QrScanner &) = delete;
    QrScanner &operator=(const QrScanner &) = delete;

    QStringList scan(const QImage &image) const;

private:
    // zbar's scanner keeps about 200 bytes of every image it scans until it is destroyed, whatever is
    // recycled: a check of a large archive would grow by that per document. It is made anew now and then.
    static constexpr int kScansPerScanner = 256;

    static zbar_image_scanner_t *made()
    {
        zbar_image_scanner_t *scanner = zbar_image_scanner_create();
        zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
        return scanner;
    }
    void renewWhenWorn() const
    {
        if (++m_scans < kScansPerScanner)
            return;
        zbar_image_scanner_destroy(m_scanner);
        m_scanner = made();
        m_scans = 0;
    }

    mutable zbar_image_scanner_t *m_scanner;
    mutable int m_scans = 0;
};

QStringList QrScanner::scan(const QImage &image) const
{
    if (image.isNull())
        return {};
    const QImage grey = image.format() == QImage::Format_Grayscale8
        ? image
        : image.convertToFormat(QImage::Format_Grayscale8);
    // zbar wants rows without padding.
    QByteArray pixels;
    const int width = grey.width();
    const int height = grey.height();
    if (grey.bytesPerLine() == width) {
        pixels = QByteArray::fromRawData(reinterpret_cast<const char *>(grey.constBits()), width * height);
    } else {
        pixels.resize(qsizetype(width) * height);
        for (int y = 0; y < height; ++y)
            memcpy(pixels.data() + qsizetype(y) * width, grey.constScanLine(y), width);
    }

    zbar_image_t *frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, unsigned(width), unsigned(height));
    zbar_image_set_data(frame, pixels.constData(), unsigned(pixels.size()), nullptr);
    QStringList texts;
    if (zbar_scan_image(m_scanner, frame) > 0) {
        for (const zbar_symbol_t *symbol = zbar_image_first_symbol(frame); symbol;
             symbol = zbar_symbol_next(symbol)) {
            if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE)
                texts << QString::fromUtf8(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
        }
    }
    zbar_image_destroy(frame);
    renewWhenWorn();
    return texts;
}

DocumentCheckResult problem(DocumentProblem kind, const QString &detail, const QString &decoded = {})
{
    return { kind, detail, decoded };
}

} // namespace

struct DocumentCheck::Reader {
    QrScanner scanner;
};

QString qrReaderProblem()
{
    return base::onDemandLibraryProblem(base::OnDemandLibrary::QrReading);
}

QStringList decodeQrCodes(const QImage &image)
{
    if (!qrReaderProblem().isEmpty())
        return {};
    return QrScanner().scan(image);
}

std::optional<QString> decodeQrCode(const QImage &image)
{
    const QStringList texts = decodeQrCodes(image);
    if (texts.isEmpty())
        return std::nullopt;
    return texts.first();
}

QString problemLabel(DocumentProblem problem)
{
    switch (problem) {
    case DocumentProblem::None:
        return QStringLiteral("correcto");
    case DocumentProblem::Missing:
        return QStringLiteral("falta el archivo");
    case DocumentProblem::Incomplete:
        return QStringLiteral("PDF incompleto");
    case DocumentProblem::DoesNotOpen:
        return QStringLiteral("PDF que no abre");
    case DocumentProblem::NumberMissing:
        return QStringLiteral("sin su número");
    case DocumentProblem::QrUnreadable:
        return QStringLiteral("código QR ilegible");
    case DocumentProblem::QrOtherAddress:
        return QStringLiteral("código QR de otra dirección");
    case DocumentProblem::NotChecked:
        return QStringLiteral("sin revisar");
    }
    return {};
}

DocumentCheck::DocumentCheck()
    : m_unavailable(base::onDemandLibraryProblem({ base::OnDemandLibrary::PdfReading, base::OnDemandLibrary::QrReading }))
{
    if (!m_unavailable.isEmpty())
        return;
    m_reader = std::make_unique<Reader>();
    quietPoppler();
    keepPopplerReady();
}

DocumentCheck::~DocumentCheck() = default;

QRectF DocumentCheck::qrArea()
{
    return { kQrX, kQrY, kQrSide, kQrSide };
}

QString DocumentCheck::structureProblem(const QByteArray &bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return QStringLiteral("no empieza como un PDF");
    const qsizetype tailStart = qMax<qsizetype>(0, bytes.size() - kTailSize);
    const QByteArray tail = bytes.mid(tailStart);
    const qsizetype eof = tail.lastIndexOf("%%EOF");
    if (eof < 0 || !tail.mid(eof + 5).trimmed().isEmpty())
        return QStringLiteral("le falta la marca de fin %%EOF: está cortado");
    const qsizetype startxref = tail.lastIndexOf("startxref", eof);
    if (startxref < 0)
        return QStringLiteral("le falta la referencia a su tabla de objetos (startxref)");
    bool number = false;
    const qint64 offset = tail.mid(startxref + 9, eof - startxref - 9).trimmed().toLongLong(&number);
    if (!number || offset <= 0 || offset >= bytes.size())
        return QStringLiteral("su referencia a la tabla de objetos apunta fuera del archivo");
    // A table of the classic kind, or a cross-reference stream object.
    static const QRegularExpression object(QStringLiteral("^\\d+\\s+\\d+\\s+obj\\b"));
    const QByteArray target = bytes.mid(offset, 32);
    if (!target.startsWith("xref") && !object.match(QString::fromLatin1(target)).hasMatch())
        return QStringLiteral("su referencia a la tabla de objetos no lleva a ella");
    return {};
}

namespace {

// The one page of a whole PDF file, or why it cannot be had.
struct OpenedPage {
    std::unique_ptr<Poppler::Document> document;
    std::unique_ptr<Poppler::Page> page;
};

DocumentCheckResult readWholeFile(const QString &pdfPath, QByteArray *bytes)
{
    QFile file(pdfPath);
    if (!file.exists())
        return problem(DocumentProblem::Missing, QStringLiteral("No existe el archivo %1.").arg(shown(pdfPath)));
    if (!file.open(QIODevice::ReadOnly))
        return problem(DocumentProblem::Missing,
                       QStringLiteral("No se pudo leer el archivo %1: %2.").arg(shown(pdfPath), file.errorString()));
    *bytes = file.readAll();
    return {};
}

DocumentCheckResult openWholePage(const QByteArray &bytes, const QString &pdfPath, OpenedPage *opened)
{
    // Poppler mends broken files silently, so the structure is looked at first.
    const QString broken = DocumentCheck::structureProblem(bytes);
    if (!broken.isEmpty())
        return problem(DocumentProblem::Incomplete,
                       QStringLiteral("El archivo %1 no es un PDF completo: %2.").arg(shown(pdfPath), broken));
    opened->document = Poppler::Document::loadFromData(bytes);
    if (!opened->document || opened->document->isLocked())
        return problem(DocumentProblem::DoesNotOpen,
                       QStringLiteral("El archivo %1 no se puede abrir como PDF.").arg(shown(pdfPath)));
    if (opened->document->numPages() != 1)
        return problem(DocumentProblem::DoesNotOpen,
                       QStringLiteral("El archivo %1 tiene %2 páginas; un extracto tiene una.")
                           .arg(shown(pdfPath))
                           .arg(opened->document->numPages()));
    opened->page = opened->document->page(0);
    if (!opened->page)
        return problem(DocumentProblem::DoesNotOpen,
                       QStringLiteral("La página del archivo %1 no se puede abrir.").arg(shown(pdfPath)));
    return {};
}

DocumentCheckResult openWholePage(const QString &pdfPath, OpenedPage *opened)
{
    QByteArray bytes;
    if (DocumentCheckResult unread = readWholeFile(pdfPath, &bytes); !unread)
        return unread;
    return openWholePage(bytes, pdfPath, opened);
}

DocumentCheckResult numberShown(const Poppler::Page &page, const QString &pdfPath, const QString &number)
{
    const QString wanted = number.trimmed();
    // The page's words one by one: the raw-order text of this poppler drops words at random.
    for (const std::unique_ptr<Poppler::TextBox> &word : page.textList()) {
        if (!wanted.isEmpty() && word->text().contains(wanted))
            return {};
    }
    return problem(DocumentProblem::NumberMissing,
                   QStringLiteral("El archivo %1 no muestra el número de extracto %2.").arg(shown(pdfPath), wanted));
}

std::optional<PreviousAct> previousActOf(const Poppler::Document &document)
{
    bool number = false;
    const qint64 seq = document.info(QLatin1String(kPreviousActKey)).toLongLong(&number);
    if (!number || seq < 0)
        return std::nullopt;
    return PreviousAct { seq, document.info(QLatin1String(kPreviousActHashKey)) };
}

} // namespace

DocumentCheckResult DocumentCheck::codeLeadsTo(const Poppler::Page &page, const QString &pdfPath,
                                               const QString &address) const
{
    // Only the header's corner is drawn, first coarse, then finer; the whole page only when the code
    // is not where the page puts it.
    const QRectF area = qrArea().adjusted(-kQrSlack, -kQrSlack, kQrSlack, kQrSlack);
    QStringList found;
    for (const double dpi : { kRegionDpi, kFineRegionDpi }) {
        const double pixelsPerMm = dpi / kMmPerInch;
        found = m_reader->scanner.scan(page.renderToImage(
            dpi, dpi, qRound(area.x() * pixelsPerMm), qRound(area.y() * pixelsPerMm),
            qRound(area.width() * pixelsPerMm), qRound(area.height() * pixelsPerMm)));
        if (!found.isEmpty())
            break;
    }
    if (found.isEmpty())
        found = m_reader->scanner.scan(page.renderToImage(kPageDpi, kPageDpi));
    if (found.isEmpty())
        return problem(DocumentProblem::QrUnreadable,
                       QStringLiteral("El código QR del archivo %1 no se puede leer.").arg(shown(pdfPath)));
    const QString expected = address.trimmed();
    if (!found.contains(expected))
        return problem(DocumentProblem::QrOtherAddress,
                       QStringLiteral("El código QR del archivo %1 lleva a %2 y no a %3.")
                           .arg(shown(pdfPath), found.first(), expected),
                       found.first());
    return { DocumentProblem::None, {}, expected };
}

DocumentCheckResult DocumentCheck::checkPage(const QString &pdfPath, const QString &number) const
{
    if (!m_unavailable.isEmpty())
        return problem(DocumentProblem::NotChecked, m_unavailable);
    OpenedPage opened;
    if (DocumentCheckResult unopened = openWholePage(pdfPath, &opened); !unopened)
        return unopened;
    return numberShown(*opened.page, pdfPath, number);
}

DocumentCheckResult DocumentCheck::checkCode(const QString &pdfPath, const QString &address) const
{
    if (!m_unavailable.isEmpty())
        return problem(DocumentProblem::NotChecked, m_unavailable);
    OpenedPage opened;
    if (DocumentCheckResult unopened = openWholePage(pdfPath, &opened); !unopened)
        return unopened;
    return codeLeadsTo(*opened.page, pdfPath, address);
}

DocumentCheckResult DocumentCheck::check(const QString &pdfPath, const QString &number,
                                         const QString &address) const
{
    // Reading the words and drawing the code each walk the whole page: side by side, on a second
    // thread when one can be had, else one after the other.
    std::future<DocumentCheckResult> pageChecked = std::async(std::launch::async | std::launch::deferred,
                                                              [&] { return checkPage(pdfPath, number); });
    const DocumentCheckResult code = checkCode(pdfPath, address);
    const DocumentCheckResult page = pageChecked.get();
    return page ? code : page;
}

DocumentInspection DocumentCheck::inspect(const QByteArray &bytes, const QString &where, const QString &number,
                                          const QString &address, Inspect what) const
{
    DocumentInspection inspection;
    if (!m_unavailable.isEmpty()) {
        inspection.check = problem(DocumentProblem::NotChecked, m_unavailable);
        return inspection;
    }
    OpenedPage opened;
    inspection.check = openWholePage(bytes, where, &opened);
    if (inspection.check)
        inspection.check = numberShown(*opened.page, where, number);
    // The code is drawn only for a page that shows its number: the page's fault is the one named.
    if (inspection.check && what == Inspect::Everything)
        inspection.check = codeLeadsTo(*opened.page, where, address);
    if (!inspection.check)
        return inspection;
    inspection.previousAct = previousActOf(*opened.document);
    if (what == Inspect::Everything)
        inspection.signature = signatureOf(*opened.document);
    return inspection;
}

std::optional<PreviousAct> readPreviousAct(const QString &pdfPath)
{
    quietPoppler();
    keepPopplerReady();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdfPath);
    if (!document || document->isLocked())
        return std::nullopt;
    return previousActOf(*document);
}

QString sha256Hex(const QByteArray &bytes)
{
    // OpenSSL's digest uses the processor's SHA instructions: several times Qt's own on an archive's worth.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr))
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

DocumentCheckResult checkExtractDocument(const QString &pdfPath, const QString &number, const QString &address)
{
    return DocumentCheck().check(pdfPath, number, address);
}

} // namespace zolb::document
