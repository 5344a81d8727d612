#pragma once
#include "store/extractrecord.h"
#include "ui/maskeddateedit.h"
#include "ui/prompter.h"

#include <QList>
#include <QStringList>

#include <array>
#include <span>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace zolb::screens {

class DriversGrid;

// The issue screen's controls. Each keeps its control name as objectName, given beside it.
struct ExpedicionControls {
    // DATOS DEL CONTRATO
    QLineEdit *consecutive = nullptr;   // Text1(0), locked: the consecutive part of the number
    QLineEdit *objectText = nullptr;    // Text1(1)
    QPlainTextEdit *route = nullptr;    // Text1(2)
    QLineEdit *associateName = nullptr; // Text1(3), "CON:"
    QLineEdit *contractYear = nullptr;  // Text4(3)
    QLabel *extractNumber = nullptr;    // Label2
    QComboBox *serviceKind = nullptr;   // Combo1
    QDateEdit *startDate = nullptr;     // dtfecha1
    QDateEdit *endDate = nullptr;       // dtfecha2
    // Option1(0) to Option1(3): Convenio, Consorcio, U. Temporal, Ninguno; the index is the stored value.
    std::array<QRadioButton *, 4> associationOptions {};
    QButtonGroup *associationGroup = nullptr;
    // DATOS DEL CONTRATANTE
    QLineEdit *partyNit = nullptr;      // Text2(0)
    QLineEdit *partyName = nullptr;     // Text2(1)
    QLineEdit *partyContract = nullptr; // Text2(2), locked
    QListWidget *partyNames = nullptr;  // List1
    QCheckBox *editResponsible = nullptr;           // Check1
    QGroupBox *responsibleFrame = nullptr;          // Frame1
    QLineEdit *responsibleName = nullptr;           // Text2(3)
    QLineEdit *responsibleId = nullptr;             // Text2(4)
    QLineEdit *responsibleAddress = nullptr;        // Text2(5)
    QLineEdit *responsiblePhones = nullptr;         // Text2(6)
    QPushButton *closeResponsibleButton = nullptr;  // Command2, "Terminar"
    // CARACTERISTICAS DEL VEHICULO
    QLineEdit *plate = nullptr;             // Text3(0)
    QLineEdit *model = nullptr;             // Text3(1), locked
    QLineEdit *make = nullptr;              // Text3(2), locked
    QLineEdit *internalNumber = nullptr;    // Text3(3)
    QLineEdit *operationCard = nullptr;     // Text3(4), locked
    QLineEdit *vehicleClass = nullptr;      // Text3(5), locked
    QLineEdit *operationCardDate = nullptr; // Text3(6), locked
    QListView *allPlates = nullptr;         // List3, never shown: a string model, filled in one go
    // DATOS DEL CONDUCTOR
    QLineEdit *driverId = nullptr;              // Text4(0)
    QLineEdit *driverName = nullptr;            // Text4(1)
    QLineEdit *licence = nullptr;               // Text4(2), locked
    ui::MaskedDateEdit *licenceExpiry = nullptr;    // MaskEdBox1
    QListWidget *driverNames = nullptr;         // List2
    QToolButton *addDriverButton = nullptr;     // Command1, "Agregar Registro"
    QToolButton *removeDriverButton = nullptr;  // Command3, "Eliminar Registro"
    DriversGrid *driversGrid = nullptr;         // grid1
    // right edge
    QPushButton *saveButton = nullptr; // Grabar
    QPushButton *exitButton = nullptr; // Command4, "SALIR"

    // Every one-line box, in the order of the screen.
    QList<QLineEdit *> lineBoxes() const;
    // The party's name, contract and responsible person: what a lookup of the NIT fills in.
    QList<QLineEdit *> partyDetails() const;
    QList<QLineEdit *> vehicleBoxes() const;
};

// A one-line box whose text is a column of the stored extract as it is: what a stored extract handed
// over is shown in, and what a save reads.
struct ColumnBox {
    QLineEdit *ExpedicionControls::*box;
    QString store::ExtractRecord::*column;
};
std::span<const ColumnBox> columnBoxes();

// Creates every control on the screen with its caption, length limit and tab order, and lays them out.
ExpedicionControls buildExpedicionControls(QWidget *screen, ui::Prompter *prompter);

// The kinds of service Combo1 offers, first the one a new extract starts with.
QStringList serviceKinds();

// Shows a name list just below its box, over whatever is there.
void showListBelow(QListWidget *list, QWidget *box);

} // namespace zolb::screens
