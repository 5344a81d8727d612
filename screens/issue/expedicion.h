#pragma once

#include "issue/issueform.h"
#include "screens/issue/expedicionform.h"
#include "store/extractrecord.h"
#include "ui/screenrequests.h"
#include "ui/session.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QMdiSubWindow;

namespace zolb::store { class DataSource; }

namespace zolb::screens {

class ContractBlock;
class VehicleBlock;
class DriverBlock;

// "EXPEDICION ZOLB": the screen on which one extract is filled in, as a new extract or as the
// modification of a stored one. A stored extract comes through the screen host (takeExtract); so do the
// records a maintenance screen creates for it (the IssueHandBack).
class Expedicion : public QWidget, public ui::IssueHandBack, public ui::ExtractEditor
{
    Q_OBJECT

public:
    static inline const QString kDefaultObject = QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL");

    explicit Expedicion(ui::Session &session, QWidget *parent = nullptr);
    ~Expedicion() override;

    // How a stored extract is handed to the screen.
    using Handing = ui::ExtractHanding;
    // Fills the screen from a stored extract: the contract, the party, the vehicle and the drivers;
    // the object text, the consecutive, the operation-card date and the driver entry boxes stay as
    // they are. A modification keeps the extract's number until it is saved or the screen closes.
    void takeExtract(const store::ExtractRecord &extract, Handing handing) override;
    // The number of the stored extract under modification; empty while a new extract is filled in.
    QString modifiedNumber() const { return m_modifiedNumber; }
    bool isModifying() const { return !m_modifiedNumber.isEmpty(); }
    // The stored extract last handed over and what the boxes showed of it; nullptr after a reset.
    const issue::HandedExtract *handedExtract() const { return m_handed ? &*m_handed : nullptr; }

    // Recomposes the extract number into Label2 (kept as handed over during a modification).
    void recomposeExtractNumber();
    // Writes the drivers grid's header row and column widths.
    void writeDriversHeader();
    // The expiry warnings of the operation card (Text3(6)) and the licence (MaskEdBox1).
    void warnIfOperationCardExpired();
    void warnIfLicenceExpired();
    // The press of "GRABAR": announces grabarPressed, to which the save is connected.
    void requestSave();

    // Brings the screen back to what a freshly opened one shows, in new mode: load values in every
    // box, list, check and grid, the next consecutive read from the counter, lists and frame hidden,
    // record sets at their first sources, and the focus on the route box.
    void reset();

    ExpedicionControls &controls() { return m_c; }
    const ExpedicionControls &controls() const { return m_c; }
    DriversGrid *grid() const { return m_c.driversGrid; }
    // The screen's record sets, objectNames Data1 to Data5.
    store::DataSource *partySource() const { return m_partySource; }     // contratante lookups
    store::DataSource *vehicleSource() const { return m_vehicleSource; } // vehiculos, and the plate list
    store::DataSource *driverSource() const { return m_driverSource; }   // conductores lookups
    store::DataSource *counterSource() const { return m_counterSource; } // cextracto
    store::DataSource *companySource() const { return m_companySource; } // empresa
    ui::Session &session() const { return m_session; }
    // The contract number part of the extract number: "0000" while no contract is chosen.
    QString contractNumber() const { return m_contractNumber; }
    void setContractNumber(const QString &number);

    // What a maintenance screen hands back after creating a record asked for here.
    void contratanteSaved(const ui::ContratanteHandBack &values) override;
    void vehiculoSaved(const ui::VehiculoHandBack &values) override;
    void conductorSaved(const ui::ConductorHandBack &values) override;
    void contratanteCancelled() override;
    void vehiculoCancelled() override;
    void conductorCancelled() override;

signals:
    void grabarPressed();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createDataSources();
    void applyInputRules();
    void load();
    void focusRoute();
    void closeScreen();
    void watchSubWindow();

    ui::Session &m_session;
    ExpedicionControls m_c;
    QString m_contractNumber = QStringLiteral("0000"); // as it enters the extract number
    QString m_modifiedNumber;
    std::optional<issue::HandedExtract> m_handed;
    store::DataSource *m_partySource = nullptr;
    store::DataSource *m_vehicleSource = nullptr;
    store::DataSource *m_driverSource = nullptr;
    store::DataSource *m_counterSource = nullptr;
    store::DataSource *m_companySource = nullptr;
    std::unique_ptr<ContractBlock> m_contract;
    std::unique_ptr<VehicleBlock> m_vehicle;
    std::unique_ptr<DriverBlock> m_drivers;
    QPointer<QMdiSubWindow> m_subWindow;
};

} // namespace zolb::screens
