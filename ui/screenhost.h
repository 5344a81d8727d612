#pragma once

#include "ui/screenrequests.h"

class QWidget;

namespace zolb::ui {

// The child windows of the main window; each exists at most once.
enum class ScreenId { Expedicion, Contratante, Conductores, Vehiculos, Empresa, Reverso, Consulta, Impresion, Publicacion };

// How one screen reaches another: the main window, or a stand-in in tests. A screen names others by their id
// and asks them for work through the typed requests, never through their classes.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;
    // The open screen, or nullptr.
    virtual QWidget *findScreen(ScreenId id) const = 0;
    // Opens the screen if needed (its load runs) and brings it to the front, maximised.
    virtual QWidget *showScreen(ScreenId id) = 0;
    virtual void closeScreen(ScreenId id) = 0;

    // The requests. Each is served by the screen that answers it, opened if needed; false when this program
    // has none.
    // The viewer shows extract and comes to the front in place of from, which closes.
    virtual bool viewExtract(ScreenId from, const store::ExtractRecord &extract) = 0;
    // The issue screen takes extract and comes to the front in place of from, which closes.
    virtual bool editExtract(ScreenId from, const store::ExtractRecord &extract, ExtractHanding handing) = 0;
    // The maintenance screen of the request's kind enters the new record and comes to the front; it hands
    // the outcome to receiver, and when it closes from the front, from comes back to the front, whatever
    // else is open.
    virtual bool createReference(ScreenId from, const ReferenceRequest &request, IssueHandBack &receiver) = 0;
};

} // namespace zolb::ui
