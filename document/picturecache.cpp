#include "document/picturecache.h"

#include <QBuffer>
#include <QFile>
#include <QMutexLocker>

#include <ctime>
#include <sys/stat.h>

namespace zolb::document {

namespace {

// Some file systems keep times in whole seconds (two on FAT): a file changed this recently may
// change again without its times showing it.
constexpr qint64 kCoarseClockNs = 2'000'000'000;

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

bool PictureCache::stampOf(const QString &file, Stamp *stamp)
{
    struct stat st{};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = { qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_ino),
               quint64(st.st_dev) };
    return true;
}

bool PictureCache::load(const QString &file, const Stamp &stamp, const QByteArray &bytes, qint64 when)
{
    QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull())
        return false;
    ++m_decodes;
    // The PDF writer takes RGB32 as it is; any other form it converts again in every document.
    if (decoded.format() != QImage::Format_RGB32)
        decoded = decoded.hasAlphaChannel() ? decoded.convertToFormat(QImage::Format_ARGB32)
                                            : decoded.convertToFormat(QImage::Format_RGB32);
    Entry entry;
    entry.stamp = stamp;
    entry.verifiedAt = when;
    entry.decoded = decoded;
    if (when - std::max(stamp.modified, stamp.changed) < kCoarseClockNs)
        entry.bytes = bytes;
    m_entries.insert(file, entry);
    return true;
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
    const quint64 key = sizeKey(picture.size());
    auto found = entry->jpegs.constFind(key);
    if (found == entry->jpegs.constEnd()) {
        Jpeg made;
        made.size = picture.size();
        made.gray = picture.isGrayscale();
        const QImage source = made.gray ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
        QBuffer buffer(&made.bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!source.save(&buffer, "JPEG", 90))
            return {};
        found = entry->jpegs.insert(key, made);
    }
    return *found;
}

PictureCache::Entry *PictureCache::current(const QString &file, const QSize &size, QImage *picture)
{
    Stamp stamp;
    if (!stampOf(file, &stamp)) {
        m_entries.remove(file);
        return nullptr;
    }
    const qint64 time = now();
    auto entry = m_entries.find(file);
    bool current = entry != m_entries.end() && entry->stamp == stamp;
    QByteArray bytes;
    bool read = false;
    if (current && !entry->bytes.isNull()) {
        // Changed shortly before it was read: only its bytes tell whether it changed again.
        bytes = readAll(file, &read);
        current = read && bytes == entry->bytes;
        if (current) {
            entry->verifiedAt = time;
            if (time - std::max(stamp.modified, stamp.changed) >= kCoarseClockNs)
                entry->bytes = QByteArray();
        }
    }
    if (!current) {
        m_entries.remove(file);
        if (!read)
            bytes = readAll(file, &read);
        if (!read || !load(file, stamp, bytes, time))
            return nullptr;
        entry = m_entries.find(file);
    }

    const QImage &decoded = entry->decoded;
    if (!size.isValid() || (size.width() >= decoded.width() && size.height() >= decoded.height())) {
        *picture = decoded;
        return &*entry;
    }
    const quint64 key = sizeKey(size);
    auto sized = entry->sized.constFind(key);
    if (sized == entry->sized.constEnd()) {
        const QSize target(std::min(size.width(), decoded.width()), std::min(size.height(), decoded.height()));
        sized = entry->sized.insert(key, decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    *picture = *sized;
    return &*entry;
}

int PictureCache::decodes() const
{
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

void PictureCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

} // namespace zolb::document
