#include "shell/windowpictures.h"

#include "shell/largepicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace zolb::shell {

WindowPictures WindowPictures::readFrom(const QString &ruta, const QStringList &files)
{
    WindowPictures pictures;
    pictures.m_read = std::async(std::launch::async, [ruta, files] {
        QHash<QString, QList<QImage>> read;
        for (const QString &file : files) {
            const QString path = QDir(ruta).filePath(file);
            // A missing file is not handed to a reader, which would load every picture format to find out.
            if (!QFileInfo(path).isFile())
                continue;
            // A large JPEG is decoded into memory mapped in large pages, which it fills far sooner.
            if (file.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
                if (QImage image = readLargeJpeg(path); !image.isNull()) {
                    read.insert(file, { image });
                    continue;
                }
            }
            QImageReader reader(path);
            QList<QImage> images;
            do {
                const QImage image = reader.read();
                if (!image.isNull())
                    images.append(image);
            } while (reader.jumpToNextImage());
            read.insert(file, images);
        }
        return read;
    }).share();
    return pictures;
}

QList<QImage> WindowPictures::images(const QString &file)
{
    if (!m_read.valid())
        return {};
    return m_read.get().value(file);
}

} // namespace zolb::shell
