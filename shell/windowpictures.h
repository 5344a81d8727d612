#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <future>

namespace zolb::shell {

// Pictures of the program folder that a window shows (the main window's background and toolbar
// icons). Decoding them took a good part of the start; they are read on a thread of their own from
// the moment the folder is known, while the program opens its store and builds its window.
class WindowPictures
{
public:
    // Starts reading files, relative to the program folder ruta.
    static WindowPictures readFrom(const QString &ruta, const QStringList &files);

    // The images of one file (an .ico file holds several sizes); none when it is missing or cannot
    // be read. Waits for the reading.
    QList<QImage> images(const QString &file);

private:
    std::shared_future<QHash<QString, QList<QImage>>> m_read;
};

} // namespace zolb::shell
