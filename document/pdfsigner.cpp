/*
 * Loads a PKCS#12 certificate with OpenSSL and signs a PDF with it, and reads such signatures back
 * with poppler. load parses the file, checks its MAC and validity, and fills a Keys that owns the
 * OpenSSL key, certificate and chain. sign reloads the PDF with PoDoFo for an incremental update
 * and adds a hidden signature field whose contents are a reserved placeholder. It then computes a
 * detached CMS over every byte outside that placeholder and writes the result into it. SignerCache
 * holds one loaded signer keyed by path and re-checks its validity on every reuse.
 */
#include "document/pdfsigner.h"

#include "base/ondemandlibrary.h"

#include <QFile>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <podofo/podofo.h>
#include <poppler-form.h>
#include <poppler-qt6.h>

#include <atomic>
#include <ctime>
#include <mutex>

namespace zolb::document {

namespace {

// Room kept in the file for the CMS structure: the signer's certificate, its chain and the attributes.
constexpr size_t kSignatureRoom = 16384;

// Adapts an OpenSSL free function into a unique_ptr deleter. BIO_free_all releases the whole BIO
// chain.
template<typename T, void (*Free)(T *)>
struct Freed {
    void operator()(T *p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freed<BIO, BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Freed<CMS_ContentInfo, CMS_ContentInfo_free>>;
using P12 = std::unique_ptr<PKCS12, Freed<PKCS12, PKCS12_free>>;

// Frees each certificate in the stack and then the stack itself.
void freeChain(STACK_OF(X509) *chain)
{
    sk_X509_pop_free(chain, X509_free);
}

// Takes only the earliest queued error and clears the rest of the queue. When nothing was queued
// it returns empty, so messages that append it may end bare.
QString opensslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// tm_year counts from 1900 and tm_mon from 0, hence the offsets. A null time or a failed
// conversion gives an invalid QDate.
QDate dateOf(const ASN1_TIME *time)
{
    std::tm tm {};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

} // namespace

// PKCS12_parse fills all three members. chain stays null when the file carries no extra
// certificates, hence the check in the destructor.
struct PdfSigner::Keys {
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    STACK_OF(X509) *chain = nullptr;
    ~Keys()
    {
        EVP_PKEY_free(key);
        X509_free(certificate);
        if (chain)
            freeChain(chain);
    }
};

PdfSigner::PdfSigner()
    : m_keys(std::make_unique<Keys>())
{
}

PdfSigner::~PdfSigner() = default;

std::unique_ptr<PdfSigner> PdfSigner::load(const QString &path, const QString &password, QString *problem)
{
    // Both on-demand libraries are checked before any OpenSSL or PoDoFo call is made.
    if (const QString missing = base::onDemandLibraryProblem({ base::OnDemandLibrary::Cryptography, base::OnDemandLibrary::PdfSigning });
        !missing.isEmpty()) {
        *problem = missing;
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("No se puede leer el certificado de firma %1 (%2). Revise la clave [firma] "
                                  "certificado de zolb.ini.")
                       .arg(path, file.errorString());
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // The memory BIO reads bytes in place, so bytes must outlive input; here both live until
    // return.
    Bio input(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    P12 p12(d2i_PKCS12_bio(input.get(), nullptr));
    // Clearing the queue whether or not parsing failed keeps a parse error from showing up later
    // in an unrelated opensslError text.
    ERR_clear_error();
    if (!p12) {
        *problem = QStringLiteral("El archivo %1 no es un certificado PKCS#12 (.p12 o .pfx). Pida el certificado "
                                  "en ese formato a su entidad de certificación.")
                       .arg(path);
        return nullptr;
    }
    const QByteArray secret = password.toUtf8();
    // Checking the MAC first separates a wrong password from a file that has no private key.
    if (!PKCS12_verify_mac(p12.get(), secret.constData(), int(secret.size()))) {
        ERR_clear_error();
        *problem = QStringLiteral("La clave del certificado de firma %1 no es correcta. Escríbala de nuevo.").arg(path);
        return nullptr;
    }
    std::unique_ptr<PdfSigner> signer(new PdfSigner);
    signer->m_path = path;
    Keys &k = *signer->m_keys;
    // On failure, signer is destroyed on return, and Keys frees whatever PKCS12_parse had already
    // filled.
    if (!PKCS12_parse(p12.get(), secret.constData(), &k.key, &k.certificate, &k.chain) || !k.key || !k.certificate) {
        *problem = QStringLiteral("El certificado %1 no trae su clave privada: no sirve para firmar. %2")
                       .arg(path, opensslError());
        return nullptr;
    }
    char name[256] = {};
    // A positive return is the text length. If there is no common name, holder stays empty, and
    // names longer than the buffer are cut to 255 bytes.
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(k.certificate), NID_commonName, name, sizeof name) > 0)
        signer->m_holder = QString::fromUtf8(name);
    // m_expires is set before validityProblem runs because its expiry message prints it.
    signer->m_expires = dateOf(X509_get0_notAfter(k.certificate));
    if (const QString invalid = signer->validityProblem(); !invalid.isEmpty()) {
        *problem = invalid;
        return nullptr;
    }
    return signer;
}

QString PdfSigner::validityProblem() const
{
    // X509_cmp_current_time gives -1 for a past time, 1 for a future one and 0 on error. Using <=0
    // here and >=0 below means an unreadable date also refuses to sign.
    if (X509_cmp_current_time(X509_get0_notAfter(m_keys->certificate)) <= 0)
        return QStringLiteral("El certificado de firma de %1 venció el %2: no se puede firmar con él. Instale el "
                              "certificado renovado y nómbrelo en zolb.ini.")
            .arg(m_holder, m_expires.toString(QStringLiteral("dd/MM/yyyy")));
    if (X509_cmp_current_time(X509_get0_notBefore(m_keys->certificate)) >= 0)
        return QStringLiteral("El certificado de firma de %1 todavía no es válido (desde el %2). Revise la fecha del "
                              "equipo.")
            .arg(m_holder, dateOf(X509_get0_notBefore(m_keys->certificate)).toString(QStringLiteral("dd/MM/yyyy")));
    return {};
}

QByteArray PdfSigner::sign(const QByteArray &pdf, QString *problem) const
{
    using namespace PoDoFo;
    // Checked again here because a signer kept for the whole run can expire between documents.
    if (const QString invalid = validityProblem(); !invalid.isEmpty()) {
        *problem = invalid;
        return {};
    }
    try {
        PdfError::EnableDebug(false);
        PdfError::EnableLogging(false);
        PdfMemDocument document;
        // The final true loads for update, so WriteUpdate below can append after the original
        // bytes.
        document.LoadFromBuffer(pdf.constData(), long(pdf.size()), true);
        PdfAcroForm *form = document.GetAcroForm();
        PdfPage *page = document.GetPage(0);
        if (!form || !page) {
            *problem = QStringLiteral("El documento no tiene página que firmar.");
            return {};
        }
        PdfDictionary &formKeys = form->GetObject()->GetDictionary();
        formKeys.RemoveKey(PdfName("SigFlags"));
        formKeys.AddKey(PdfName("SigFlags"), PdfObject(pdf_int64(3))); // signatures exist; append only
        form->SetNeedAppearances(false);

        PdfRefCountedBuffer buffer;
        PdfOutputDevice output(&buffer);
        // The sign device reserves kSignatureRoom bytes for a placeholder and records where in the
        // output the placeholder lands.
        PdfSignOutputDevice device(&output);
        device.SetSignatureSize(kSignatureRoom);
        // A zero-size widget with the Invisible and Hidden flags puts the field on the first page
        // without drawing anything.
        PdfAnnotation *widget = page->CreateAnnotation(ePdfAnnotation_Widget, PdfRect(0, 0, 0, 0));
        widget->SetFlags(ePdfAnnotationFlags_Invisible | ePdfAnnotationFlags_Hidden);
        PdfSignatureField field(widget, form, &document);
        field.SetFieldName(PdfString("FirmaElectronica"));
        field.SetSignatureReason(PdfString(reinterpret_cast<const pdf_utf8 *>("Extracto de contrato expedido")));
        field.SetSignatureDate(PdfDate());
        // The beacon becomes the signature's /Contents placeholder, which is overwritten after the
        // CMS is computed.
        field.SetSignature(*device.GetSignatureBeacon());
        PdfDictionary &signature = field.GetSignatureObject()->GetDictionary();
        signature.RemoveKey(PdfName("SubFilter"));
        // SubFilter is replaced so it matches the CAdES signer attributes that CMS_add1_signer
        // adds below.
        signature.AddKey(PdfName("SubFilter"), PdfName("ETSI.CAdES.detached"));
        document.WriteUpdate(&device, true);
        if (!device.HasSignaturePosition()) {
            *problem = QStringLiteral("No se encontró en el documento el lugar de la firma.");
            return {};
        }
        // Writes the /ByteRange that covers the whole file except the placeholder. Reading from
        // offset 0 then yields exactly those ranges.
        device.AdjustByteRange();
        device.Seek(0);
        QByteArray signedBytes;
        char chunk[65536];
        // ReadForSignature skips the placeholder bytes and returns 0 once the end is reached.
        for (size_t read; (read = device.ReadForSignature(chunk, sizeof chunk)) > 0;)
            signedBytes.append(chunk, qsizetype(read));

        Bio content(BIO_new_mem_buf(signedBytes.constData(), int(signedBytes.size())));
        const int flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP;
        // CMS_PARTIAL defers finalising so a signer with CMS_CADES attributes can be added first.
        // The chain goes in as extra certificates, and CMS_DETACHED keeps the PDF bytes out of the
        // structure, so they are fed only to CMS_final.
        Cms cms(CMS_sign(nullptr, nullptr, m_keys->chain, nullptr, flags | CMS_PARTIAL));
        if (!cms || !CMS_add1_signer(cms.get(), m_keys->certificate, m_keys->key, EVP_sha256(), flags | CMS_CADES)
            || !CMS_final(cms.get(), content.get(), nullptr, flags)) {
            *problem = QStringLiteral("No se pudo calcular la firma: %1").arg(opensslError());
            return {};
        }
        unsigned char *der = nullptr;
        const int length = i2d_CMS_ContentInfo(cms.get(), &der);
        // The DER must fit the room reserved earlier. For example, a 20000-byte CMS is over 16384
        // and is refused; der is freed on both paths.
        if (length <= 0 || size_t(length) > kSignatureRoom) {
            OPENSSL_free(der);
            *problem = QStringLiteral("La firma no cabe en el documento (%1 bytes).").arg(length);
            return {};
        }
        // Fills the placeholder with the DER. Flush then completes the output before its length is
        // read.
        device.SetSignature(PdfData(reinterpret_cast<const char *>(der), size_t(length)));
        OPENSSL_free(der);
        device.Flush();
        // The length comes from output, the count of bytes actually written, rather than from the
        // buffer.
        return QByteArray(buffer.GetBuffer(), qsizetype(output.GetLength()));
    } catch (const PoDoFo::PdfError &error) {
        *problem = QStringLiteral("No se pudo firmar el documento PDF (error %1 de la biblioteca PDF).")
                       .arg(int(error.GetError()));
        return {};
    }
}

// Unreadable covers a missing PDF library, a file that poppler cannot load, and a locked
// (encrypted) document.
SignatureState readSignature(const QString &pdfPath)
{
    SignatureState state;
    if (const QString missing = base::onDemandLibraryProblem(base::OnDemandLibrary::PdfReading); !missing.isEmpty()) {
        state.status = SignatureState::Unreadable;
        state.detail = missing;
        return state;
    }
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::load(pdfPath));
    if (!document || document->isLocked()) {
        state.status = SignatureState::Unreadable;
        state.detail = QStringLiteral("el PDF no se puede abrir");
        return state;
    }
    return signatureOf(*document);
}

// Only the first signature is checked. A document with none keeps the default Unsigned status.
SignatureState signatureOf(const Poppler::Document &document)
{
    SignatureState state;
    const auto signatures = document.signatures();
    if (signatures.empty())
        return state;
    // The trust of the issuer is the reader's to decide; here the signature itself must hold.
    // The first validation sets up poppler's cryptography for the process: one thread at a time until then.
    static std::mutex firstValidation;
    // The first caller to see validatedOnce false takes the mutex. Callers that arrive after it is
    // set skip locking altogether, and two early callers are serialised.
    static std::atomic<bool> validatedOnce { false };
    std::unique_lock<std::mutex> first(firstValidation, std::defer_lock);
    if (!validatedOnce)
        first.lock();
    const Poppler::SignatureValidationInfo info = signatures.front()->validate(
        Poppler::FormFieldSignature::ValidateOptions(0));
    validatedOnce = true;
    if (first.owns_lock())
        first.unlock();
    state.holder = info.signerName();
    // A digest mismatch gets its own text. Every other non-valid status shares a generic one.
    if (info.signatureStatus() != Poppler::SignatureValidationInfo::SignatureValid) {
        state.status = SignatureState::Broken;
        state.detail = info.signatureStatus() == Poppler::SignatureValidationInfo::SignatureDigestMismatch
            ? QStringLiteral("el documento cambió después de firmarse")
            : QStringLiteral("la firma no es válida");
    } else if (!info.signsTotalDocument()) {
        state.status = SignatureState::Broken;
        state.detail = QStringLiteral("se añadió contenido después de la firma");
    } else {
        state.status = SignatureState::Valid;
    }
    return state;
}

// A signer for a different path is replaced only after a new load succeeds; a failed load keeps
// the old one. A cached signer is kept even while it is invalid, so the error comes back on each
// call and password() is not asked again.
const PdfSigner *SignerCache::open(const QString &certificateFile,
                                   const std::function<std::optional<QString>()> &password, QString *problem)
{
    problem->clear();
    if (m_signer && m_signer->path() == certificateFile) {
        *problem = m_signer->validityProblem();
        return problem->isEmpty() ? m_signer.get() : nullptr;
    }
    const std::optional<QString> given = password();
    if (!given)
        return nullptr;
    std::unique_ptr<PdfSigner> opened = PdfSigner::load(certificateFile, *given, problem);
    if (!opened) {
        // Fallback for a failed load that did not fill *problem.
        if (problem->isEmpty())
            *problem = QStringLiteral("No se pudo abrir el certificado de firma %1.").arg(certificateFile);
        return nullptr;
    }
    m_signer = std::move(opened);
    return m_signer.get();
}

} // namespace zolb::document
