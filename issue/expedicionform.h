#pragma once

#include <array>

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

namespace zolb {
class MaskedDateEdit;
class Prompter;
}

namespace zolb::issue {

class DriversGrid;

// The issue screen's controls, each with its control name as objectName. Text1(2), the route, is
// multi-line and so has its own member; text1[2] is empty.
struct ExpedicionControls {
    // DATOS DEL CONTRATO
    std::array<QLineEdit *, 4> text1 {}; // 0 consecutive (locked), 1 object, 3 "CON:"
    QPlainTextEdit *route = nullptr;     // Text1(2)
    QLabel *label2 = nullptr;            // the extract number
    QComboBox *combo1 = nullptr;         // kind of service
    QDateEdit *dtfecha1 = nullptr;
    QDateEdit *dtfecha2 = nullptr;
    std::array<QRadioButton *, 4> option1 {};
    QButtonGroup *association = nullptr; // Option1 ids 0 to 3
    // DATOS DEL CONTRATANTE
    std::array<QLineEdit *, 7> text2 {}; // 0 NIT, 1 name, 2 contract (locked), 3-6 responsible person
    QListWidget *list1 = nullptr;
    QCheckBox *check1 = nullptr;
    QGroupBox *frame1 = nullptr;
    QPushButton *command2 = nullptr; // "Terminar"
    // CARACTERISTICAS DEL VEHICULO
    std::array<QLineEdit *, 7> text3 {};
    QListView *list3 = nullptr; // all plates, never shown: a string model, filled in one go
    // DATOS DEL CONDUCTOR (and Text4(3), the contract year)
    std::array<QLineEdit *, 4> text4 {};
    QListWidget *list2 = nullptr;
    MaskedDateEdit *maskEdBox1 = nullptr;
    QToolButton *command1 = nullptr; // "Agregar Registro"
    QToolButton *command3 = nullptr; // "Eliminar Registro"
    DriversGrid *grid1 = nullptr;
    // right edge
    QPushButton *grabar = nullptr;
    QPushButton *command4 = nullptr; // "SALIR"
};

// Creates every control on the screen with its caption, length limit and tab order, and lays them out.
ExpedicionControls buildExpedicionControls(QWidget *screen, Prompter *prompter);

// Shows a name list just below its box, over whatever is there.
void showListBelow(QListWidget *list, QWidget *box);

} // namespace zolb::issue
