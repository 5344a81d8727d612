#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace zolb::output {

// [publicacion] of zolb.ini: where each extract's PDF is copied so the QR code's address finds it.
// No password is ever read from zolb.ini: an SSH key file or a netrc file gives the credentials.
struct PublicationSettings {
    QString destination;   // destino: sftp://, ftps://, ftp://, https:// (WebDAV PUT) or file:// folder
    QString user;          // usuario, when the address names none
    QString sshKey;        // clave_ssh: private key file (its ".pub" beside it, when present, is used too)
    QString netrc;         // netrc: the netrc file with the login of the destination
    QString knownHosts;    // hosts_conocidos: known_hosts of sftp; ~/.ssh/known_hosts when empty
    QString certificates;  // certificados: CA bundle for ftps/https; the system's when empty
    bool verify = false;   // comprobar: fetch https://<host>/zolb/<number>.pdf back and compare
    int timeoutSeconds = 30; // espera: a server silent this long has failed
    QString verificationHost; // [verificacion] host, where the fetch-back looks
    QString refusal;       // a reason the section cannot be used, e.g. a password written in it
    bool unreadable = false; // the section is there but cannot be read as written (refusal says why)

    bool configured() const { return !destination.trimmed().isEmpty() || unreadable; }
    static PublicationSettings load(const QString &ruta);
};

struct PublishResult {
    bool ok = false;
    QString message; // the operator's message when not ok: what failed and what to check
    bool destinationFault = true; // false when the document itself was missing or unfit
};

// Uploads one extract's PDF to the destination under <number>.pdf: first under a temporary name,
// then renamed, so the site never serves half a file. One transfer at a time per object; the
// connection is kept for the next document. Blocking: run it off the screen's thread.
class Publisher
{
public:
    explicit Publisher(PublicationSettings settings);
    ~Publisher();
    Publisher(const Publisher &) = delete;
    Publisher &operator=(const Publisher &) = delete;

    const PublicationSettings &settings() const { return m_settings; }
    // cancel: when it turns true the transfer stops and fails.
    PublishResult publish(const QString &number, const QString &pdfPath, const std::atomic_bool *cancel = nullptr);

    // Only digits, as the extract numbers: the remote name can never leave the destination folder.
    static bool isPublishableNumber(const QString &number);

private:
    struct Curl;
    PublishResult publishToFolder(const QString &number, const QByteArray &bytes);
    PublishResult publishWithCurl(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel);
    PublishResult fetchBack(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel);

    PublicationSettings m_settings;
    std::unique_ptr<Curl> m_curl;
};

} // namespace zolb::output
