#include "shell/largepicture.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <sys/mman.h>

namespace zolb::shell {

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

struct Mapping {
    void *start;
    size_t length;
};

void unmap(void *info)
{
    const std::unique_ptr<Mapping> mapping(static_cast<Mapping *>(info));
    munmap(mapping->start, mapping->length);
}

// Room for bytes starting on a large-page boundary, which the kernel may back with large pages.
QImage imageInLargePages(int width, int height)
{
    const qsizetype stride = qsizetype(width) * 4;
    const size_t bytes = size_t(stride) * size_t(height);
    const size_t length = bytes + kLargePage;
    void *start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return {};
    auto *aligned = reinterpret_cast<uchar *>((quintptr(start) + kLargePage - 1) & ~quintptr(kLargePage - 1));
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return QImage(aligned, width, height, stride, QImage::Format_RGB32, unmap, new Mapping { start, length });
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's default would end the program; a damaged file ends this reading instead.
void leave(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<JpegError *>(decoder->err)->jump, 1);
}

void silent(j_common_ptr) {}

} // namespace

QImage readLargeJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xFF\xD8"))
        return {};

    jpeg_decompress_struct decoder {};
    JpegError error {};
    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leave;
    error.manager.output_message = silent;
    // No local is changed between a setjmp and the jump back to it: the header is read first, the
    // picture's memory made outside the jumps, and only the pixels it points to are written after.
    jpeg_create_decompress(&decoder);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&decoder, TRUE);
    // Qt's RGB32 is blue, green, red and a padding byte in memory on a little-endian machine.
    decoder.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    const bool plain = decoder.num_components == 3 || decoder.num_components == 1;
    if (!plain || decoder.image_width == 0 || decoder.image_height == 0 || decoder.image_width > 16384
        || decoder.image_height > 16384) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    QImage image = imageInLargePages(int(decoder.image_width), int(decoder.image_height));
    if (image.isNull()) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    uchar *const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    jpeg_start_decompress(&decoder);
    if (decoder.output_width != decoder.image_width || decoder.output_height != decoder.image_height
        || decoder.output_components != 4) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = pixels + qsizetype(decoder.output_scanline) * stride;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return image;
}

} // namespace zolb::shell
