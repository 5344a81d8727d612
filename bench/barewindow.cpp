// The bare Qt Widgets window the program's start is measured against: an application, a main window with
// a menu bar, of the size the program's main window opens at, and nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZOLB"));
    window.menuBar()->addMenu(QStringLiteral("&Archivo"));
    window.resize(1189, 800);
    window.show();
    return application.exec();
}
