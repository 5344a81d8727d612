#pragma once

#include "app/screenhost.h"
#include "app/windowpictures.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>

class QMdiArea;
class QLabel;
class QMdiSubWindow;
class QToolBar;

namespace zolb {

struct Session;

// "GENERACION DEL ZOLB": the frame whose toolbar opens each screen as a maximised child window.
class MainWindow : public QMainWindow, public ScreenHost
{
    Q_OBJECT

public:
    using ScreenFactory = std::function<QWidget *(Session &)>;

    explicit MainWindow(Session &session, QWidget *parent = nullptr);
    // With its pictures already being read, from the start of the program.
    MainWindow(Session &session, WindowPictures pictures, QWidget *parent = nullptr);
    // The program folder's pictures it shows: the workspace's background and the toolbar's icons.
    static QStringList pictureFiles();

    void registerScreen(ScreenId id, ScreenFactory factory);
    // Without a database only the screens that need none can be opened.
    void setDatabaseAvailable(bool available);
    // The status line's count of documents not yet on the verification site; its link opens their list.
    void setPublicationsWaiting(int count);
    QLabel *publicationState() const { return m_publicationState; }

    // The toolbar dispatches on the position alone; separators do nothing.
    void pressToolbarPosition(int position);
    QAction *toolbarAction(int position) const { return m_positionActions.value(position); }
    QToolBar *toolBar() const { return m_toolBar; }
    QMdiArea *mdiArea() const { return m_mdiArea; }

    QWidget *findScreen(ScreenId id) const override;
    QWidget *openScreen(ScreenId id) override;
    QWidget *showScreen(ScreenId id) override;
    QWidget *showScreenFor(ScreenId id, ScreenId requester) override;
    QWidget *replaceScreen(ScreenId leaving, ScreenId id) override;
    void closeScreen(ScreenId id) override;

    static constexpr int kToolbarPositions = 33;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void resizeToDesign();
    void createWorkspace();
    void createToolBar();
    void showPictures(WindowPictures &pictures);
    int twips(int value) const;
    void bringToFront(QMdiSubWindow *window);
    // A screen has closed, its window not yet: the screen it was shown for comes to the front in its place.
    void screenClosed(ScreenId id, QMdiSubWindow *window);

    Session &m_session;
    QMdiArea *m_mdiArea = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_publicationState = nullptr;
    QMap<int, QAction *> m_positionActions;
    QHash<ScreenId, ScreenFactory> m_factories;
    QHash<ScreenId, QPointer<QMdiSubWindow>> m_openScreens;
    QHash<ScreenId, ScreenId> m_requesters; // of the open screens shown for another
    bool m_closingAll = false;
};

} // namespace zolb
