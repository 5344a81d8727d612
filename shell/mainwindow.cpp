/*
 * The main window: a thin strip above a workspace of child windows, and a toolbar of numbered
 * positions whose buttons open screens by id through factories registered from outside. Each
 * screen lives in at most one child window, kept by id in m_openScreens and dropped when that
 * window closes, so asking again builds it afresh. Requests between screens open the serving
 * screen and cast it to the interface it must offer. Extracts replace the asking screen;
 * references remember it as requester, brought back when the served screen closes. Status-line
 * links count documents to publish and papers lapsing, and a document warm-up starts after the
 * first paint.
 */
#include "shell/mainwindow.h"

#include "base/installationsettings.h"
#include "document/documentwarmup.h"
#include "reference/paperwatch.h"
#include "ui/session.h"
#include "ui/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace zolb::shell {

namespace {

// Positions run from 1 to kToolbarPositions; createToolBar turns each position without a button
// into a separator.
struct ToolbarButton {
    int position;
    const char *icon;
    const char *tooltip;
    std::optional<ui::ScreenId> screen; // none: "SALIR"
};

// The gaps between positions become separators. The icon paths are also the names pictureFiles
// asks WindowPictures for.
const ToolbarButton kButtons[] = {
    { 2, "fuentes/expedir.ico", "CREACION ZOLB", ui::ScreenId::Expedicion },
    { 4, "fuentes/cliente.ico", "CONTRATANTE", ui::ScreenId::Contratante },
    { 6, "fuentes/conductor.ico", "CONDUCTORES", ui::ScreenId::Conductores },
    { 8, "fuentes/vehiculo.ico", "VEHICULOS", ui::ScreenId::Vehiculos },
    { 10, "fuentes/empresa.ico", "EMPRESA", ui::ScreenId::Empresa },
    { 12, "fuentes/vencimientos.ico", "VENCIMIENTOS", ui::ScreenId::Vencimientos },
    { 14, "fuentes/libro.ico", "LIBRO DE EXTRACTOS", ui::ScreenId::Libro },
    { 29, "fuentes/reverso.ico", "IMPRIMIR REVERSO", ui::ScreenId::Reverso },
    { 31, "fuentes/consulta.ico", "CONSULTAS", ui::ScreenId::Consulta },
    { 33, "fuentes/salir.ico", "SALIR", std::nullopt },
};

// A child window that tells when its screen has closed and when it has really closed itself, before
// its deferred deletion.
class ScreenWindow : public QMdiSubWindow
{
public:
    // The screen has closed and is being hidden; the workspace has not yet brought up another window.
    std::function<void()> onScreenClosed;
    // Runs only when the close was accepted, after the base class has handled it.
    std::function<void()> onClosed;

protected:
    // m_closing marks the span in which the base close hides the screen, so eventFilter can tell
    // that Hide from any other.
    void closeEvent(QCloseEvent *event) override
    {
        m_closing = true;
        QMdiSubWindow::closeEvent(event);
        m_closing = false;
        // A screen that refuses the close stays open and stays registered.
        if (event->isAccepted() && onClosed)
            onClosed();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Hides at any other time do not count as the screen closing.
        if (m_closing && watched == widget() && event->type() == QEvent::Hide && onScreenClosed)
            onScreenClosed();
        // Every event is passed on, so the base class still sees the screen's events.
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
    bool m_closing = false;
};

// Only Reverso works without the database. setDatabaseAvailable leaves its button enabled, and
// also SALIR, which has no screen.
bool needsDatabase(ui::ScreenId id)
{
    return id != ui::ScreenId::Reverso;
}

// The screens that answer the requests.
constexpr ui::ScreenId kExtractViewer = ui::ScreenId::Impresion;
// Expedicion is both a toolbar screen and the editor that editExtract loads.
constexpr ui::ScreenId kExtractEditor = ui::ScreenId::Expedicion;

// Party, like any value the switch does not list, falls through to Contratante.
ui::ScreenId referenceMaker(ui::ReferenceKind kind)
{
    switch (kind) {
    case ui::ReferenceKind::Vehicle:
        return ui::ScreenId::Vehiculos;
    case ui::ReferenceKind::Driver:
        return ui::ScreenId::Conductores;
    case ui::ReferenceKind::Party:
        break;
    }
    return ui::ScreenId::Contratante;
}

} // namespace

// The background comes first, then each button's icon in kButtons order. main reads this list
// before the window exists; the one-argument constructor reads it itself.
QStringList MainWindow::pictureFiles()
{
    QStringList files { QStringLiteral("fondo1.jpg") };
    for (const ToolbarButton &button : kButtons)
        files.append(QLatin1String(button.icon));
    return files;
}

MainWindow::MainWindow(ui::Session &session, QWidget *parent)
    : MainWindow(session, WindowPictures::readFrom(session.ruta, pictureFiles()), parent)
{
}

MainWindow::MainWindow(ui::Session &session, WindowPictures pictures, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("principal"));
    setWindowTitle(QStringLiteral("GENERACION DEL ZOLB"));
    resizeToDesign();
    createWorkspace();
    // The toolbar must exist before showPictures, which looks up each button's action by position
    // to set its icon.
    createToolBar();
    showPictures(pictures);
}

MainWindow::~MainWindow() = default;

void MainWindow::warmUpForSavesWhenIdle()
{
    // Asked for at most once: an existing warm-up or one already awaiting a paint returns here.
    if (m_warmUp || m_warmUpWanted)
        return;
    m_warmUpWanted = true;
    // The workspace is the last thing the first paint draws.
    m_mdiArea->viewport()->installEventFilter(this);
    // A viewport already on screen may get no further paint by itself, so one is requested. A
    // hidden one will be painted when shown.
    if (m_mdiArea->viewport()->isVisible() && !m_mdiArea->viewport()->visibleRegion().isEmpty())
        m_mdiArea->viewport()->update();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_warmUpWanted && watched == m_mdiArea->viewport() && event->type() == QEvent::Paint) {
        // The first paint after the request is enough. The filter is removed so later paints pass
        // untouched.
        m_warmUpWanted = false;
        m_mdiArea->viewport()->removeEventFilter(this);
        // After the paint, when the events the start queued have run: the warm-up never delays the window.
        QTimer::singleShot(0, this, [this] {
            // A window closed or hidden by then gets no warm-up.
            if (m_closingAll || !isVisible())
                return;
            m_warmUp = std::make_unique<document::DocumentWarmUp>(m_session.ruta);
            m_warmUp->start();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showPictures(WindowPictures &pictures)
{
    // A missing or unreadable background leaves the workspace colour.
    if (const QList<QImage> background = pictures.images(QStringLiteral("fondo1.jpg")); !background.isEmpty())
        m_mdiArea->setBackground(QPixmap::fromImage(background.first()));
    // A missing or unreadable icon file gives a button without a picture.
    for (const ToolbarButton &button : kButtons) {
        QIcon icon;
        // One pixmap per image in the file, so an .ico holding several sizes gives an icon that
        // picks among them.
        for (const QImage &image : pictures.images(QLatin1String(button.icon)))
            icon.addPixmap(QPixmap::fromImage(image));
        m_positionActions.value(button.position)->setIcon(icon);
    }
}

int MainWindow::twips(int value) const
{
    // Design sizes are in twips, converted for this window's screen: the window is 17835 by 12000
    // twips.
    return ui::twipsToPixels(value, this);
}

void MainWindow::resizeToDesign()
{
    resize(twips(17835), twips(12000));
}

void MainWindow::createWorkspace()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *strip = new QFrame(central);
    strip->setObjectName(QStringLiteral("Picture1"));
    // At least one pixel high, even where 15 twips round to nothing.
    strip->setFixedHeight(std::max(1, twips(15)));
    layout->addWidget(strip);

    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MDIForm"));
    // The dark palette brush stays when showPictures finds no background.
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    layout->addWidget(m_mdiArea);
    setCentralWidget(central);
}

void MainWindow::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolBar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int buttonSize = twips(785);
    // Icons fill three quarters of each square button.
    m_toolBar->setIconSize(QSize(buttonSize * 3 / 4, buttonSize * 3 / 4));

    for (int position = 1; position <= kToolbarPositions; ++position) {
        const auto *button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                          [position](const ToolbarButton &b) { return b.position == position; });
        if (button == std::end(kButtons)) {
            m_toolBar->addSeparator();
            continue;
        }
        auto *action = m_toolBar->addAction(QString()); // its icon comes with the pictures
        // The name carries the position: VENCIMIENTOS becomes "Toolbar1(12)".
        action->setObjectName(QStringLiteral("Toolbar1(%1)").arg(position));
        action->setToolTip(QLatin1String(button->tooltip));
        action->setIconText(QLatin1String(button->tooltip));
        if (QWidget *widget = m_toolBar->widgetForAction(action))
            widget->setFixedSize(buttonSize, buttonSize);
        // The click goes by position, so pressToolbarPosition finds the button again in kButtons.
        connect(action, &QAction::triggered, this, [this, position] { pressToolbarPosition(position); });
        m_positionActions.insert(position, action);
    }
}

void MainWindow::registerScreen(ui::ScreenId id, ScreenFactory factory)
{
    // Registering the same id again replaces the earlier factory.
    m_factories.insert(id, std::move(factory));
}

void MainWindow::setDatabaseAvailable(bool available)
{
    for (const ToolbarButton &button : kButtons) {
        if (button.screen && needsDatabase(*button.screen))
            m_positionActions.value(button.position)->setEnabled(available);
    }
}

void MainWindow::setPublicationsWaiting(int count)
{
    // The label is made on the first call and kept at the right of the status bar; later calls
    // only change its text and tooltip.
    if (!m_publicationState) {
        m_publicationState = new QLabel(this);
        m_publicationState->setObjectName(QStringLiteral("publicacion"));
        m_publicationState->setTextFormat(Qt::RichText);
        // Any click on the link opens Publicacion; the href itself is not read.
        connect(m_publicationState, &QLabel::linkActivated, this, [this] { showScreen(ui::ScreenId::Publicacion); });
        statusBar()->addPermanentWidget(m_publicationState);
    }
    m_publicationState->setText(QStringLiteral("<a href=\"publicacion\">Documentos por publicar: %1</a>").arg(count));
    m_publicationState->setToolTip(count ? QStringLiteral("Clic para ver los documentos que aún no están en el sitio "
                                                          "de verificación y reintentar")
                                         : QStringLiteral("Todos los documentos están en el sitio de verificación"));
}

void MainWindow::setPapersLapsing(int count, int days, const QString &problem)
{
    if (!m_lapsingState) {
        m_lapsingState = new QLabel(this);
        m_lapsingState->setObjectName(QStringLiteral("vencimientos"));
        m_lapsingState->setTextFormat(Qt::RichText);
        connect(m_lapsingState, &QLabel::linkActivated, this, [this] { showScreen(ui::ScreenId::Vencimientos); });
        statusBar()->addPermanentWidget(m_lapsingState);
    }
    QString text = QStringLiteral("<a href=\"vencimientos\">Documentos vencidos o por vencer en %1 días: %2</a>")
                       .arg(days)
                       .arg(count);
    // A problem with the days setting adds a red note, and its text becomes the tooltip.
    if (!problem.isEmpty())
        text += QStringLiteral(" <span style=\"color:#b00000\">(revise zolb.ini, [vencimientos])</span>");
    m_lapsingState->setText(text);
    m_lapsingState->setToolTip(problem.isEmpty() ? QStringLiteral("Clic para ver la lista de vencimientos") : problem);
}

void MainWindow::countPapersLapsing(const QDate &today)
{
    const base::WatchSettings watch = base::WatchSettings::load(m_session.ruta);
    const reference::WatchResult lapsing = reference::readLapsingPapers(m_session.database, today, watch.days);
    // The label appears only when the read succeeded with at least one paper, or the days setting
    // has a problem. With nothing lapsing or a failed read, no label is made, and an existing one
    // keeps its text.
    if ((lapsing.ok && !lapsing.papers.isEmpty()) || !watch.daysProblem.isEmpty())
        setPapersLapsing(int(lapsing.papers.size()), watch.days, watch.daysProblem);
}

void MainWindow::pressToolbarPosition(int position)
{
    const auto *button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                      [position](const ToolbarButton &b) { return b.position == position; });
    // A position with no button, or whose action is disabled, does nothing.
    if (button == std::end(kButtons) || !m_positionActions.value(position)->isEnabled())
        return;
    if (!button->screen) {
        // SALIR closes the whole window, which runs closeEvent.
        close();
        return;
    }
    showScreen(*button->screen);
}

QWidget *MainWindow::findScreen(ui::ScreenId id) const
{
    // The QPointer turns null once the child window is deleted, even if its entry is still in the
    // map.
    const QPointer<QMdiSubWindow> window = m_openScreens.value(id);
    return window ? window->widget() : nullptr;
}

QWidget *MainWindow::openScreen(ui::ScreenId id)
{
    if (QWidget *open = findScreen(id))
        return open;
    const auto factory = m_factories.constFind(id);
    if (factory == m_factories.constEnd())
        return nullptr; // not built into this program
    // A factory may return null; then nothing is added and the caller gets null.
    QWidget *screen = (*factory)(m_session);
    if (!screen)
        return nullptr;
    auto *window = new ScreenWindow;
    window->setWidget(screen);
    // Deleted on close together with its screen, which is why findScreen guards with QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->onScreenClosed = [this, id, window] { screenClosed(id, window); };
    // A closed screen is gone at once: asking for it again creates it afresh.
    window->onClosed = [this, id, window] {
        // Removes the entry only while it still points at this window, so a newer window for the
        // same id is kept.
        if (m_openScreens.value(id) == window) {
            m_openScreens.remove(id);
            m_requesters.remove(id);
        }
    };
    m_mdiArea->addSubWindow(window);
    // The title is copied once from the screen when the window is made.
    window->setWindowTitle(screen->windowTitle());
    m_openScreens.insert(id, window);
    return screen;
}

QWidget *MainWindow::showScreen(ui::ScreenId id)
{
    QWidget *screen = openScreen(id);
    if (!screen)
        return nullptr;
    bringToFront(m_openScreens.value(id));
    return screen;
}

QWidget *MainWindow::showScreenFor(ui::ScreenId id, ui::ScreenId requester)
{
    QWidget *screen = showScreen(id);
    // Recorded only when the screen opened, replacing any earlier requester for the same id.
    if (screen)
        m_requesters.insert(id, requester);
    return screen;
}

QWidget *MainWindow::replaceScreen(ui::ScreenId leaving, ui::ScreenId id)
{
    // Shown first: a window closing behind the front leaves the front as it is.
    QWidget *screen = showScreen(id);
    // Nothing is closed when the screen could not be shown, or when the screen replaces itself.
    if (screen && leaving != id)
        closeScreen(leaving);
    return screen;
}

template<typename Face>
Face *MainWindow::serving(ui::ScreenId id)
{
    // Opens or finds the screen without bringing it forward. Gives null when it is not built or
    // does not offer Face.
    return dynamic_cast<Face *>(openScreen(id));
}

bool MainWindow::viewExtract(ui::ScreenId from, const store::ExtractRecord &extract)
{
    auto *viewer = serving<ui::ExtractViewer>(kExtractViewer);
    if (!viewer)
        return false;
    // The extract is loaded before the screen comes forward, so it appears already showing it.
    viewer->showExtract(extract);
    replaceScreen(from, kExtractViewer);
    return true;
}

bool MainWindow::editExtract(ui::ScreenId from, const store::ExtractRecord &extract, ui::ExtractHanding handing)
{
    auto *editor = serving<ui::ExtractEditor>(kExtractEditor);
    if (!editor)
        return false;
    editor->takeExtract(extract, handing);
    replaceScreen(from, kExtractEditor);
    return true;
}

bool MainWindow::createReference(ui::ScreenId from, const ui::ReferenceRequest &request, ui::IssueHandBack &receiver)
{
    const ui::ScreenId id = referenceMaker(request.kind);
    auto *maker = serving<ui::ReferenceMaker>(id);
    if (!maker)
        return false;
    maker->serveRequest(request, receiver);
    showScreenFor(id, from);
    return true;
}

bool MainWindow::showReference(ui::ScreenId from, ui::ReferenceKind kind, const QString &key)
{
    const ui::ScreenId id = referenceMaker(kind);
    auto *shower = serving<ui::RecordShower>(id);
    if (!shower)
        return false;
    // The result only reports whether the record was found; the screen comes forward either way.
    const bool shown = shower->showRecord(key);
    showScreenFor(id, from);
    return shown;
}

void MainWindow::bringToFront(QMdiSubWindow *window)
{
    // Every screen comes forward maximised.
    window->showMaximized();
    m_mdiArea->setActiveSubWindow(window);
    window->raise();
}

void MainWindow::screenClosed(ui::ScreenId id, QMdiSubWindow *window)
{
    // Before the workspace, losing its front window, brings up another by its own order (creation).
    if (m_closingAll || m_openScreens.value(id) != window || m_mdiArea->currentSubWindow() != window)
        return;
    // A screen opened from the toolbar has no requester, so the workspace picks the next window by
    // its own order.
    const auto requester = m_requesters.constFind(id);
    if (requester == m_requesters.constEnd())
        return;
    // The requester may itself have closed meanwhile; its entry then gives null and nothing is
    // raised.
    if (QMdiSubWindow *back = m_openScreens.value(*requester))
        bringToFront(back);
}

void MainWindow::closeScreen(ui::ScreenId id)
{
    // Goes through the child's closeEvent, so onScreenClosed and onClosed run as for a close by
    // the operator.
    if (QMdiSubWindow *window = m_openScreens.value(id))
        window->close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Every screen closes without a question and without saving.
    m_closingAll = true;
    // While m_closingAll is set, screenClosed does not raise requesters one after another during
    // the mass close.
    m_mdiArea->closeAllSubWindows();
    m_closingAll = false;
    event->accept();
    // A warm-up still awaiting its paint is cancelled; one already running is stopped.
    m_warmUpWanted = false;
    if (m_warmUp)
        m_warmUp->stop();
}

} // namespace zolb::shell
