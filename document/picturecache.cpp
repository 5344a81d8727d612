/*
 * Caches the pictures of files by path, each entry checked against a stat stamp on every lookup.
 * current() handles stamp checking, reloading and scaling for picture() and jpeg(). Scaled copies
 * and JPEG encodings are kept inside the entry, keyed by pixel size. Every public method holds
 * m_mutex except prepareJpeg, which decodes and encodes unlocked and stores its result only if the
 * stamp did not change meanwhile. An entry keeps the file's raw bytes while its last change is
 * under two seconds old, so lookups then compare contents rather than trusting the stamp.
 */
#include "document/picturecache.h"

#include <QBuffer>
#include <QFile>
#include <QMutexLocker>

#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace zolb::document {

namespace {

// Some file systems keep times in whole seconds (two on FAT): a file changed this recently may
// change again without its times showing it.
constexpr qint64 kCoarseClockNs = 2'000'000'000;

// Example: 3 s and 500 ns gives 3,000,000,500.
qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

QByteArray readAll(const QString &file, bool *ok)
{
    QFile in(file);
    *ok = in.open(QIODevice::ReadOnly);
    return *ok ? in.readAll() : QByteArray();
}

// Width goes in the high 32 bits and height in the low ones, e.g. 200x100 gives (200 << 32) | 100.
// Any invalid size maps to 0.
quint64 sizeKey(const QSize &size)
{
    return size.isValid() ? (quint64(size.width()) << 32) | quint64(size.height()) : 0;
}

} // namespace

PictureCache &PictureCache::shared()
{
    static PictureCache cache;
    return cache;
}

// Missing files and non-regular files give false. Inode and device in the stamp tell a replaced
// file apart even when its size and times match.
bool PictureCache::stampOf(const QString &file, Stamp *stamp)
{
    struct stat st{};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = { qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_ino),
               quint64(st.st_dev) };
    return true;
}

namespace {

// The PDF writer takes RGB32 as it is; any other form it converts again in every document.
QImage decodedForPage(const QByteArray &bytes)
{
    // RGB32 is kept as it is, pictures with alpha become ARGB32 and all others RGB32. Undecodable
    // bytes give a null image.
    QImage decoded = QImage::fromData(bytes);
    if (!decoded.isNull() && decoded.format() != QImage::Format_RGB32)
        decoded = decoded.hasAlphaChannel() ? decoded.convertToFormat(QImage::Format_ARGB32)
                                            : decoded.convertToFormat(QImage::Format_RGB32);
    return decoded;
}

// The picture at size, never enlarged beyond its own.
QSize drawnSize(const QImage &decoded, const QSize &size)
{
    // Each side is capped on its own, so the aspect ratio can change. Example: a 400x300 picture
    // asked at 200x500 gives 200x300, and asked at 500x400 it stays 400x300.
    if (!size.isValid() || (size.width() >= decoded.width() && size.height() >= decoded.height()))
        return decoded.size();
    return { std::min(size.width(), decoded.width()), std::min(size.height(), decoded.height()) };
}

// The picture scaled to a size drawnSize gave, as the page draws it.
QImage scaledForPage(const QImage &decoded, const QSize &target)
{
    return target == decoded.size() ? decoded : decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<PictureCache::Jpeg> encodedJpeg(const QImage &picture)
{
    PictureCache::Jpeg made;
    made.size = picture.size();
    made.gray = picture.isGrayscale();
    // Gray pictures are encoded as 8-bit gray at quality 90, and the flag is recorded with the
    // bytes.
    const QImage source = made.gray ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
    QBuffer buffer(&made.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!source.save(&buffer, "JPEG", 90))
        return std::nullopt;
    return made;
}

} // namespace

bool PictureCache::load(const QString &file, const Stamp &stamp, const QByteArray &bytes, qint64 when)
{
    const QImage decoded = decodedForPage(bytes);
    if (decoded.isNull())
        return false;
    // m_decodes counts each successful decode that replaces or creates an entry.
    ++m_decodes;
    m_entries.insert(file, freshEntry(stamp, bytes, decoded, when));
    return true;
}

PictureCache::Entry PictureCache::freshEntry(const Stamp &stamp, const QByteArray &bytes, const QImage &decoded,
                                             qint64 when)
{
    Entry entry;
    entry.stamp = stamp;
    entry.verifiedAt = when;
    entry.decoded = decoded;
    // Example: a change 1.5 s before when keeps the bytes, while one 3 s before leaves entry.bytes
    // null, so later lookups trust the stamp alone.
    if (when - std::max(stamp.modified, stamp.changed) < kCoarseClockNs)
        entry.bytes = bytes;
    return entry;
}

QImage PictureCache::picture(const QString &file, const QSize &size)
{
    QMutexLocker lock(&m_mutex);
    QImage picture;
    current(file, size, &picture);
    return picture;
}

PictureCache::Jpeg PictureCache::jpeg(const QString &file, const QSize &size)
{
    QMutexLocker lock(&m_mutex);
    QImage picture;
    Entry *entry = current(file, size, &picture);
    if (!entry)
        return {};
    // The key comes from the capped size of the picture, so requests that differ only beyond the
    // picture's own size share one JPEG.
    const quint64 key = sizeKey(picture.size());
    auto found = entry->jpegs.constFind(key);
    if (found == entry->jpegs.constEnd()) {
        const std::optional<Jpeg> made = encodedJpeg(picture);
        if (!made)
            return {};
        found = entry->jpegs.insert(key, *made);
    }
    return *found;
}

void PictureCache::prepareJpeg(const QString &file, const QSize &size)
{
    Stamp stamp;
    if (!stampOf(file, &stamp))
        return;
    {
        QMutexLocker lock(&m_mutex);
        const auto entry = m_entries.constFind(file);
        // Fast path: the same file with a JPEG already made for that size means no work is needed.
        if (entry != m_entries.constEnd() && entry->stamp == stamp
            && entry->jpegs.contains(sizeKey(drawnSize(entry->decoded, size))))
            return;
    }
    // The work happens outside the lock: a document drawn meanwhile makes its own copy rather than wait.
    bool read = false;
    const QByteArray bytes = readAll(file, &read);
    const QImage decoded = read ? decodedForPage(bytes) : QImage();
    if (decoded.isNull())
        return;
    const QSize target = drawnSize(decoded, size);
    const QImage picture = scaledForPage(decoded, target);
    const std::optional<Jpeg> made = encodedJpeg(picture);
    if (!made)
        return;
    const qint64 time = now();
    Stamp after;
    QMutexLocker lock(&m_mutex);
    // Changed while it was read: the next document reads it again.
    if (!stampOf(file, &after) || !(after == stamp))
        return;
    auto entry = m_entries.find(file);
    // A current entry made meanwhile by another thread is kept, and only the size it lacks is
    // added.
    if (entry == m_entries.end() || !(entry->stamp == stamp)) {
        ++m_decodes;
        entry = m_entries.insert(file, freshEntry(stamp, bytes, decoded, time));
    }
    const quint64 key = sizeKey(target);
    // Unscaled sizes are not stored in sized, because current() returns decoded directly for them.
    if (target != entry->decoded.size() && !entry->sized.contains(key))
        entry->sized.insert(key, picture);
    if (!entry->jpegs.contains(key))
        entry->jpegs.insert(key, *made);
}

PictureCache::Entry *PictureCache::current(const QString &file, const QSize &size, QImage *picture)
{
    Stamp stamp;
    // A file that has gone also loses its entry.
    if (!stampOf(file, &stamp)) {
        m_entries.remove(file);
        return nullptr;
    }
    const qint64 time = now();
    auto entry = m_entries.find(file);
    bool current = entry != m_entries.end() && entry->stamp == stamp;
    QByteArray bytes;
    bool read = false;
    // Non-null bytes mean the file changed within the coarse-clock window when it was cached, so
    // its contents decide.
    if (current && !entry->bytes.isNull()) {
        // Changed shortly before it was read: only its bytes tell whether it changed again.
        bytes = readAll(file, &read);
        current = read && bytes == entry->bytes;
        if (current) {
            entry->verifiedAt = time;
            // Once two seconds have passed since the change, the bytes are dropped and the stamp
            // alone is trusted from then on.
            if (time - std::max(stamp.modified, stamp.changed) >= kCoarseClockNs)
                entry->bytes = QByteArray();
        }
    }
    if (!current) {
        m_entries.remove(file);
        // Bytes already read for the comparison are reused rather than read a second time.
        if (!read)
            bytes = readAll(file, &read);
        if (!read || !load(file, stamp, bytes, time))
            return nullptr;
        // load inserted a new entry, so the iterator must be found again.
        entry = m_entries.find(file);
    }

    const QImage &decoded = entry->decoded;
    const QSize target = drawnSize(decoded, size);
    if (target == decoded.size()) {
        *picture = decoded;
        // The pointer into m_entries holds only while m_mutex stays locked and nothing is inserted
        // or removed, which the callers respect.
        return &*entry;
    }
    const quint64 key = sizeKey(target);
    auto sized = entry->sized.constFind(key);
    if (sized == entry->sized.constEnd())
        sized = entry->sized.insert(key, scaledForPage(decoded, target));
    *picture = *sized;
    return &*entry;
}

int PictureCache::decodes() const
{
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

// The decode count is not reset.
void PictureCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

} // namespace zolb::document
