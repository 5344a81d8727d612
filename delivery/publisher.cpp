/*
 * Puts an extract's PDF at the publication destination, and reads it back when verification is on.
 * publish() reads a local file and checks its hash, while publishBytes() takes the bytes as given.
 * Both pass through refusal(), which checks the settings and the number. upload() then copies into
 * a folder for file: destinations, or uses libcurl for sftp, ftp, ftps and https. A network upload
 * goes to a hidden partial name, which is renamed to <number>.pdf only after the whole body went
 * through. One curl handle is made on first need and reused for later documents, and the progress
 * callback polls the cancel flag.
 */
#include "delivery/publisher.h"

#include "base/ondemandlibrary.h"
#include "base/settingsfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace zolb::delivery {

namespace {



// A partial upload sits under a name the QR code never points at.
QString temporaryName(const QString &number)
{
    // Example: number 123 gives ".123.pdf.parcial". The leading dot and the suffix keep it apart
    // from "123.pdf".
    return QStringLiteral(".%1.pdf.parcial").arg(number);
}

// The read position in the bytes being sent; the bytes must outlive the transfer.
struct Upload {
    const QByteArray *bytes = nullptr;
    qsizetype offset = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *upload = static_cast<Upload *>(userdata);
    // Each call copies at most size*count bytes, and returning 0 ends the upload. Example: 10,000
    // bytes read in 4,096-byte calls give 4,096, 4,096, 1,808 and then 0.
    const qsizetype left = upload->bytes->size() - upload->offset;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    memcpy(buffer, upload->bytes->constData() + upload->offset, size_t(n));
    upload->offset += n;
    return size_t(n);
}

size_t collect(char *data, size_t size, size_t count, void *userdata)
{
    // Keeps the response body for the byte-for-byte comparison in fetchBack().
    static_cast<QByteArray *>(userdata)->append(data, qsizetype(size * count));
    return size * count;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    // The answers to the upload and to MOVE are ignored. Returning the full size tells curl they
    // were taken; a smaller value would abort the transfer.
    return size * count;
}

int progress(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic_bool *>(userdata);
    // A nonzero return aborts with CURLE_ABORTED_BY_CALLBACK, which describe() words as an
    // interruption at closing. A null flag never aborts.
    return cancel && cancel->load() ? 1 : 0;
}

QString hostOf(const QString &destination)
{
    const QUrl url(destination);
    // Example: a destination on port 2222 gives "host:2222"; without a port, only the host.
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

// What failed, in the operator's words, with what to check; curl's own detail closes it.
QString describe(CURLcode code, const QString &destination, const char *detail)
{
    const QString host = hostOf(destination);
    QString text;
    // Codes are grouped by what the operator can check; anything else falls to the general
    // message.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        text = QStringLiteral("No se pudo conectar con el servidor %1. Revise el servidor y el puerto de "
                              "\"destino\" en la sección [publicacion] de zolb.ini y la conexión a Internet.")
                   .arg(host);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = QStringLiteral("El servidor %1 dejó de responder. Revise que el servidor esté en servicio y el "
                              "puerto de \"destino\" en [publicacion] de zolb.ini.")
                   .arg(host);
        break;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
    case CURLE_SSH:
        text = QStringLiteral("El servidor %1 rechazó el ingreso. Revise las credenciales: el usuario, el archivo "
                              "de clave SSH (\"clave_ssh\") o el archivo netrc (\"netrc\") de [publicacion] en "
                              "zolb.ini.")
                   .arg(host);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        text = QStringLiteral("No se reconoce la identidad del servidor %1 (clave de equipo o certificado "
                              "desconocido o cambiado); no se le envió nada. Si el servidor es el correcto, "
                              "agregue su clave al archivo \"hosts_conocidos\" o su certificado a "
                              "\"certificados\" de [publicacion] en zolb.ini.")
                   .arg(host);
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_DISK_FULL:
        text = QStringLiteral("El servidor %1 no aceptó el documento en la carpeta de \"destino\". Revise que la "
                              "carpeta exista y que el usuario pueda escribir en ella.")
                   .arg(host);
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        text = QStringLiteral("La conexión con el servidor %1 se cortó durante el envío; el documento publicado "
                              "no cambió. Se volverá a intentar.")
                   .arg(host);
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        text = QStringLiteral("El envío se interrumpió al cerrar el programa; se volverá a intentar.");
        break;
    default:
        text = QStringLiteral("No se pudo publicar en %1. Revise el servidor, las credenciales y la carpeta de "
                              "[publicacion] en zolb.ini.")
                   .arg(host);
        break;
    }
    const QString more = QString::fromUtf8(detail).trimmed();
    // curl's error buffer closes the text in parentheses, and only when it is not empty.
    return more.isEmpty() ? text : text + QStringLiteral(" (") + more + QStringLiteral(")");
}

} // namespace

// Owns the easy handle. call_once makes curl_global_init run a single time for the process, even
// with several threads, before the first handle is made.
struct Publisher::Curl {
    CURL *handle = nullptr;
    Curl()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        handle = curl_easy_init();
    }
    ~Curl()
    {
        // curl_easy_init may have returned null; publishWithCurl() checks for that before use.
        if (handle)
            curl_easy_cleanup(handle);
    }
};

Publisher::Publisher(base::PublicationSettings settings)
    : m_settings(std::move(settings))
{
}

Publisher::~Publisher() = default;

bool Publisher::isPublishableNumber(const QString &number)
{
    // Only 1 to 40 ASCII digits pass. Since both entry points call refusal() first, a number such
    // as "12/3" or "..", which could reach another path on the server, never becomes a remote
    // name.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,40}$"));
    return digits.match(number).hasMatch();
}

std::optional<PublishResult> Publisher::refusal(const QString &number) const
{
    // Order: the settings' own refusal, then a missing destination, then a bad number.
    if (!m_settings.refusal.isEmpty())
        return PublishResult { false, m_settings.refusal };
    if (!m_settings.configured())
        return PublishResult { false, QStringLiteral("No hay \"destino\" en la sección [publicacion] de zolb.ini: "
                                                     "indique dónde se publican los documentos.") };
    if (!isPublishableNumber(number))
        return PublishResult { false,
                               QStringLiteral("El número \"%1\" no es un número de extracto: no se publica.").arg(number),
                               false };
    return std::nullopt;
}

PublishResult Publisher::publishBytes(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel)
{
    if (const std::optional<PublishResult> refused = refusal(number))
        return *refused;
    return upload(number, bytes, cancel);
}

PublishResult Publisher::publish(const QString &number, const QString &pdfPath, const std::atomic_bool *cancel,
                                 const QString &recordedSha256)
{
    if (const std::optional<PublishResult> refused = refusal(number))
        return *refused;
    QFile pdf(pdfPath);
    // An unreadable file is a failure; the document stays queued by the caller.
    if (!pdf.open(QIODevice::ReadOnly))
        return { false, QStringLiteral("El documento %1 no se pudo leer (%2); se publicará cuando exista.")
                            .arg(QDir::toNativeSeparators(pdfPath), pdf.errorString()),
                 false };
    const QByteArray bytes = pdf.readAll();
    pdf.close();
    // toHex gives lowercase hex, so the recorded hash must be in that form to match. An empty
    // recorded hash skips the check.
    if (!recordedSha256.isEmpty()
        && QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) != recordedSha256)
        return { false, QStringLiteral("El documento %1 no es el que se guardó con el extracto (aún no está en su lugar): "
                                       "se publicará cuando el programa lo haga de nuevo.")
                            .arg(QDir::toNativeSeparators(pdfPath)),
                 false };
    return upload(number, bytes, cancel);
}

PublishResult Publisher::upload(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel)
{
    const QString scheme = QUrl(m_settings.destination).scheme().toLower();
    // The document waits in the queue until the library is installed.
    if (scheme != QLatin1String("file") || m_settings.verify) {
        if (const QString missing = base::onDemandLibraryProblem(base::OnDemandLibrary::Upload); !missing.isEmpty())
            return { false, QStringLiteral("No se pudo publicar el documento %1: %2").arg(number, missing) };
    }
    PublishResult result = scheme == QLatin1String("file") ? publishToFolder(number, bytes)
                                                           : publishWithCurl(number, bytes, cancel);
    // After a successful upload, the read-back result replaces the upload's result.
    if (result.ok && m_settings.verify)
        result = fetchBack(number, bytes, cancel);
    return result;
}

PublishResult Publisher::publishToFolder(const QString &number, const QByteArray &bytes)
{
    const QString folder = QUrl(m_settings.destination).toLocalFile();
    // toLocalFile() turns the file: URL into a path. An empty path or one that is not a folder
    // fails before anything is written.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return { false, QStringLiteral("La carpeta de publicación %1 no existe. Revise \"destino\" en la sección "
                                       "[publicacion] de zolb.ini.")
                            .arg(QDir::toNativeSeparators(folder)) };
    // QSaveFile writes beside the target and renames at the end.
    QSaveFile file(QDir(folder).filePath(number + QStringLiteral(".pdf")));
    // If a step fails, the uncommitted QSaveFile is discarded, and the earlier <number>.pdf is
    // left as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return { false, QStringLiteral("No se pudo escribir en la carpeta de publicación %1 (%2). Revise que exista y "
                                       "que se pueda escribir en ella.")
                            .arg(QDir::toNativeSeparators(folder), file.errorString()) };
    return { true, {} };
}

PublishResult Publisher::publishWithCurl(const QString &number, const QByteArray &bytes,
                                         const std::atomic_bool *cancel)
{
    if (!m_curl)
        m_curl = std::make_unique<Curl>();
    CURL *curl = m_curl->handle;
    if (!curl)
        return { false, QStringLiteral("No se pudo preparar el envío (libcurl).") };
    // The reset also clears the options the previous document set, so none of them carry over.
    curl_easy_reset(curl); // keeps the open connection for the next document

    QUrl base(m_settings.destination);
    const QString scheme = base.scheme().toLower();
    QString folderPath = base.path();
    // The trailing slash lets names be appended. Example: "/docs" becomes "/docs/", then
    // ".123.pdf.parcial".
    if (!folderPath.endsWith(QLatin1Char('/')))
        folderPath += QLatin1Char('/');
    base.setPath(folderPath);
    // A user from the settings is used only when the URL names none.
    if (base.userName().isEmpty() && !m_settings.user.isEmpty())
        base.setUserName(m_settings.user);
    const QString finalName = number + QStringLiteral(".pdf");
    const QString partName = temporaryName(number);
    const QByteArray partUrl = (base.toString(QUrl::FullyEncoded) + partName).toUtf8();
    const QByteArray finalUrl = (base.toString(QUrl::FullyEncoded) + finalName).toUtf8();

    char detail[CURL_ERROR_SIZE] = {};
    // Without a setting, the user's ~/.ssh/known_hosts is used.
    const QByteArray knownHosts = (m_settings.knownHosts.isEmpty()
                                       ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts")
                                       : m_settings.knownHosts).toLocal8Bit();
    const QByteArray key = m_settings.sshKey.toLocal8Bit();
    // The public key is given only when "<key>.pub" exists beside the private key.
    const QByteArray publicKey = QFileInfo::exists(m_settings.sshKey + QStringLiteral(".pub"))
        ? (m_settings.sshKey + QStringLiteral(".pub")).toLocal8Bit()
        : QByteArray("");
    const QByteArray netrc = m_settings.netrc.toLocal8Bit();
    const QByteArray certificates = m_settings.certificates.toLocal8Bit();
    // Example: 30 seconds gives 30 s to connect, 30 s for the server to answer, abort after 30 s
    // below 1 byte/s, and 120 s for the whole transfer.
    const long timeout = m_settings.timeoutSeconds;

    // These options are set again after each curl_easy_reset(), so the upload and the MOVE share
    // the same limits, cancel check and checks of the server's identity.
    auto common = [&] {
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
        // Curl runs off the screen's thread, where it must not use signals for its timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout * 4);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
        // Any scheme outside this list is refused by curl itself.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "sftp,ftp,ftps,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!certificates.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.constData());
        if (scheme == QLatin1String("sftp")) {
            // Only hosts already in known_hosts: an unknown or changed key is refused, never added.
            curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());
            if (!key.isEmpty()) {
                curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
                curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, key.constData());
                curl_easy_setopt(curl, CURLOPT_SSH_PUBLIC_KEYFILE, publicKey.constData());
            }
        }
        if (!netrc.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
            curl_easy_setopt(curl, CURLOPT_NETRC_FILE, netrc.constData());
        }
    };

    Upload upload { &bytes, 0 };
    common();
    curl_easy_setopt(curl, CURLOPT_URL, partUrl.constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // The size is given up front, since the body comes from the read callback.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);

    // The rename after a whole upload, in the protocol's own words.
    curl_slist *after = nullptr;
    // The quote commands take a plain path, so percent escapes from the URL path are decoded.
    QByteArray remoteFolder = QUrl::fromPercentEncoding(folderPath.toUtf8()).toUtf8();
    if (scheme == QLatin1String("sftp")) {
        // SFTP's rename does not replace: the old document goes just before the new one takes its name.
        after = curl_slist_append(after, ("*rm \"" + remoteFolder + finalName.toUtf8() + "\"").constData());
        after = curl_slist_append(after, ("rename \"" + remoteFolder + partName.toUtf8() + "\" \"" + remoteFolder
                                          + finalName.toUtf8() + "\"").constData());
    } else if (scheme == QLatin1String("ftp") || scheme == QLatin1String("ftps")) {
        // The FTP names are relative to the folder the upload went to.
        after = curl_slist_append(after, ("RNFR " + partName.toUtf8()).constData());
        after = curl_slist_append(after, ("RNTO " + finalName.toUtf8()).constData());
    }
    // https has no quote commands; its rename is the MOVE below.
    if (after)
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, after);

    // The quote commands run only after a whole upload; a failed rename comes back as
    // CURLE_QUOTE_ERROR, which describe() reports as not accepted.
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The handle forgets the list before it is freed, since the handle is reused.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(after);
    if (code != CURLE_OK)
        return { false, describe(code, m_settings.destination, detail) };

    if (scheme == QLatin1String("https")) {
        // For https, an answer of 300 or above to the upload is a refusal.
        if (status >= 300)
            return { false, QStringLiteral("El servidor %1 no aceptó el documento (HTTP %2). Revise las credenciales "
                                           "y la carpeta de \"destino\" en [publicacion] de zolb.ini.")
                                .arg(hostOf(m_settings.destination))
                                .arg(status) };
        // WebDAV renames with MOVE, replacing the published document at once.
        curl_easy_reset(curl);
        // The message from the upload is cleared so that it cannot close a MOVE failure.
        detail[0] = 0;
        common();
        curl_slist *headers = nullptr;
        // WebDAV needs the full URL of the new name in the Destination header.
        headers = curl_slist_append(headers, ("Destination: " + finalUrl).constData());
        headers = curl_slist_append(headers, "Overwrite: T");
        curl_easy_setopt(curl, CURLOPT_URL, partUrl.constData());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MOVE");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // As after the upload, the handle forgets the list before it is freed.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);
        if (code != CURLE_OK)
            return { false, describe(code, m_settings.destination, detail) };
        if (status >= 300)
            return { false, QStringLiteral("El servidor %1 no pudo dar su nombre al documento (HTTP %2). Revise que "
                                           "acepte WebDAV (MOVE) en la carpeta de \"destino\".")
                                .arg(hostOf(m_settings.destination))
                                .arg(status) };
    }
    return { true, {} };
}

PublishResult Publisher::fetchBack(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel)
{
    if (!m_curl)
        m_curl = std::make_unique<Curl>();
    CURL *curl = m_curl->handle;
    curl_easy_reset(curl);
    const QString address = QStringLiteral("https://%1/zolb/%2.pdf").arg(m_settings.verificationHost, number);
    const QByteArray url = address.toUtf8();
    const QByteArray certificates = m_settings.certificates.toLocal8Bit();
    char detail[CURL_ERROR_SIZE] = {};
    QByteArray received;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The read-back is allowed only over https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m_settings.timeoutSeconds) * 4);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
    if (!certificates.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK)
        return { false, QStringLiteral("El documento se envió, pero %1 no se pudo leer de vuelta: %2")
                            .arg(address, describe(code, address, detail)) };
    // Any status other than 200, or any byte that differs, fails, even though the upload itself
    // succeeded.
    if (status != 200 || received != bytes)
        return { false, QStringLiteral("El documento se envió, pero %1 no entrega el mismo archivo (HTTP %2). Revise "
                                       "que \"destino\" de [publicacion] sea la carpeta que sirve el sitio %3/zolb/.")
                            .arg(address)
                            .arg(status)
                            .arg(m_settings.verificationHost) };
    return { true, {} };
}

} // namespace zolb::delivery
