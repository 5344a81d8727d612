#include "screens/issue/extractsave.h"

#include "delivery/printers.h"
#include "delivery/publicationservice.h"
#include "document/documentsettings.h"
#include "document/extractdocument.h"
#include "document/extractpage.h"
#include "document/pdfsigner.h"
#include "issue/extractsaver.h"
#include "issue/numbering.h"
#include "issue/pagevalues.h"
#include "screens/issue/driversgrid.h"
#include "screens/issue/expedicion.h"
#include "store/datasource.h"
#include "store/pendingdocuments.h"
#include "ui/drawingruns.h"
#include "ui/maskeddateedit.h"
#include "ui/prompter.h"
#include "ui/qrstep.h"
#include "ui/screenhost.h"
#include "ui/session.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

#include <future>

namespace zolb::screens {

namespace {

// A consecutive runs from 0001 to 9999.
constexpr int kConsecutives = 9999;

// The program folder's copies of the last code (generaqr.bat, QR.png, QR.jpg) are a convenience, not
// the document: written on a thread of their own, each written through to the disk as well, while
// the operator goes on.
std::future<void> writeCodeCopies(const QString &ruta, const document::QrResult &qr)
{
    return std::async(std::launch::async, [ruta, qr] {
        QString ignored;
        document::QrRun::publish(ruta, qr, &ignored);
    });
}

// The commit waits for the document read back whole, opening with one page that shows its number: a
// document found wanting there stores nothing. It is written through to the disk and its QR code
// drawn and decoded meanwhile, and the rename waits for both. The copies of its code wait for the
// commit too, so they never show a number that was not stored.
issue::ExtractSaver::CommitGate documentGate(document::ExtractDocument &document)
{
    return [&document] {
        if (!document.complete())
            return document.message() + QStringLiteral("\nNo se guardó el extracto.");
        return QString();
    };
}

// What stopped a save that the store did not take. The document is read back before the commit, so a
// document found wanting there is the cause the operator reads.
QString failureOf(document::ExtractDocument &document, const issue::ExtractSaver &saver)
{
    if (!document.complete())
        return document.message() + QStringLiteral("\nNo se guardó el extracto.");
    return saver.message();
}

} // namespace

issue::IssueForm readIssueForm(const Expedicion &screen)
{
    const ExpedicionControls &c = screen.controls();
    issue::IssueForm f;
    f.consecutivo = c.consecutive->text();
    f.numero = c.extractNumber->text();
    f.objeto = c.objectText->text();
    f.tipoServicio = c.serviceKind->currentText();
    f.destino = issue::routeForStorage(c.route->toPlainText());
    f.fechaInicial = c.startDate->date();
    f.fechaFinal = c.endDate->date();
    f.convenio = c.associationGroup->checkedId() >= 0 ? c.associationGroup->checkedId() : 3;
    f.convenioCon = c.associateName->text();
    f.nit = c.partyNit->text();
    f.razon = c.partyName->text();
    f.contrato = c.partyContract->text();
    f.nomResp = c.responsibleName->text();
    f.cedResp = c.responsibleId->text();
    f.dirResp = c.responsibleAddress->text();
    f.telResp = c.responsiblePhones->text();
    f.placa = c.plate->text();
    f.modelo = c.model->text();
    f.marca = c.make->text();
    f.numInt = c.internalNumber->text();
    f.numTop = c.operationCard->text();
    f.clase = c.vehicleClass->text();
    for (const DriverRow &row : c.driversGrid->drivers())
        f.conductores.append({ row.cedula, row.nombre, row.licencia, row.vigencia });
    return f;
}

ExtractSave::ExtractSave(Expedicion &screen)
    : QObject(&screen)
    , m_screen(screen)
    , m_session(screen.session())
{
    connect(&screen, &Expedicion::grabarPressed, this, &ExtractSave::run);
}

ExtractSave::~ExtractSave()
{
    if (!m_placedDocuments.isEmpty())
        store::clearDocumentsPending(m_session.database.connection(), m_placedDocuments, nullptr);
}

void ExtractSave::refuse(const QString &message)
{
    m_screen.session().prompter->message(&m_screen, message, ui::MessageIcon::Critical);
}

bool ExtractSave::run()
{
    // The event loop runs while an outside QR program works: a second press must not start a second save.
    if (m_running)
        return false;
    const QScopedValueRollback running(m_running, true);
    ui::Session &session = m_screen.session();
    const issue::IssueForm form = readIssueForm(m_screen);
    const QString missing = issue::firstMissingBox(form);
    if (!missing.isEmpty()) {
        session.prompter->message(&m_screen, QStringLiteral("FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB"),
                                  ui::MessageIcon::Critical);
        if (QWidget *box = m_screen.findChild<QWidget *>(missing))
            box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const document::DocumentSettings settings = document::loadDocumentSettings(session.ruta, document::QrHost::Save);
    if (!settings) {
        refuse(settings.problem + QStringLiteral(" No se guardó nada."));
        return false;
    }
    // The certificate is opened before anything is made, so a wrong password stops the save untouched.
    m_signer = nullptr;
    if (const QString &certificate = settings.settings->certificateFile; !certificate.isEmpty()) {
        m_signer = openSigner(certificate);
        if (!m_signer)
            return false;
    }
    return m_screen.isModifying() ? storeModification(*settings.settings) : storeNew(form, *settings.settings);
}

const document::PdfSigner *ExtractSave::openSigner(const QString &certificateFile)
{
    ui::Session &session = m_screen.session();
    if (session.signer && session.signer->path() == certificateFile) {
        if (const QString problem = session.signer->validityProblem(); !problem.isEmpty()) {
            refuse(problem + QStringLiteral("\nNo se guardó nada."));
            return nullptr;
        }
        return session.signer.get();
    }
    QString password = qEnvironmentVariable(base::kCertificatePasswordVariable);
    if (!qEnvironmentVariableIsSet(base::kCertificatePasswordVariable)) {
        const std::optional<QString> typed = session.prompter->secret(
            &m_screen, QStringLiteral("Clave del certificado de firma %1:").arg(QDir::toNativeSeparators(certificateFile)),
            QStringLiteral("FIRMA ELECTRONICA"));
        if (!typed) {
            refuse(QStringLiteral("Sin la clave del certificado no se puede firmar el extracto. No se guardó nada."));
            return nullptr;
        }
        password = *typed;
    }
    QString problem;
    std::unique_ptr<document::PdfSigner> opened = document::PdfSigner::load(certificateFile, password, &problem);
    if (!opened) {
        refuse(problem + QStringLiteral("\nNo se guardó nada."));
        return nullptr;
    }
    session.signer = std::move(opened);
    return session.signer.get();
}

// The consecutive after the stored counter, which another program may have moved since the screen
// opened; numbers already stored (after the counter wrapped at 9999) are skipped. Nothing when the
// number cannot be made, the operator having been told why.
std::optional<QString> ExtractSave::settleNewNumber(issue::ExtractSaver &saver, const QString &counter)
{
    const std::optional<qint64> value = issue::counterValue(counter);
    if (!value) {
        refuse(QStringLiteral("El consecutivo guardado de los extractos (\"%1\") no es un número: no se guardó el "
                              "extracto. Corrija la tabla cextracto.")
                   .arg(counter));
        return std::nullopt;
    }
    const std::optional<issue::CompanyIds> company = issue::readCompanyIds(*m_screen.companySource());
    if (!company) {
        refuse(QStringLiteral("Debe Registrar Informacion de la Empresa"));
        return std::nullopt;
    }
    const ExpedicionControls &c = m_screen.controls();
    issue::ExtractNumberParts parts { company->officeCode, company->resolution, company->shortYear, c.contractYear->text(),
                               c.partyContract->text(), issue::consecutiveAfter(*value) };
    if (const QString problem = issue::extractNumberProblem(parts); !problem.isEmpty()) {
        refuse(problem);
        return std::nullopt;
    }
    for (int tried = 0; saver.isNumberTaken(issue::composeExtractNumber(parts)); ++tried) {
        if (tried == kConsecutives) {
            refuse(QStringLiteral("Todos los consecutivos de este contrato ya están guardados: no se guardó el "
                                  "extracto. Revise el año y el número de contrato."));
            return std::nullopt;
        }
        parts.consecutive = issue::consecutiveAfter(parts.consecutive.toLongLong());
    }
    c.consecutive->setText(parts.consecutive);
    m_screen.cargazolb();
    const QString number = issue::composeExtractNumber(parts);
    if (c.extractNumber->text().trimmed() != number) {
        refuse(QStringLiteral("No se pudo componer el número del extracto: no se guardó el extracto."));
        return std::nullopt;
    }
    return parts.consecutive;
}

document::DatosExtracto ExtractSave::pageOf(const store::ExtractRecord &record) const
{
    store::DataSource *empresa = m_screen.companySource();
    const issue::Company company { empresa->text(QStringLiteral("razon")), empresa->text(QStringLiteral("nit")) };
    return issue::pageValues(record, company, m_screen.controls().partyContract->text());
}

bool ExtractSave::makeDocument(const store::ExtractRecord &record, const base::InstallationSettings &settings,
                               document::ExtractDocument &document, document::QrResult &qr, document::DatosExtracto &page)
{
    page = pageOf(record);
    // A value too long for the page is refused before anything is made.
    const document::PageFit fit = document::pageFits(page, document::PageKind::IssueTime, settings);
    if (!fit.ok) {
        refuse(fit.message + QStringLiteral("\nNo se guardó nada."));
        return false;
    }
    qr = ui::makeQrCode(m_screen.session(), &m_screen, settings, record.nzolb, document::QrHost::Save);
    if (!qr)
        return false;
    page.qrCode = qr.image;
    document.setChecked(m_documentChecked);
    document.setSigner(m_signer);
    document.followRecordOf(m_session.database);
    if (document.begin(page, qr.address)) {
        m_lastPageMs = document.pageMs();
        return true;
    }
    refuse(document.message() + QStringLiteral("\nNo se guardó el extracto."));
    return false;
}

bool ExtractSave::storeNew(const issue::IssueForm &checked, const base::InstallationSettings &settings)
{
    ui::Session &session = m_screen.session();
    issue::ExtractSaver saver(session.database);
    for (int attempt = 0; attempt < issue::ExtractSaver::kNumberAttempts; ++attempt) {
        const std::optional<QString> counter = saver.readCounter();
        if (!counter) {
            refuse(QStringLiteral("No se pudo leer el consecutivo de los extractos: no se guardó el extracto. "
                                  "Intente de nuevo; si se repite, revise la base de datos."));
            return false;
        }
        const std::optional<QString> consecutivo = settleNewNumber(saver, *counter);
        if (!consecutivo)
            return false;
        issue::IssueForm form = checked;
        form.consecutivo = *consecutivo;
        form.numero = m_screen.controls().extractNumber->text().trimmed();
        const store::ExtractRecord record = issue::extractRecord(form, QDate::currentDate(), m_screen.handedExtract());
        document::ExtractDocument document(session.ruta, settings);
        document::QrResult qr;
        document::DatosExtracto page;
        if (!makeDocument(record, settings, document, qr, page))
            return false;
        saver.clearMarksWithNextWrite(m_placedDocuments);
        switch (saver.storeNew(record, *counter, *consecutivo, document.sha256(),
                               documentGate(document))) {
        case issue::ExtractSaver::Outcome::Saved:
            m_placedDocuments.clear();
            finish(page, qr, document);
            return true;
        case issue::ExtractSaver::Outcome::NumberTaken:
            continue; // stored by another program meanwhile: the next consecutive is free
        case issue::ExtractSaver::Outcome::Failed:
            refuse(failureOf(document, saver));
            return false;
        }
    }
    refuse(QStringLiteral("No se pudo obtener un número de extracto libre: otro equipo está guardando extractos "
                          "en la misma base de datos. Pulse GRABAR de nuevo."));
    return false;
}

bool ExtractSave::storeModification(const base::InstallationSettings &settings)
{
    ui::Session &session = m_screen.session();
    m_screen.cargazolb(); // keeps the stored extract's number
    issue::IssueForm form = readIssueForm(m_screen);
    form.numero = form.numero.trimmed();
    if (!issue::isSoundExtractNumber(form.numero)) {
        refuse(QStringLiteral("El extracto \"%1\" no tiene un número de 21 dígitos: su código QR y su documento no "
                              "pueden coincidir. Genere un extracto nuevo con sus datos. No se guardó nada.")
                   .arg(form.numero));
        return false;
    }
    const store::ExtractRecord record = issue::extractRecord(form, QDate::currentDate(), m_screen.handedExtract());
    document::ExtractDocument document(session.ruta, settings);
    document::QrResult qr;
    document::DatosExtracto page;
    if (!makeDocument(record, settings, document, qr, page))
        return false;
    issue::ExtractSaver saver(session.database);
    saver.clearMarksWithNextWrite(m_placedDocuments);
    if (saver.storeModification(form.numero, record, document.sha256(),
                                documentGate(document))
        != issue::ExtractSaver::Outcome::Saved) {
        refuse(failureOf(document, saver));
        return false;
    }
    m_placedDocuments.clear();
    finish(page, qr, document);
    return true;
}

void ExtractSave::finish(const document::DatosExtracto &page, const document::QrResult &qr, document::ExtractDocument &document)
{
    ui::Session &session = m_screen.session();
    const QString number = page.numextracto;
    // The copies of the code before wait for theirs, so the three files come from one save.
    if (m_codeCopies.valid())
        m_codeCopies.wait();
    m_codeCopies = writeCodeCopies(session.ruta, qr);
    const bool placed = document.place();
    if (placed)
        m_placedDocuments.append(number);
    // In the background: the save is complete whatever the site answers. A document not placed is
    // remade at the next start, and published then.
    if (placed && session.publication)
        session.publication->publish(number);

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(number);

    if (placed) {
        m_screen.controls().route->setPlainText(issue::routeForDisplay(document.routeAsDrawn()));
        session.prompter->message(&m_screen, QStringLiteral("REGISTRO GUARDADO"));
        // An office that keeps a printer of that name still gets its copy; the archive is ours.
        if (session.printers && session.printers->hasInstalledPdfPrinter())
            ui::DrawingRuns(session, &m_screen).imprimir2(page);
    } else {
        // The disk's write-through and the code's half of the check run beside the commit: a code found
        // wanting or a disk that fails then leaves the extract stored without its document, as a
        // refused rename does.
        const QString advice = document.foundDefective()
            ? QStringLiteral("El programa hará el documento de nuevo al volver a iniciarse, o ejecute "
                             "\"zolb --verificar --reparar\".")
            : QStringLiteral("Libere espacio o revise la carpeta; el programa hará el documento al volver a "
                             "iniciarse, o ejecute \"zolb --verificar --reparar\".");
        session.prompter->message(
            &m_screen,
            QStringLiteral("El extracto %1 quedó guardado, pero su documento PDF no se pudo escribir en %2:\n%3\n%4")
                .arg(number, QDir::toNativeSeparators(document.path()), document.message(), advice),
            ui::MessageIcon::Critical);
    }
    // The screen as freshly opened, on the next consecutive and a new number; reset in place, which
    // is much quicker than building it again. Brought to the front maximised, as an opened screen is.
    m_screen.reset();
    if (session.screens && session.screens->findScreen(ui::ScreenId::Expedicion) == &m_screen)
        session.screens->showScreen(ui::ScreenId::Expedicion);
}

} // namespace zolb::screens
