/*
 * Tells the main window how to build each of the program's eleven screens: every screen id is
 * paired with a factory that constructs that screen's widget on the session it is handed.
 */
#include "shell/screencatalog.h"

#include "screens/delivery/publicacion.h"
#include "screens/delivery/reverso.h"
#include "screens/issue/expedicion.h"
#include "screens/query/consulta.h"
#include "screens/query/impresion.h"
#include "screens/query/libro.h"
#include "screens/reference/conductores.h"
#include "screens/reference/contratante.h"
#include "screens/reference/empresa.h"
#include "screens/reference/vencimientos.h"
#include "screens/reference/vehiculos.h"
#include "shell/mainwindow.h"
#include "ui/session.h"

namespace zolb::shell {

// Only the factories are stored here, and no screen is built until the window calls one with its
// session. A screen id left out of this list has no factory, so openScreen returns nullptr for it.
void registerScreens(MainWindow &window)
{
    // Each lambda captures nothing and creates a new widget on every call.
    window.registerScreen(ui::ScreenId::Expedicion, [](ui::Session &s) { return new screens::Expedicion(s); });
    window.registerScreen(ui::ScreenId::Reverso, [](ui::Session &s) { return new screens::Reverso(s); });
    window.registerScreen(ui::ScreenId::Contratante, [](ui::Session &s) { return new screens::Contratante(s); });
    window.registerScreen(ui::ScreenId::Conductores, [](ui::Session &s) { return new screens::Conductores(s); });
    window.registerScreen(ui::ScreenId::Vehiculos, [](ui::Session &s) { return new screens::Vehiculos(s); });
    window.registerScreen(ui::ScreenId::Empresa, [](ui::Session &s) { return new screens::Empresa(s); });
    window.registerScreen(ui::ScreenId::Consulta, [](ui::Session &s) { return new screens::Consulta(s); });
    window.registerScreen(ui::ScreenId::Impresion, [](ui::Session &s) { return new screens::Impresion(s); });
    window.registerScreen(ui::ScreenId::Publicacion, [](ui::Session &s) { return new screens::Publicacion(s); });
    window.registerScreen(ui::ScreenId::Vencimientos, [](ui::Session &s) { return new screens::Vencimientos(s); });
    window.registerScreen(ui::ScreenId::Libro, [](ui::Session &s) { return new screens::Libro(s); });
}

} // namespace zolb::shell
