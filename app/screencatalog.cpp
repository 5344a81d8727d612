/*
 * Registers with the main window, for each of nine screens, a factory that builds that screen from
 * the shared session. Registering builds no screen: each lambda runs only when the window calls
 * it. main calls this once, after the window is constructed and before it is shown. A screen whose
 * factory is not registered here cannot be built by the window.
 */
#include "app/screencatalog.h"

#include "app/mainwindow.h"
#include "app/session.h"
#include "issue/expedicion.h"
#include "output/publicacion.h"
#include "output/reverso.h"
#include "query/consulta.h"
#include "query/impresion.h"
#include "reference/conductores.h"
#include "reference/contratante.h"
#include "reference/empresa.h"
#include "reference/vehiculos.h"

namespace zolb {

void registerScreens(MainWindow &window)
{
    window.registerScreen(ScreenId::Expedicion, [](Session &s) { return new issue::Expedicion(s); });
    window.registerScreen(ScreenId::Reverso, [](Session &s) { return new output::Reverso(s); });
    window.registerScreen(ScreenId::Contratante, [](Session &s) { return new Contratante(s); });
    window.registerScreen(ScreenId::Conductores, [](Session &s) { return new Conductores(s); });
    window.registerScreen(ScreenId::Vehiculos, [](Session &s) { return new Vehiculos(s); });
    window.registerScreen(ScreenId::Empresa, [](Session &s) { return new Empresa(s); });
    window.registerScreen(ScreenId::Consulta, [](Session &s) { return new Consulta(s); });
    window.registerScreen(ScreenId::Impresion, [](Session &s) { return new Impresion(s); });
    window.registerScreen(ScreenId::Publicacion, [](Session &s) { return new output::Publicacion(s); });
}

} // namespace zolb
