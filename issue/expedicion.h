#pragma once

#include "issue/expedicionform.h"
#include "reference/issuehandback.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QMdiSubWindow;

namespace zolb {
struct Session;
namespace store { class DataSource; }
}

namespace zolb::issue {

class ContractBlock;
class VehicleBlock;
class DriverBlock;

// "EXPEDICION ZOLB": the screen on which one extract is filled in. Other screens reach its controls
// by objectName (or through controls()) and call cargazolb and encabezado after writing into them.
class Expedicion : public QWidget, public IssueHandBack
{
    Q_OBJECT

public:
    static inline const QString kDefaultObject = QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL");

    explicit Expedicion(Session &session, QWidget *parent = nullptr);
    ~Expedicion() override;

    // Recomposes the extract number into numextracto and Label2 (kept as handed over while modo is 1).
    void cargazolb();
    // Writes the drivers grid's header row and column widths.
    void encabezado();
    // The expiry warnings of the operation card (Text3(6)) and the licence (MaskEdBox1).
    void validatarjeta();
    void validalicencia();
    // The press of "GRABAR": announces grabarPressed, to which the save is connected.
    void Grabar_Click();

    ExpedicionControls &controls() { return m_c; }
    const ExpedicionControls &controls() const { return m_c; }
    DriversGrid *grid() const { return m_c.grid1; }
    // The record sets Data1 to Data6.
    store::DataSource *data(int n) const { return m_data.at(n - 1); }
    Session &session() const { return m_session; }

    // What a maintenance screen hands back after creating a record asked for here.
    void contratanteSaved(const ContratanteHandBack &values) override;
    void vehiculoSaved(const VehiculoHandBack &values) override;
    void conductorSaved(const ConductorHandBack &values) override;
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

    Session &m_session;
    ExpedicionControls m_c;
    std::array<store::DataSource *, 6> m_data {};
    std::unique_ptr<ContractBlock> m_contract;
    std::unique_ptr<VehicleBlock> m_vehicle;
    std::unique_ptr<DriverBlock> m_drivers;
    QPointer<QMdiSubWindow> m_subWindow;
};

} // namespace zolb::issue
