#pragma once

#include "document/pagecursor.h"

#include <QList>
#include <optional>

namespace zolb::document {

// A page device that draws nothing and keeps every operation, for tests. Positions are recorded
// in millimetres on the paper (the left margin added). A line is fontSize × 0.4 mm high
// (4 mm at 10 pt) and a character is fontSize × 0.2 mm wide (2 mm at 10 pt). An image must be a
// readable picture file, as on a real device; failOn() makes chosen operations fail.
class RecordingDevice : public PageCursorDevice
{
public:
    enum class Kind { Text, Box, Image, PaperSize, Portrait, EndDocument, Abandon, NewPage };

    struct Operation {
        Kind kind = Kind::Text;
        double x = 0; // text: top-left of its cell; box: first corner; image: top-left
        double y = 0;
        double x2 = 0; // box: second corner; image: width and height
        double y2 = 0;
        QString text;  // text: one line of it; image: the file
        QString family;
        double points = 0;
        bool endsLine = true;
        int document = 0; // counts ended documents before this operation
        int page = 0;     // counts the pages begun before this one in its document
        PaperSize paper = PaperSize::Letter;
    };

    explicit RecordingDevice(const QString &name = QStringLiteral("REGISTRO"));

    QString deviceName() const override { return m_name; }
    bool box(double x1, double y1, double x2, double y2) override;
    bool image(const QString &file, double x, double y, double width, double height) override;
    bool picture(const QImage &picture, const QString &name, double x, double y, double width,
                 double height) override;
    void setPaperSize(PaperSize size) override;
    void setPortrait() override;
    bool newPage() override;
    bool endDocument() override;
    void abandonDocument() override;
    QString errorString() const override { return m_error; }
    double lineHeight() const override { return fontSize() * kLineHeightPerPoint; }

    // Operations whose kind matches (images: and whose file name ends with fileSuffix) fail.
    void failOn(Kind kind, const QString &fileSuffix = QString());
    // Whether images must exist and load; on by default.
    void setCheckImages(bool check) { m_checkImages = check; }

    const QList<Operation> &operations() const { return m_operations; }
    QList<Operation> ofKind(Kind kind) const;
    // Texts equal to text; texts starting with it when prefix is set.
    QList<Operation> texts(const QString &text, bool prefix = false) const;
    std::optional<Operation> firstText(const QString &text, bool prefix = false) const;
    QList<Operation> images(const QString &fileSuffix) const;
    bool hasBox(double x1, double y1, double x2, double y2) const;
    int documents() const { return m_documents; }
    void clear();

    static constexpr double kLineHeightPerPoint = 0.4;
    static constexpr double kCharWidthPerPoint = 0.2;

protected:
    double textWidth(const QString &line) const override { return line.size() * fontSize() * kCharWidthPerPoint; }
    void putText(const QString &line, double paperX, double y, bool endsLine) override;

private:
    bool recordImage(const QString &file, double x, double y, double width, double height);
    bool failing(Kind kind, const QString &file = QString()) const;
    void record(Operation op);

    QString m_name;
    QList<Operation> m_operations;
    QList<std::pair<Kind, QString>> m_failures;
    QString m_error;
    bool m_checkImages = true;
    int m_documents = 0;
    int m_page = 0;
};

} // namespace zolb::document
