#pragma once

class QWidget;

namespace zolb::ui {

// The child windows of the main window; each exists at most once.
enum class ScreenId { Expedicion, Contratante, Conductores, Vehiculos, Empresa, Reverso, Consulta, Impresion, Publicacion };

// How one screen reaches another: the main window, or a stand-in in tests.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;
    // The open screen, or nullptr.
    virtual QWidget *findScreen(ScreenId id) const = 0;
    // The open screen, or a new one created (its load runs) but not yet shown; nullptr if none is known.
    virtual QWidget *openScreen(ScreenId id) = 0;
    // Opens the screen if needed and brings it to the front, maximised.
    virtual QWidget *showScreen(ScreenId id) = 0;
    // The same for the screen requester, which asked for it: when id closes from the front, requester
    // comes back to the front, whatever else is open.
    virtual QWidget *showScreenFor(ScreenId id, ScreenId requester) = 0;
    // Brings id to the front in place of leaving, which then closes: no other screen passes through the
    // front between the two.
    virtual QWidget *replaceScreen(ScreenId leaving, ScreenId id) = 0;
    virtual void closeScreen(ScreenId id) = 0;

    template<typename Screen>
    Screen *open(ScreenId id) { return qobject_cast<Screen *>(openScreen(id)); }
    template<typename Screen>
    Screen *find(ScreenId id) const { return qobject_cast<Screen *>(findScreen(id)); }
};

} // namespace zolb::ui
