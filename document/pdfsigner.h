#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Poppler { class Document; }

namespace zolb::document {

// The office's certificate (a PKCS#12 file) and the digital signature it puts on an extract's PDF:
// a standard PDF signature, ETSI.CAdES.detached over SHA-256, added as an incremental update so
// the page drawn before stays byte for byte as it was.
class PdfSigner
{
public:
    ~PdfSigner();

    // Opens the file with its password. Nothing with *problem, in Spanish, when the file cannot be
    // read, the password is wrong, or the certificate is expired or not yet valid.
    static std::unique_ptr<PdfSigner> load(const QString &path, const QString &password, QString *problem);

    QString path() const { return m_path; }
    // The certificate's holder (its common name) and the last day it is valid.
    QString holder() const { return m_holder; }
    QDate expires() const { return m_expires; }
    // Empty while the certificate is valid today; otherwise why it cannot sign.
    QString validityProblem() const;

    // The signed document, or empty with *problem.
    QByteArray sign(const QByteArray &pdf, QString *problem) const;

private:
    struct Keys;
    PdfSigner();

    std::unique_ptr<Keys> m_keys;
    QString m_path;
    QString m_holder;
    QDate m_expires;
};

// The office's certificate opened once per run: the first document that is signed opens it with the
// password its caller finds, later ones take it as it is while it stays valid. The session owns one
// for the whole run; nothing else of a save is kept in it.
class SignerCache
{
public:
    // The signer of certificateFile. password() is asked only when it is not open yet; nothing from it
    // (declined) gives nothing with *problem empty. Nothing with *problem, in Spanish, when the file
    // cannot be opened with it or the certificate is not valid today.
    const PdfSigner *open(const QString &certificateFile, const std::function<std::optional<QString>()> &password,
                          QString *problem);

private:
    std::unique_ptr<PdfSigner> m_signer;
};

// What a PDF's signature says, as an independent reader (poppler) checks it.
struct SignatureState {
    enum Status { Unsigned, Valid, Broken, Unreadable };
    Status status = Unsigned;
    QString holder; // whose certificate signed
    QString detail; // why it does not hold
};
SignatureState readSignature(const QString &pdfPath);
// The same for a document already open.
SignatureState signatureOf(const Poppler::Document &document);

} // namespace zolb::document
