#pragma once

#include "base/installationsettings.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace zolb::delivery {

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
    explicit Publisher(base::PublicationSettings settings);
    ~Publisher();
    Publisher(const Publisher &) = delete;
    Publisher &operator=(const Publisher &) = delete;

    const base::PublicationSettings &settings() const { return m_settings; }
    // cancel: when it turns true the transfer stops and fails. recordedSha256: the hash the record of
    // acts keeps for the extract's document; a file of other bytes (an earlier version that a new one
    // never replaced) is not the extract's document and is refused, to be published once it is made.
    // Empty: the file is taken as it is.
    PublishResult publish(const QString &number, const QString &pdfPath, const std::atomic_bool *cancel = nullptr,
                          const QString &recordedSha256 = QString());
    // The same for the bytes of a document taken from the database (a server's document of record).
    PublishResult publishBytes(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel = nullptr);

    // Only digits, as the extract numbers: the remote name can never leave the destination folder.
    static bool isPublishableNumber(const QString &number);

private:
    struct Curl;
    // Why nothing can be published under number with these settings; nothing when it can.
    std::optional<PublishResult> refusal(const QString &number) const;
    PublishResult upload(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel);
    PublishResult publishToFolder(const QString &number, const QByteArray &bytes);
    PublishResult publishWithCurl(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel);
    PublishResult fetchBack(const QString &number, const QByteArray &bytes, const std::atomic_bool *cancel);

    base::PublicationSettings m_settings;
    std::unique_ptr<Curl> m_curl;
};

} // namespace zolb::delivery
