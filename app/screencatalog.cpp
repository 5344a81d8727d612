#include "app/screencatalog.h"

#include "app/mainwindow.h"
#include "app/session.h"
#include "issue/expedicion.h"
#include "output/reverso.h"
#include "reference/conductores.h"
#include "reference/contratante.h"
#include "reference/empresa.h"
#include "reference/vehiculos.h"

namespace zolb {

void registerScreens(MainWindow &window)
{
    // One line per screen: window.registerScreen(ScreenId::X, [](Session &s) { return new X(s); });
    Q_UNUSED(window);
    window.registerScreen(ScreenId::Expedicion, [](Session &s) { return new issue::Expedicion(s); });
    window.registerScreen(ScreenId::Reverso, [](Session &s) { return new output::Reverso(s); });
    window.registerScreen(ScreenId::Contratante, [](Session &s) { return new Contratante(s); });
    window.registerScreen(ScreenId::Conductores, [](Session &s) { return new Conductores(s); });
    window.registerScreen(ScreenId::Vehiculos, [](Session &s) { return new Vehiculos(s); });
    window.registerScreen(ScreenId::Empresa, [](Session &s) { return new Empresa(s); });
}

} // namespace zolb
