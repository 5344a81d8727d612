#include "screens/issue/saveblock.h"

#include "delivery/printers.h"
#include "screens/issue/driversgrid.h"
#include "screens/issue/expedicion.h"
#include "ui/drawingruns.h"
#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/session.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace zolb::screens {

issue::IssueForm readIssueForm(const Expedicion &screen)
{
    const ExpedicionControls &c = screen.controls();
    issue::IssueForm f;
    for (const ColumnBox &box : columnBoxes())
        f.values.*box.column = (c.*box.box)->text();
    f.values.destino_ct = issue::routeForStorage(c.route->toPlainText());
    f.values.fecha_inicial = c.startDate->date();
    f.values.fecha_final = c.endDate->date();
    f.values.convenio = c.associationGroup->checkedId() >= 0 ? c.associationGroup->checkedId() : 3;
    f.objeto = c.objectText->text();
    f.tipoServicio = c.serviceKind->currentText();
    for (const DriverRow &row : c.driversGrid->drivers())
        f.conductores.append({ row.cedula, row.nombre, row.licencia, row.vigencia });
    f.consecutivo = c.consecutive->text();
    f.contrato = c.partyContract->text();
    f.contractYear = c.contractYear->text();
    return f;
}

SaveBlock::SaveBlock(Expedicion &screen)
    : QObject(&screen)
    , m_screen(screen)
    , m_session(screen.session())
    , m_wait(&screen)
    , m_issuer(m_session.database, m_session.ruta, *m_session.signers, *this)
{
    connect(&screen, &Expedicion::grabarPressed, this, &SaveBlock::run);
}

std::optional<QString> SaveBlock::certificatePassword(const QString &certificateFile)
{
    return m_session.prompter->secret(
        &m_screen, QStringLiteral("Clave del certificado de firma %1:").arg(QDir::toNativeSeparators(certificateFile)),
        QStringLiteral("FIRMA ELECTRONICA"));
}

bool SaveBlock::confirm(const QString &question)
{
    return m_session.prompter->question(&m_screen, question, ui::MessageIcon::Warning);
}

void SaveBlock::codeMade()
{
    m_session.prompter->message(&m_screen, QStringLiteral("Generado"));
}

bool SaveBlock::run()
{
    // The event loop runs while an outside QR program works: a second press must not start a second save.
    if (m_running)
        return false;
    const QScopedValueRollback running(m_running, true);
    m_issuer.setPublication(m_session.publication);
    const issue::IssueResult result =
        m_issuer.issue(readIssueForm(m_screen), m_screen.handedExtract(), m_screen.modifiedNumber());
    if (result.outcome == issue::IssueResult::Outcome::Refused) {
        // Empty when the operator declined a question: nothing more to say.
        if (!result.message.isEmpty())
            m_session.prompter->message(&m_screen, result.message, ui::MessageIcon::Critical);
        if (QWidget *box = result.box.isEmpty() ? nullptr : m_screen.findChild<QWidget *>(result.box))
            box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    showStored(result);
    return true;
}

void SaveBlock::showStored(const issue::IssueResult &result)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(result.number);
    if (result.outcome == issue::IssueResult::Outcome::Saved) {
        m_screen.controls().route->setPlainText(issue::routeForDisplay(result.routeAsDrawn));
        m_session.prompter->message(&m_screen, QStringLiteral("REGISTRO GUARDADO"));
        // Saved with its document in the database, but this computer's copy is still to be written.
        if (!result.message.isEmpty())
            m_session.prompter->message(&m_screen, result.message, ui::MessageIcon::Warning);
        // An office that keeps a printer of that name still gets its copy; the archive is ours.
        if (m_session.printers && m_session.printers->hasInstalledPdfPrinter())
            ui::DrawingRuns(m_session, &m_screen).printIssuePage(result.page);
    } else {
        m_session.prompter->message(&m_screen, result.message, ui::MessageIcon::Critical);
    }
    // The screen as freshly opened, on the next consecutive and a new number; reset in place, which
    // is much quicker than building it again. Brought to the front maximised, as an opened screen is.
    m_screen.reset();
    if (m_session.screens && m_session.screens->findScreen(ui::ScreenId::Expedicion) == &m_screen)
        m_session.screens->showScreen(ui::ScreenId::Expedicion);
}

} // namespace zolb::screens
