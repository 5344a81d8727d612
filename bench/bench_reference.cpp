#include "app/mainwindow.h"
#include "app/prompter.h"
#include "app/session.h"
#include "bench/harness.h"
#include "bench/synthetic.h"
#include "reference/autocompletecombobox.h"
#include "reference/conductores.h"
#include "reference/fbuscar.h"
#include "store/datasource.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace zolb::bench {

namespace {

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

// Accepts the next lookup dialog with the given name, as the operator would.
void acceptNextLookup(const QString &name)
{
    QTimer::singleShot(0, [name] {
        auto *dialog = qobject_cast<Fbuscar *>(QApplication::activeModalWidget());
        if (!dialog)
            return acceptNextLookup(name);
        dialog->combo()->setEditText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("Command1(0)"))->click();
    });
}

Register referenceSection("reference", [] {
    SilentPrompter prompter;
    Session session = syntheticSession(prompter);
    MainWindow window(session);
    session.screens = &window;
    window.registerScreen(ScreenId::Conductores, [](Session &s) { return new Conductores(s); });
    window.show();
    QApplication::processEvents();

    report(QStringLiteral("drivers screen opened and painted (100,000 drivers)"), timeMs(9, [&] {
        window.closeScreen(ScreenId::Conductores);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.showScreen(ScreenId::Conductores);
        QApplication::processEvents();
    }), QStringLiteral("ms"), 300);
    auto *screen = qobject_cast<Conductores *>(window.findScreen(ScreenId::Conductores));

    report(QStringLiteral("lookup dialog filled with 100,000 names"), timeMs(9, [&] {
        Fbuscar dialog(session.database, QStringLiteral("conductores"), QStringLiteral("nombre"),
                       QStringLiteral("BUSQUEDA DE CONDUCTORES"), screen);
    }), QStringLiteral("ms"), 300);

    {
        Fbuscar dialog(session.database, QStringLiteral("conductores"), QStringLiteral("nombre"),
                       QStringLiteral("BUSQUEDA DE CONDUCTORES"), screen);
        dialog.show();
        QApplication::processEvents();
        int i = 0;
        // A letter that completes to a name late in the list, then Backspace: the list is scanned each time.
        report(QStringLiteral("completion of one typed letter (100,000 names)"), timeMs(21, [&] {
            const QString name = syntheticName(99000 + (i++ % 16));
            dialog.combo()->setEditText(name.left(name.size() - 1));
            AutoCompleteComboBox(dialog.combo(), name.back().unicode());
        }), QStringLiteral("ms"), 50);
        dialog.combo()->hidePopup();
    }

    int n = 0;
    auto nextName = [&n] { n = (n * 7919 + 13) % 100000; return syntheticName(n); };
    report(QStringLiteral("search by name in the drivers' record set"), timeMs(51, [&] {
        screen->dataSource()->findFirst(QStringLiteral("nombre"), nextName());
    }), QStringLiteral("ms"), 300);

    auto *buscar = screen->findChild<QPushButton *>(QStringLiteral("buscar"));
    report(QStringLiteral("\"buscar\": dialog filled, name accepted, record shown"), timeMs(9, [&] {
        acceptNextLookup(nextName());
        buscar->click();
    }), QStringLiteral("ms"), 300);
    if (prompter.messages != 0 || screen->displayBox(1)->text() != syntheticName(n))
        std::printf("(the search did not find the accepted name)\n");

    report(QStringLiteral("resident memory with the drivers screen open"), residentMiB(), QStringLiteral("MiB"), 150);
    std::printf("  (peak of this benchmark run so far, building the synthetic database included: %.1f MiB)\n",
                peakMemoryMiB());
    window.close();
});

} // namespace
} // namespace zolb::bench
