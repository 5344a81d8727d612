#pragma once

#include "store/extractrecord.h"
#include "ui/screenrequests.h"
#include "ui/session.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace zolb::store { class DataSource; }
namespace zolb::ui { class DrawingRuns; }

namespace zolb::screens {


// "CONSULTA ZOLB": one stored extract, handed over from the query screen through the screen host, to
// reprint, modify or copy.
class Impresion : public QWidget, public ui::ExtractViewer
{
    Q_OBJECT

public:
    explicit Impresion(ui::Session &session, QWidget *parent = nullptr);

    // Fills the controls from a stored extract; drivers are packed upwards.
    void load(const store::ExtractRecord &record);
    void showExtract(const store::ExtractRecord &extract) override { load(extract); }
    // The extract loaded, with the dates and the association as the controls hold them now (the
    // only values that can be changed here). Everything else is as stored: the boxes may show a value
    // otherwise (line breaks, a length past the box's, drivers packed upwards, the route as a reprint
    // broke it).
    store::ExtractRecord shown() const;

    // Writes the driver grid's column titles and widths.
    void writeGridHeader();

    // "IMPRESION": the QR code again (www host), the number on the clipboard, the logos
    // question, then the reprint run on the printer chosen in the print dialog; always of the
    // extract shown here.
    void reprint();
    // "Modificacion" and "GENERAR NUEVO ZOLB": the extract shown, as it stands, to the issue screen through
    // the screen host.
    void handOff(bool modification);

private:
    // What the operator can change here.
    struct Choices {
        QDate start, end;
        int convenio = 3;
    };
    Choices choices() const;

    void createControls();
    // The acts on the shown extract, in the order they happened.
    void showHistory();
    void keepLocalCopy();
    void recordReprint(ui::DrawingRuns &runs);

    ui::Session &m_session;
    QLabel *m_extractNumber = nullptr;     // Label2
    QLineEdit *m_objectText = nullptr;     // Text1(1)
    QPlainTextEdit *m_route = nullptr;     // Text1(2)
    QLineEdit *m_associateName = nullptr;  // Text1(3), "CON:"
    // The party boxes Text2(0) to Text2(6), by their index.
    enum PartyBox { PartyNit, PartyName, PartyContract, ResponsibleName, ResponsibleId, ResponsibleAddress,
                    ResponsiblePhones, PartyBoxCount };
    QLineEdit *m_party[PartyBoxCount] = {};
    // Text3(0) to Text3(5): plate, model, make, internal number, operation card, class.
    QLineEdit *m_vehicle[6] = {};
    QDateEdit *m_startDate = nullptr;      // dtfecha1
    QDateEdit *m_endDate = nullptr;        // dtfecha2
    QRadioButton *m_associationOptions[4] = {}; // Option1(0) to Option1(3): convenio 0 to 3
    QTableWidget *m_grid = nullptr;
    QListWidget *m_history = nullptr;
    store::DataSource *m_empresa = nullptr; // Data1: the company the page names
    store::ExtractRecord m_loaded;
    Choices m_loadedChoices; // as the controls showed them right after the load
};

} // namespace zolb::screens
