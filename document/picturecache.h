#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

namespace zolb::document {

// Pictures of the program folder (logos, signature), decoded once and kept between documents at
// the sizes they are drawn at. A file is read again when it changes on disk: another size,
// modification or change time, or file (a copy over it, a rename onto it). A file changed within
// the last seconds before it was read is compared by content too, since a coarse clock may give
// the new version the same times. Safe to use from several threads.
class PictureCache
{
public:
    // The one the page devices of this process share.
    static PictureCache &shared();

    // The picture of file (an absolute path) at size pixels, never enlarged beyond the file's own;
    // an invalid size gives it as decoded. A null image when the file is missing or no picture.
    QImage picture(const QString &file, const QSize &size = QSize());
    // The same picture encoded as JPEG (quality 90), made once per file version and size: a PDF
    // embeds these bytes as they are. Empty bytes when the file is missing or no picture.
    struct Jpeg {
        QByteArray bytes;
        QSize size;
        bool gray = false;
    };
    Jpeg jpeg(const QString &file, const QSize &size = QSize());
    // Makes what jpeg() gives for file and size ahead of its use, without holding the cache while it
    // works: a document drawn meanwhile never waits for it.
    void prepareJpeg(const QString &file, const QSize &size);

    // Files decoded so far: how often the disk's pictures were actually read.
    int decodes() const;
    void clear();

private:
    // What identifies one version of a file on disk.
    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Stamp &) const = default;
    };
    struct Entry {
        Stamp stamp;
        qint64 verifiedAt = 0; // ns: when the file was last seen to hold these bytes
        QByteArray bytes;      // kept only while the stamp alone cannot tell a new version
        QImage decoded;        // RGB32
        QHash<quint64, QImage> sized;
        QHash<quint64, Jpeg> jpegs; // by the encoded picture's size
    };

    static bool stampOf(const QString &file, Stamp *stamp);
    // A file's entry as just decoded at when; its bytes kept only while its stamp cannot tell a new version.
    static Entry freshEntry(const Stamp &stamp, const QByteArray &bytes, const QImage &decoded, qint64 when);
    bool load(const QString &file, const Stamp &stamp, const QByteArray &bytes, qint64 now);
    // With the mutex held: the current entry of file and its picture at size; nullptr when none.
    Entry *current(const QString &file, const QSize &size, QImage *picture);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_decodes = 0;
};

} // namespace zolb::document
