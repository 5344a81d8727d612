#pragma once

#include "document/pagecursor.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <memory>

class QIODevice;

namespace zolb::document {

class PdfFontProgram;

// A page device that writes a one-page PDF by itself: the page's fonts embedded as subsets of
// their TrueType files, logos as the JPEG bytes the picture cache keeps, the QR code as a
// lossless 1-bit image. What takes time in a general PDF writer (scanning a whole font for its
// text map, encoding every picture again) is done once per font and picture and kept between
// documents. Same geometry and measures as PainterDevice.
class PdfPageWriter : public MeasuredPageDevice
{
public:
    // Writes each document to target, which outlives the device.
    PdfPageWriter(const QString &name, QIODevice *target);
    ~PdfPageWriter() override;

    QString deviceName() const override { return m_name; }
    void setTitle(const QString &title) { m_title = title; }
    // An entry of the documents' information dictionary besides the title (key: a name of ASCII
    // letters, without its slash); an empty value removes it.
    void setInfo(const QByteArray &key, const QString &value);

    bool box(double x1, double y1, double x2, double y2) override;
    bool image(const QString &file, double x, double y, double width, double height) override;
    bool picture(const QImage &picture, const QString &name, double x, double y, double width,
                 double height) override;

    void setPaperSize(PaperSize size) override;
    void setPortrait() override {}
    bool newPage() override;
    bool endDocument() override;
    void abandonDocument() override;


    // The whole PDF of what was drawn since the last end, without ending the document.
    QByteArray documentBytes() const;
    // Readies the picture of file as image() embeds it at that size in millimetres, so a later
    // document finds it made.
    static void preparePicture(const QString &file, double width, double height);
    // Readies the embedded program of a typeface. Qt keeps fonts per thread: call it on the thread
    // that draws the documents.
    static void prepareFont(const QString &family);

protected:
    // For devices that make a fresh target per document (a file each).
    explicit PdfPageWriter(const QString &name);
    // The target of the next document; nullptr with an error set when there is none.
    virtual QIODevice *openTarget();
    // After a completed document was written to the target.
    virtual bool closeTarget() { return true; }
    // Drops the document being drawn and its target.
    virtual void discardTarget() {}

    void putText(const QString &line, double paperX, double y, bool endsLine) override;
    void fontChanged() override;

private:
    struct UsedFont {
        std::shared_ptr<PdfFontProgram> program;
        QByteArray resource;            // /F1
        std::map<quint16, QString> glyphs; // glyph id -> the text it stands for
    };
    struct XObject {
        QByteArray resource; // /Im1
        QByteArray dictionary;
        QByteArray data;
    };

    bool ensureDocument();
    void clearDocument();
    bool placeImage(const XObject &object, double x, double y, double width, double height);
    const XObject *imageObject(const QImage &picture);

    QString m_name;
    QIODevice *m_target = nullptr;
    QIODevice *m_current = nullptr;
    bool m_active = false;
    QString m_title;
    QList<std::pair<QByteArray, QString>> m_info;
    double m_pageHeight = 792; // points
    UsedFont *m_font = nullptr;

    QByteArray m_content;
    QList<QByteArray> m_earlierPages; // contents of the pages before the current one
    QList<std::shared_ptr<UsedFont>> m_fonts;
    QHash<QByteArray, XObject> m_images; // by what they were made from
    QList<QByteArray> m_imageOrder;
};

} // namespace zolb::document
