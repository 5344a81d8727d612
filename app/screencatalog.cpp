#include "app/screencatalog.h"

#include "app/mainwindow.h"
#include "app/session.h"

namespace zolb {

void registerScreens(MainWindow &window)
{
    // One line per screen: window.registerScreen(ScreenId::X, [](Session &s) { return new X(s); });
    Q_UNUSED(window);
}

} // namespace zolb
