/*
 * Turns a press of the issue screen's GRABAR button into a stored extract. run() reads the
 * controls into an IssueForm through readIssueForm and refuses when hasRequiredData rejects it. It
 * then takes storeModification when the session's modo is 1, or storeNew otherwise. Both paths
 * make the QR code for the extract number, build the record and hand it to an ExtractSaver. Once
 * the saver reports Saved, finish() copies the number to the clipboard, draws the page, confirms
 * and reopens the screen. Each refusal goes through refuse(), which shows a critical message.
 */
#include "issue/extractsave.h"

#include "app/maskeddateedit.h"
#include "app/prompter.h"
#include "app/screenhost.h"
#include "app/session.h"
#include "issue/driversgrid.h"
#include "issue/expedicion.h"
#include "issue/extractsaver.h"
#include "issue/numbering.h"
#include "issue/pagevalues.h"
#include "output/drawingruns.h"
#include "output/qrstep.h"
#include "store/datasource.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zolb::issue {

namespace {

// Another program may store extracts on the same file; a save that lost its number tries again this often.
constexpr int kNumberAttempts = 3;

} // namespace

IssueForm readIssueForm(const Expedicion &screen)
{
    const ExpedicionControls &c = screen.controls();
    IssueForm f;
    f.consecutivo = c.text1[0]->text();
    f.numero = c.label2->text();
    f.objeto = c.text1[1]->text();
    f.tipoServicio = c.combo1->currentText();
    // The route box's line breaks become CR LF for storage; finish() turns a route back with
    // routeForDisplay before showing it.
    f.destino = routeForStorage(c.route->toPlainText());
    f.fechaInicial = c.dtfecha1->date();
    f.fechaFinal = c.dtfecha2->date();
    // With no button checked, QButtonGroup::checkedId() gives -1, so an unchosen convenio reads as
    // 3.
    f.convenio = c.association->checkedId() >= 0 ? c.association->checkedId() : 3;
    f.convenioCon = c.text1[3]->text();
    f.nit = c.text2[0]->text();
    f.razon = c.text2[1]->text();
    f.contrato = c.text2[2]->text();
    f.nomResp = c.text2[3]->text();
    f.cedResp = c.text2[4]->text();
    f.dirResp = c.text2[5]->text();
    f.telResp = c.text2[6]->text();
    f.placa = c.text3[0]->text();
    f.modelo = c.text3[1]->text();
    f.marca = c.text3[2]->text();
    f.numInt = c.text3[3]->text();
    f.numTop = c.text3[4]->text();
    f.clase = c.text3[5]->text();
    f.vigenciaLicencia = c.maskEdBox1->maskedText();
    // Each grid row becomes one driver group, in the grid's order.
    for (const DriverRow &row : c.grid1->drivers())
        f.conductores.append({ row.cedula, row.nombre, row.licencia, row.vigencia });
    return f;
}

ExtractSave::ExtractSave(Expedicion &screen)
    : QObject(&screen)
    , m_screen(screen)
{
    // The screen is this object's QObject parent, so it is destroyed with the screen and runs on
    // every GRABAR press until then.
    connect(&screen, &Expedicion::grabarPressed, this, &ExtractSave::run);
}

void ExtractSave::refuse(const QString &message)
{
    m_screen.session().prompter->message(&m_screen, message, MessageIcon::Critical);
}

bool ExtractSave::run()
{
    Session &session = m_screen.session();
    session.bandera = 0;
    const IssueForm form = readIssueForm(m_screen);
    if (!hasRequiredData(form)) {
        // bandera stays 1 only while the missing-data message is up and is back to 0 before
        // returning.
        session.bandera = 1;
        session.prompter->message(&m_screen, QStringLiteral("FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB"),
                                  MessageIcon::Critical);
        session.bandera = 0;
        return false;
    }
    // Whichever path is taken, finish() sets modo back to 0 after a successful save.
    return session.modo == 1 ? storeModification() : storeNew(form);
}

bool ExtractSave::settleNewNumber(const QString &counter, QString *consecutivo)
{
    const std::optional<qint64> value = counterValue(counter);
    // A counter that does not read as a number stops the save before anything is written.
    if (!value) {
        refuse(QStringLiteral("El consecutivo guardado de los extractos no es un número: no se guardó el extracto."));
        return false;
    }
    // The consecutive follows the stored counter, which another program may have moved since the screen opened.
    *consecutivo = consecutiveAfter(*value);
    m_screen.controls().text1[0]->setText(*consecutivo);
    m_screen.cargazolb();
    // After cargazolb() the number is read from label2; an empty label is taken as no number, and
    // the save stops.
    return !m_screen.controls().label2->text().trimmed().isEmpty();
}

bool ExtractSave::storeNew(const IssueForm &checked)
{
    Session &session = m_screen.session();
    ExtractSaver saver(session.database);
    // Each attempt rereads the counter, so a number lost to another program in one attempt is
    // replaced by the next consecutive in the following one. After kNumberAttempts (3) lost races
    // the save gives up.
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        const std::optional<QString> counter = saver.readCounter();
        if (!counter) {
            refuse(QStringLiteral("No se pudo leer el consecutivo de los extractos: no se guardó el extracto."));
            return false;
        }
        QString consecutivo;
        if (!settleNewNumber(*counter, &consecutivo))
            return false;
        // A fresh copy per attempt, so an earlier attempt's consecutive and number never carry
        // over.
        IssueForm form = checked;
        form.consecutivo = consecutivo;
        form.numero = m_screen.controls().label2->text().trimmed();
        // A number found stored before any write is refused at once, not retried; retries happen
        // only when the saver itself reports NumberTaken.
        if (saver.isNumberTaken(form.numero)) {
            refuse(QStringLiteral("El extracto número %1 ya está guardado: revise el consecutivo y los datos "
                                  "de la empresa. No se guardó el extracto.")
                       .arg(form.numero));
            return false;
        }
        // The QR code is made before the write, so a failure here leaves nothing stored.
        if (!output::makeQrCode(session, &m_screen, form.numero, output::QrHost::Save))
            return false;
        const store::ExtractRecord record = extractRecord(form, QDate::currentDate());
        switch (saver.storeNew(record, *counter, consecutivo)) {
        case ExtractSaver::Outcome::Saved:
            finish(record);
            return true;
        case ExtractSaver::Outcome::NumberTaken:
            continue; // stored by another program meanwhile: the next consecutive is free
        case ExtractSaver::Outcome::Failed:
            refuse(saver.message());
            return false;
        }
    }
    refuse(QStringLiteral("No se pudo obtener un número de extracto libre: otro equipo está guardando extractos "
                          "en la misma base de datos. Intente de nuevo."));
    return false;
}

bool ExtractSave::storeModification()
{
    Session &session = m_screen.session();
    m_screen.cargazolb(); // keeps the stored extract's number
    // The form is read again after cargazolb(), so the record carries what cargazolb() left in the
    // controls, not the form run() checked.
    IssueForm form = readIssueForm(m_screen);
    form.numero = form.numero.trimmed();
    if (!output::makeQrCode(session, &m_screen, form.numero, output::QrHost::Save))
        return false;
    const store::ExtractRecord record = extractRecord(form, QDate::currentDate());
    ExtractSaver saver(session.database);
    // Any outcome other than Saved is refused with the saver's own message.
    if (saver.storeModification(form.numero, record) != ExtractSaver::Outcome::Saved) {
        refuse(saver.message());
        return false;
    }
    finish(record);
    return true;
}

void ExtractSave::finish(const store::ExtractRecord &stored)
{
    Session &session = m_screen.session();
    session.modo = 0;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(stored.nzolb);

    // The data source at index 5 supplies the company's razon and nit for the page.
    store::DataSource *empresa = m_screen.data(5);
    const Company company { empresa->text(QStringLiteral("razon")), empresa->text(QStringLiteral("nit")) };
    QString brokenRoute;
    output::DrawingRuns runs(session, &m_screen);
    // Only when imprimir2 reports true is the route it hands back in brokenRoute put into the
    // route box, in display form.
    if (runs.imprimir2(pageValues(stored, company, m_screen.controls().text2[2]->text()), &brokenRoute))
        m_screen.controls().route->setPlainText(routeForDisplay(brokenRoute));

    session.prompter->message(&m_screen, QStringLiteral("REGISTRO GUARDADO"));
    // A fresh screen computes the next consecutive and a new number.
    if (session.screens) {
        session.screens->closeScreen(ScreenId::Expedicion);
        session.screens->showScreen(ScreenId::Expedicion);
    }
}

} // namespace zolb::issue
