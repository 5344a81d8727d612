#pragma once

#include <QImage>
#include <QString>

namespace zolb::shell {

// A full-screen JPEG picture (the workspace's background) decoded straight into memory mapped in
// large pages. Touching megabytes of fresh memory in 4 KB pages cost more than the decoding itself
// (one fault every 4 KB); two large pages cost one fault each. Empty when the file is not a JPEG of
// colour or grey pixels that libjpeg reads, so that the caller reads it the usual way.
QImage readLargeJpeg(const QString &path);

} // namespace zolb::shell
