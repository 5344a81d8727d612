#pragma once

#include "document/painterdevice.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QFile;
class QPdfWriter;
class QTemporaryDir;

namespace zolb::delivery {

// What the print system answered to one job.
struct PrintJobResult {
    bool accepted = false;
    int jobId = 0;
    QString error; // for the operator: the printer, its own reason and what to do; empty when accepted
};

struct PrintJobOptions {
    QString title;
    int copies = 1;
    QPageSize paper; // the media asked for; an invalid size leaves the printer's default
};

// Sends a finished PDF file to an installed print queue (CUPS). The job counts as printed only when
// the print system gave it a number and answered without an error.
PrintJobResult submitPdf(const QString &printer, const QString &pdfFile, const PrintJobOptions &options);

// The print system's media name for a page size ("na_letter_8.5x11in"); empty when it has none.
QString mediaName(const QPageSize &size);

// An installed printer. Each document is drawn into a PDF of its own, in a private temporary folder,
// with the printer's page layout, and sent as one job when it ends; a job the print system refuses
// makes endDocument() fail with the printer's reason. The PDF is removed once sent.
class PrintJobDevice : public document::PainterDevice
{
public:
    PrintJobDevice(const QString &printer, const QPageLayout &layout, int resolution = 0);
    ~PrintJobDevice() override;

    // The name the jobs bear in the printer's queue.
    void setTitle(const QString &title) { m_title = title; }
    // The number the print system gave the last accepted job.
    int lastJobId() const { return m_lastJob; }

protected:
    QPagedPaintDevice *openTarget() override;
    bool closeTarget() override;
    void discardDocument(QPainter &painter) override;

private:
    void dropFiles();

    QPageLayout m_layout;
    int m_resolution = 0;
    QString m_title;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    int m_lastJob = 0;
};

} // namespace zolb::delivery
