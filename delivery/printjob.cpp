/*
 * Sends PDF files to CUPS print queues and turns refusals into messages for the operator.
 * submitPdf builds the job options and submits the file. When the job is refused, it asks the
 * queue for its state, so that refusal() can tell a removed queue, a queue not accepting jobs, or
 * the queue's own message. PrintJobDevice draws each document into a PDF in a private temporary
 * folder through openTarget(). closeTarget() finishes that file, hands it to submitPdf and removes
 * it; discardDocument() and the destructor remove it without sending.
 */
#include "delivery/printjob.h"

#include "base/ondemandlibrary.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QStringList>
#include <QTemporaryDir>

#include <cups/cups.h>

namespace zolb::delivery {

namespace {

// What the queue itself says, asked after a refusal to tell the operator more than the refusal.
struct QueueState {
    // Both flags start true, so a failed query adds no claim about the queue.
    bool exists = true;
    bool accepting = true;
    QString message;
    QString missing; // the print system's words when the queue is gone
};

QueueState queueState(const QByteArray &printer)
{
    QueueState state;
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // HTTP_URI_CODING_ALL escapes the printer name into the path of a URI for the local print
    // server.
    httpAssembleURIf(
        HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", printer.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = { "printer-is-accepting-jobs", "printer-state-message" };
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"); // takes the request
    // A not-found status marks the queue as removed, and the print system's text for it is kept
    // for the message.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        state.exists = false;
        state.missing = QString::fromUtf8(cupsLastErrorString());
    }
    // With no response, the defaults stand and only the job's own reason is shown.
    if (response) {
        if (ipp_attribute_t *accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = ippGetBoolean(accepting, 0);
        if (ipp_attribute_t *message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            state.message = QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed();
        ippDelete(response);
    }
    return state;
}

// Strips trailing full stops so the templates can add their own punctuation. Example: " Out of
// paper.. " becomes "Out of paper".
QString withoutFinalStop(QString text)
{
    text = text.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString refusal(const QString &printer, const QString &reason, const QueueState &state)
{
    // A job for a removed queue fails on the lookup, whose words ("No such file") say less than the queue's.
    QString why = withoutFinalStop(state.exists || state.missing.isEmpty() ? reason : state.missing);
    // An empty reason is replaced, so the sentence is never left with a blank.
    if (why.isEmpty())
        why = QStringLiteral("el sistema de impresión no dio el motivo");
    // For a removed queue, only the lookup text is given, without the queue details.
    if (!state.exists)
        return QStringLiteral("La impresora %1 ya no está instalada en este equipo (%2). El trabajo no se imprimió: "
                              "elija otra impresora y vuelva a imprimir.")
            .arg(printer, why);
    QStringList details;
    if (!state.accepting)
        details << QStringLiteral("la impresora no está aceptando trabajos");
    if (!state.message.isEmpty())
        details << withoutFinalStop(state.message);
    // Example: the reason "Printer stopped", with jobs refused and the message "Jammed.", gives
    // "Printer stopped (la impresora no está aceptando trabajos; Jammed)".
    if (!details.isEmpty())
        why += QStringLiteral(" (%1)").arg(details.join(QStringLiteral("; ")));
    return QStringLiteral("La impresora %1 no aceptó el trabajo: %2. El trabajo no se imprimió: revise la impresora "
                          "o elija otra y vuelva a imprimir.")
        .arg(printer, why);
}

} // namespace

QString mediaName(const QPageSize &size)
{
    // An empty name makes submitPdf leave out the media option, so the printer uses its default
    // paper.
    if (!size.isValid())
        return QString();
    switch (size.id()) {
    case QPageSize::Letter:
        return QStringLiteral("na_letter_8.5x11in");
    case QPageSize::Legal:
        return QStringLiteral("na_legal_8.5x14in");
    case QPageSize::A4:
        return QStringLiteral("iso_a4_210x297mm");
    default:
        return size.key(); // the PPD name, which CUPS takes as media too
    }
}

PrintJobResult submitPdf(const QString &printer, const QString &pdfFile, const PrintJobOptions &options)
{
    // When the print library reports a problem, no CUPS call is made; the result carries that text
    // after the printer name.
    if (const QString missing = base::onDemandLibraryProblem(base::OnDemandLibrary::PrintSystem); !missing.isEmpty())
        return { false, 0,
                 QStringLiteral("El trabajo no se imprimió en %1: no se pudo hablar con el sistema de impresión. %2")
                     .arg(printer, missing) };
    const QByteArray name = printer.toUtf8();
    cups_option_t *cupsOptions = nullptr;
    int count = 0;
    // cupsAddOption grows the array and returns the new count, which must be passed to the next
    // call and to cupsFreeOptions.
    count = cupsAddOption("document-format", "application/pdf", count, &cupsOptions);
    // Zero or negative copies become one.
    count = cupsAddOption("copies", QByteArray::number(qMax(1, options.copies)).constData(), count, &cupsOptions);
    const QByteArray media = mediaName(options.paper).toUtf8();
    if (!media.isEmpty())
        count = cupsAddOption("media", media.constData(), count, &cupsOptions);
    // An empty title becomes "ZOLB".
    const QByteArray title = (options.title.isEmpty() ? QStringLiteral("ZOLB") : options.title).toUtf8();

    PrintJobResult result;
    result.jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), QFile::encodeName(pdfFile).constData(),
        title.constData(), count, cupsOptions);
    // The status and reason are read right away, because queueState issues another request that
    // replaces the last error.
    const ipp_status_t status = cupsLastError();
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    cupsFreeOptions(count, cupsOptions);
    // 0x0000-0x00ff are the successful statuses; anything above is a refusal of some kind.
    result.accepted = result.jobId > 0 && int(status) < 0x0100;
    if (!result.accepted) {
        // A refused result always carries job number 0.
        result.jobId = 0;
        result.error = refusal(printer, reason, queueState(name));
    }
    return result;
}

PrintJobDevice::PrintJobDevice(const QString &printer, const QPageLayout &layout, int resolution)
    : document::PainterDevice(printer)
    , m_layout(layout)
    , m_resolution(resolution)
{ }

PrintJobDevice::~PrintJobDevice()
{
    // The base class would end the painter too late: the writer is gone by then.
    abandonDocument();
}

QPagedPaintDevice *PrintJobDevice::openTarget()
{
    // Files left from an earlier unfinished document are removed before new ones are made.
    dropFiles();
    // Only this user can read the page before it is sent.
    m_folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zolb-impresion-XXXXXX")));
    if (!m_folder->isValid()) {
        setError(QStringLiteral("No se pudo preparar el trabajo para la impresora %1: no se pudo crear una carpeta "
                                "temporal (%2). Revise el espacio libre del disco.")
                     .arg(deviceName(), m_folder->errorString()));
        // The failed folder object is released so that no later step uses it.
        m_folder.reset();
        return nullptr;
    }
    m_file = std::make_unique<QFile>(m_folder->filePath(QStringLiteral("trabajo.pdf")));
    if (!m_file->open(QIODevice::WriteOnly)) {
        setError(QStringLiteral("No se pudo preparar el trabajo para la impresora %1: %2. Revise el espacio libre del "
                                "disco.")
                     .arg(deviceName(), m_file->errorString()));
        dropFiles();
        return nullptr;
    }
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    // The resolution and the layout are applied only when they are given; otherwise the writer
    // keeps its own defaults.
    if (m_resolution > 0)
        m_writer->setResolution(m_resolution);
    if (m_layout.isValid())
        m_writer->setPageLayout(m_layout);
    m_writer->setTitle(m_title);
    m_writer->setCreator(QStringLiteral("ZOLB"));
    return m_writer.get();
}

bool PrintJobDevice::closeTarget()
{
    // No writer means no document was opened, or it was already dropped, so there is nothing to
    // send.
    if (!m_writer)
        return true;
    // The paper is taken from the writer before it is released; it becomes the job's media.
    const QPageSize paper = m_writer->pageLayout().pageSize();
    // The writer draws into m_file, so it goes before the file is checked and closed.
    m_writer.reset();
    // A stream error, a failed flush or an empty file all count as not written.
    const bool written = m_file->error() == QFileDevice::NoError && m_file->flush() && m_file->size() > 0;
    // The error text is taken while the file is still open.
    const QString fileError = m_file->errorString();
    m_file->close();
    if (!written) {
        setError(QStringLiteral("No se pudo preparar el trabajo para la impresora %1: %2. Revise el espacio libre del "
                                "disco.")
                     .arg(deviceName(), fileError));
        dropFiles();
        return false;
    }
    // One copy, titled like the document, on the layout's paper.
    const PrintJobResult result = submitPdf(deviceName(), m_file->fileName(), { m_title, 1, paper });
    // The files are removed whether the job was accepted or refused; the error text is already
    // built.
    dropFiles();
    if (!result.accepted) {
        setError(result.error);
        return false;
    }
    // Only an accepted job changes lastJobId().
    m_lastJob = result.jobId;
    return true;
}

void PrintJobDevice::discardDocument(QPainter &painter)
{
    // The painter is ended before the file it draws into is removed.
    painter.end();
    dropFiles();
}

void PrintJobDevice::dropFiles()
{
    // The writer goes first, then the file it writes to, then the folder that holds that file.
    m_writer.reset();
    m_file.reset();
    m_folder.reset(); // removes the folder and the page in it
}

} // namespace zolb::delivery
