#include "app/screencatalog.h"

#include "app/mainwindow.h"
#include "app/session.h"
#include "issue/expedicion.h"
#include "output/reverso.h"

namespace zolb {

void registerScreens(MainWindow &window)
{
    // One line per screen: window.registerScreen(ScreenId::X, [](Session &s) { return new X(s); });
    Q_UNUSED(window);
    window.registerScreen(ScreenId::Expedicion, [](Session &s) { return new issue::Expedicion(s); });
    window.registerScreen(ScreenId::Reverso, [](Session &s) { return new output::Reverso(s); });
}

} // namespace zolb
