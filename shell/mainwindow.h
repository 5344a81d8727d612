#pragma once

#include "shell/windowpictures.h"
#include "ui/screenhost.h"
#include "ui/session.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>

class QMdiArea;
class QDate;
class QLabel;
class QMdiSubWindow;
class QToolBar;

namespace zolb::document { class DocumentWarmUp; }

namespace zolb::shell {

// "GENERACION DEL ZOLB": the frame whose toolbar opens each screen as a maximised child window.
class MainWindow : public QMainWindow, public ui::ScreenHost
{
    Q_OBJECT

public:
    using ScreenFactory = std::function<QWidget *(ui::Session &)>;

    explicit MainWindow(ui::Session &session, QWidget *parent = nullptr);
    // With its pictures already being read, from the start of the program.
    MainWindow(ui::Session &session, WindowPictures pictures, QWidget *parent = nullptr);
    ~MainWindow() override;
    // The program folder's pictures it shows: the workspace's background and the toolbar's icons.
    static QStringList pictureFiles();

    void registerScreen(ui::ScreenId id, ScreenFactory factory);
    // Without a database only the screens that need none can be opened.
    void setDatabaseAvailable(bool available);
    // The status line's count of documents not yet on the verification site; its link opens their list.
    void setPublicationsWaiting(int count);
    QLabel *publicationState() const { return m_publicationState; }
    // The status line's count of papers lapsed or lapsing within the days of [vencimientos]; its link opens
    // "VENCIMIENTOS". A problem of the settings is shown beside it.
    void setPapersLapsing(int count, int days, const QString &problem = QString());
    QLabel *lapsingState() const { return m_lapsingState; }
    // Counts the papers of the store lapsed or lapsing within the days of zolb.ini and shows the count when
    // there is any (or the settings have a problem); nothing is asked of the operator.
    void countPapersLapsing(const QDate &today);

    // Once the window has been painted and the start's own events are done, readies what the first save
    // of the run would load (document::DocumentWarmUp); closing the window stops it.
    void warmUpForSavesWhenIdle();
    // nullptr until it has begun.
    const document::DocumentWarmUp *saveWarmUp() const { return m_warmUp.get(); }

    // The toolbar dispatches on the position alone; separators do nothing.
    void pressToolbarPosition(int position);
    QAction *toolbarAction(int position) const { return m_positionActions.value(position); }
    QToolBar *toolBar() const { return m_toolBar; }
    QMdiArea *mdiArea() const { return m_mdiArea; }

    QWidget *findScreen(ui::ScreenId id) const override;
    QWidget *showScreen(ui::ScreenId id) override;
    void closeScreen(ui::ScreenId id) override;
    bool viewExtract(ui::ScreenId from, const store::ExtractRecord &extract) override;
    bool editExtract(ui::ScreenId from, const store::ExtractRecord &extract, ui::ExtractHanding handing) override;
    bool createReference(ui::ScreenId from, const ui::ReferenceRequest &request, ui::IssueHandBack &receiver) override;
    bool showReference(ui::ScreenId from, ui::ReferenceKind kind, const QString &key) override;

    // The open screen, or a new one created (its load runs) but not yet shown; nullptr if none is known.
    QWidget *openScreen(ui::ScreenId id);
    // Shows id for the screen requester, which asked for it: when id closes from the front, requester comes
    // back to the front, whatever else is open.
    QWidget *showScreenFor(ui::ScreenId id, ui::ScreenId requester);
    // Brings id to the front in place of leaving, which then closes: no other screen passes through the
    // front between the two.
    QWidget *replaceScreen(ui::ScreenId leaving, ui::ScreenId id);

    static constexpr int kToolbarPositions = 33;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resizeToDesign();
    void createWorkspace();
    void createToolBar();
    void showPictures(WindowPictures &pictures);
    int twips(int value) const;
    void bringToFront(QMdiSubWindow *window);
    // A screen has closed, its window not yet: the screen it was shown for comes to the front in its place.
    void screenClosed(ui::ScreenId id, QMdiSubWindow *window);
    // The screen id, opened if needed, by the face it answers a request with; nullptr when it has none.
    template<typename Face>
    Face *serving(ui::ScreenId id);

    ui::Session &m_session;
    QMdiArea *m_mdiArea = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_publicationState = nullptr;
    QLabel *m_lapsingState = nullptr;
    QMap<int, QAction *> m_positionActions;
    QHash<ui::ScreenId, ScreenFactory> m_factories;
    QHash<ui::ScreenId, QPointer<QMdiSubWindow>> m_openScreens;
    QHash<ui::ScreenId, ui::ScreenId> m_requesters; // of the open screens shown for another
    bool m_closingAll = false;
    bool m_warmUpWanted = false;
    std::unique_ptr<document::DocumentWarmUp> m_warmUp;
};

} // namespace zolb::shell
