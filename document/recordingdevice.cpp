/*
 * Test page device that turns each drawing call into an Operation appended to one list, stamped
 * with the number of documents ended and pages begun before it, and answers queries over that
 * list. Failures are scripted with failOn(): a matching call sets the error string, records an
 * Abandon and resets page and cursor as abandonDocument() does. Boxes and images get the left
 * margin added here, while text arrives through putText() already at its paper position.
 */
#include "document/recordingdevice.h"

#include <QImageReader>
#include <QtMath>

namespace zolb::document {

namespace {

// Positions come from arithmetic, so 0.1 + 0.2 must still match 0.3.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-6;
}

} // namespace

RecordingDevice::RecordingDevice(const QString &name) : m_name(name) {}

void RecordingDevice::record(Operation op)
{
    // The stamps are the counters at the moment of recording, so a caller's own values are
    // overwritten.
    op.document = m_documents;
    op.page = m_page;
    m_operations.append(op);
}

bool RecordingDevice::failing(Kind kind, const QString &file) const
{
    // An empty suffix matches any file; otherwise the suffix is compared without case, so
    // failOn(Kind::Image, ".jpg") also fails "LOGO.JPG".
    for (const auto &[k, suffix] : m_failures) {
        if (k == kind && (suffix.isEmpty() || file.endsWith(suffix, Qt::CaseInsensitive)))
            return true;
    }
    return false;
}

void RecordingDevice::failOn(Kind kind, const QString &fileSuffix)
{
    m_failures.append({ kind, fileSuffix });
}

void RecordingDevice::putText(const QString &line, double paperX, double y, bool endsLine)
{
    Operation op;
    op.kind = Kind::Text;
    op.x = paperX;
    op.y = y;
    op.text = line;
    // Font family and size are those in force at the moment of the call.
    op.family = fontFamily();
    op.points = fontSize();
    op.endsLine = endsLine;
    record(op);
}

bool RecordingDevice::box(double x1, double y1, double x2, double y2)
{
    if (failing(Kind::Box)) {
        m_error = QStringLiteral("El dispositivo %1 no acepta la impresión").arg(m_name);
        abandonDocument();
        return false;
    }
    Operation op;
    op.kind = Kind::Box;
    op.x = x1 + leftMargin();
    op.y = y1;
    op.x2 = x2 + leftMargin();
    op.y2 = y2;
    record(op);
    return true;
}

bool RecordingDevice::image(const QString &file, double x, double y, double width, double height)
{
    // Besides scripted failures, an unreadable file fails while image checking is on, as a real
    // device fails on it.
    if (failing(Kind::Image, file) || (m_checkImages && !QImageReader(file).canRead())) {
        m_error = QStringLiteral("No se pudo cargar la imagen %1").arg(file);
        abandonDocument();
        return false;
    }
    return recordImage(file, x, y, width, height);
}

bool RecordingDevice::picture(const QImage &picture, const QString &name, double x, double y, double width,
                              double height)
{
    // Nothing is read from disk; name only serves the failure match and the recorded text.
    if (failing(Kind::Image, name) || picture.isNull()) {
        m_error = QStringLiteral("No se pudo cargar la imagen %1").arg(name);
        abandonDocument();
        return false;
    }
    return recordImage(name, x, y, width, height);
}

bool RecordingDevice::recordImage(const QString &file, double x, double y, double width, double height)
{
    Operation op;
    op.kind = Kind::Image;
    op.x = x + leftMargin();
    op.y = y;
    // For images x2 and y2 hold width and height, not a second corner.
    op.x2 = width;
    op.y2 = height;
    op.text = file;
    record(op);
    return true;
}

void RecordingDevice::setPaperSize(PaperSize size)
{
    Operation op;
    op.kind = Kind::PaperSize;
    op.paper = size;
    record(op);
}

void RecordingDevice::setPortrait()
{
    Operation op;
    op.kind = Kind::Portrait;
    record(op);
}

bool RecordingDevice::newPage()
{
    if (failing(Kind::NewPage)) {
        m_error = QStringLiteral("El dispositivo %1 no pudo empezar otra página").arg(m_name);
        abandonDocument();
        return false;
    }
    Operation op;
    op.kind = Kind::NewPage;
    record(op);
    // Counted after recording: the first NewPage of a document carries page 0 and what follows it
    // page 1.
    ++m_page;
    return true;
}

bool RecordingDevice::endDocument()
{
    if (failing(Kind::EndDocument)) {
        m_error = QStringLiteral("El dispositivo %1 no pudo terminar el documento").arg(m_name);
        abandonDocument();
        return false;
    }
    Operation op;
    op.kind = Kind::EndDocument;
    record(op);
    // The EndDocument operation still carries the old document number; only later operations get
    // the next one.
    ++m_documents;
    m_page = 0;
    resetCursor();
    return true;
}

void RecordingDevice::abandonDocument()
{
    Operation op;
    op.kind = Kind::Abandon;
    record(op);
    // An abandoned document is not counted, so the next document's operations share its document
    // number.
    m_page = 0;
    resetCursor();
}

QList<RecordingDevice::Operation> RecordingDevice::ofKind(Kind kind) const
{
    QList<Operation> found;
    for (const Operation &op : m_operations) {
        if (op.kind == kind)
            found.append(op);
    }
    return found;
}

QList<RecordingDevice::Operation> RecordingDevice::texts(const QString &text, bool prefix) const
{
    QList<Operation> found;
    for (const Operation &op : m_operations) {
        if (op.kind == Kind::Text && (prefix ? op.text.startsWith(text) : op.text == text))
            found.append(op);
    }
    return found;
}

std::optional<RecordingDevice::Operation> RecordingDevice::firstText(const QString &text, bool prefix) const
{
    const QList<Operation> found = texts(text, prefix);
    if (found.isEmpty())
        return std::nullopt;
    // The first in recording order.
    return found.first();
}

QList<RecordingDevice::Operation> RecordingDevice::images(const QString &fileSuffix) const
{
    QList<Operation> found;
    for (const Operation &op : m_operations) {
        if (op.kind == Kind::Image && op.text.endsWith(fileSuffix, Qt::CaseInsensitive))
            found.append(op);
    }
    return found;
}

bool RecordingDevice::hasBox(double x1, double y1, double x2, double y2) const
{
    for (const Operation &op : m_operations) {
        // Corners must be given in the order they were recorded; swapped corners do not match.
        if (op.kind == Kind::Box && near(op.x, x1) && near(op.y, y1) && near(op.x2, x2) && near(op.y2, y2))
            return true;
    }
    return false;
}

void RecordingDevice::clear()
{
    // Scripted failures and the image-check setting survive a clear.
    m_operations.clear();
    m_documents = 0;
    m_page = 0;
    m_error.clear();
    resetCursor();
}

} // namespace zolb::document
