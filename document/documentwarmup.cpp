#include "document/documentwarmup.h"

#include "base/installationsettings.h"
#include "base/ondemandlibrary.h"
#include "document/datosextracto.h"
#include "document/documentcheck.h"
#include "document/documentsettings.h"
#include "document/extractpage.h"
#include "document/pagefonts.h"
#include "document/pdfpagewriter.h"
#include "document/qrcode.h"
#include "document/recordingdevice.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <QElapsedTimer>
#include <cstdio>

namespace zolb::document {

namespace {

constexpr int kWarmUpNice = 10;

// A number of 21 digits and an address that no extract has.
const QString kSampleNumber = QStringLiteral("999000000000000000000");
const QString kSampleHost = QStringLiteral("verificacion.invalid");

// The settings a save draws with; the file's own even when a save would refuse them, and the defaults
// when there is none: only the page's pictures and fonts matter here.
base::InstallationSettings pageSettings(const QString &ruta)
{
    const DocumentSettings loaded = loadDocumentSettings(ruta, QrHost::Save);
    return loaded ? *loaded.settings : base::InstallationSettings::load(ruta);
}

QString sampleAddress(const base::InstallationSettings &settings)
{
    const QString address = verificationAddress(settings, QrHost::Save, kSampleNumber);
    return address.contains(QLatin1String(":///")) ? verificationAddress(kSampleHost, kSampleNumber) : address;
}

// Every block of the page filled, three drivers, so that every typeface and size the page uses is met.
datos_extracto samplePage(const QImage &code)
{
    datos_extracto d;
    d.nzolb = kSampleNumber;
    d.razon = QStringLiteral("TRANSPORTES DE MUESTRA SAS");
    d.nit = QStringLiteral("900000000-0");
    d.numcontrato = QStringLiteral("0000");
    d.contratante = QStringLiteral("CONTRATANTE DE MUESTRA");
    d.nit_ct = QStringLiteral("800000000");
    d.objeto_ct = QStringLiteral("TRANSPORTE DE PASAJEROS IDA Y REGRESO");
    d.destino_ct = QStringLiteral("BOGOTA - TUNJA - DUITAMA - BOGOTA");
    d.convenio = 3;
    d.fecha_elab = QDate(2024, 1, 1);
    d.fecha_inicial = QDate(2024, 1, 1);
    d.fecha_final = QDate(2024, 12, 31);
    d.placa = QStringLiteral("AAA000");
    d.modelo = QStringLiteral("2020");
    d.marca = QStringLiteral("MARCA");
    d.clase = QStringLiteral("BUSETA");
    d.num_int = QStringLiteral("000");
    d.num_top = QStringLiteral("000000");
    for (int k = 0; k < int(d.conductores.size()); ++k)
        d.conductores[k] = { QString::number(1000000 + k), QStringLiteral("CONDUCTOR DE MUESTRA"),
                             QStringLiteral("L%1").arg(k), QStringLiteral("31/12/2030") };
    d.nom_resp = QStringLiteral("RESPONSABLE DE MUESTRA");
    d.ced_resp = QStringLiteral("10000000");
    d.dir_resp = QStringLiteral("CALLE 1 # 1-01");
    d.tel_resp = QStringLiteral("3000000000");
    d.qrCode = code;
    return d;
}

// The sample's code as a save makes and reads back its own.
QImage sampleCode(const QString &address)
{
    const QImage code = QrCode::render(address.toUtf8());
    decodeQrCodes(code);
    return code;
}

// Below the operator's work and anything else the machine runs, though never starved by it: a thread
// that ran only when the machine stood idle would leave the first save cold whenever it is busy.
void lowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    // Linux gives each thread a nice value of its own.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kWarmUpNice);
#else
    QThread::currentThread()->setPriority(QThread::LowestPriority);
#endif
}

} // namespace

DocumentWarmUp::DocumentWarmUp(QString ruta, QObject *parent) : QObject(parent), m_ruta(std::move(ruta)) {}

DocumentWarmUp::~DocumentWarmUp()
{
    stop();
}

void DocumentWarmUp::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { warmShared(); }));
    connect(m_thread.get(), &QThread::finished, this, &DocumentWarmUp::warmFonts, Qt::QueuedConnection);
    m_thread->start();
}

void DocumentWarmUp::stop()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void DocumentWarmUp::warmShared()
{
    // What a save would wait for if it came now: no lower priority than the save's own.
    const base::InstallationSettings settings = pageSettings(m_ruta);
    if (!settings.certificateFile.isEmpty())
        base::onDemandLibraryProblem({ base::OnDemandLibrary::PdfSigning, base::OnDemandLibrary::Cryptography });
    { const DocumentCheck check; }
    if (stopping())
        return;
    // From here on nothing a save takes is held while it works.
    lowerThisThreadsPriority();
    const QImage code = sampleCode(sampleAddress(settings));
    m_code = code;
    if (stopping())
        return;
    // The pictures at the sizes the page draws them: the page laid out without drawing, then each made.
    RecordingDevice layout;
    drawExtractPage(layout, samplePage(code), PageKind::IssueTime, m_ruta, settings);
    for (const RecordingDevice::Operation &operation : layout.operations()) {
        if (stopping())
            return;
        if (operation.kind == RecordingDevice::Kind::Image)
            PdfPageWriter::preparePicture(operation.text, operation.x2, operation.y2);
        else if (operation.kind == RecordingDevice::Kind::Text && !operation.family.isEmpty())
            m_fonts[operation.family].insert(operation.points);
    }
}

void DocumentWarmUp::warmFonts()
{
    // In short steps, each its own event: input that arrives meanwhile is never kept waiting long.
    m_steps.clear();
    m_steps.push_back([this] { m_settings = pageSettings(m_ruta); }); // the footer measured as a save does
    for (const auto &[family, sizes] : m_fonts.asKeyValueRange()) {
        m_steps.push_back([family, sizes] {
            PdfPageWriter::prepareFont(family);
            for (const double points : sizes)
                PageFonts::width(QStringLiteral("ABCDEFGHIJKLMNÑOPQRSTUVWXYZ 0123456789/-.,:#"), family, points);
        });
    }
    m_steps.push_back([this] {
        const datos_extracto page = samplePage(m_code.isNull() ? sampleCode(sampleAddress(*m_settings)) : m_code);
        pageFits(page, PageKind::IssueTime, *m_settings);
        QBuffer target(&m_sample);
        target.open(QIODevice::WriteOnly);
        PdfPageWriter writer(QStringLiteral("MUESTRA"), &target);
        if (!drawExtractPage(writer, page, PageKind::IssueTime, m_ruta, *m_settings).ok || !writer.endDocument())
            m_sample.clear();
    });
    nextStep();
}

void DocumentWarmUp::nextStep()
{
    if (stopping())
        return end();
    if (m_steps.empty()) {
        if (m_sample.isEmpty())
            return end();
        m_thread.reset(QThread::create([this] { warmCheck(); }));
        connect(m_thread.get(), &QThread::finished, this, &DocumentWarmUp::end, Qt::QueuedConnection);
        m_thread->start();
        return;
    }
    const std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
    QTimer::singleShot(0, this, &DocumentWarmUp::nextStep);
}

void DocumentWarmUp::warmCheck()
{
    lowerThisThreadsPriority();
    // Outside the program folder: the check reads a file, and no document of the archive is this one.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("zolb-muestra-XXXXXX.pdf")));
    if (!file.open() || file.write(m_sample) != m_sample.size() || !file.flush())
        return;
    const base::InstallationSettings settings = pageSettings(m_ruta);
    const DocumentCheck check;
    check.check(file.fileName(), kSampleNumber, sampleAddress(settings));
}

void DocumentWarmUp::end()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

} // namespace zolb::document
