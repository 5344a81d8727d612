#pragma once

#include "store/extractrecord.h"

#include <QString>

namespace zolb::ui {

// What one screen asks of another through the screen host, and the faces of the screens that answer. A screen
// knows these and nothing of the screen that answers it; the main window pairs the two.

// How a stored extract is handed to the issue screen.
enum class ExtractHanding { Modification, ModelOfNewExtract };

// A record the issue screen did not find, to be created on its maintenance screen.
enum class ReferenceKind { Party, Vehicle, Driver };
struct ReferenceRequest {
    ReferenceKind kind = ReferenceKind::Party;
    QString keyField; // the stored field the key was looked up in: "nit", "placa", "num_int", "cedula"
    QString key;
};

// Values a maintenance screen hands back to the issue screen after saving a record it created for it.
struct ContratanteHandBack {
    QString razon, contrato, rep_legal, ced_rep, direccion, telefonos;
};
struct VehiculoHandBack {
    QString modelo, marca, num_int, tarjeta_op, clase, fecha_op;
};
struct ConductorHandBack {
    QString nombre, licencia, fecha_v;
};

// Implemented by the issue screen, which hands itself over with a ReferenceRequest; the maintenance screen
// calls it once, on save or cancel.
class IssueHandBack
{
public:
    virtual ~IssueHandBack() = default;
    // Fill the boxes of the block and move the focus as the issue screen's table says.
    virtual void contratanteSaved(const ContratanteHandBack &values) = 0;
    virtual void vehiculoSaved(const VehiculoHandBack &values) = 0;
    virtual void conductorSaved(const ConductorHandBack &values) = 0;
    // Empty the block's key box and move the focus as the table says.
    virtual void contratanteCancelled() = 0;
    virtual void vehiculoCancelled() = 0;
    virtual void conductorCancelled() = 0;
};

// The extract viewer: shows a stored extract, and keeps it as handed to reprint it or hand it on.
class ExtractViewer
{
public:
    virtual ~ExtractViewer() = default;
    virtual void showExtract(const store::ExtractRecord &extract) = 0;
};

// The issue screen: takes a stored extract to modify it or to issue a new one on its model.
class ExtractEditor
{
public:
    virtual ~ExtractEditor() = default;
    virtual void takeExtract(const store::ExtractRecord &extract, ExtractHanding handing) = 0;
};

// A maintenance screen: enters a new record with the key filled in, and hands the record saved, or the
// cancel, to receiver and only to it.
class ReferenceMaker
{
public:
    virtual ~ReferenceMaker() = default;
    virtual void serveRequest(const ReferenceRequest &request, IssueHandBack &receiver) = 0;
};

} // namespace zolb::ui
