#pragma once

#include "reference/referencerules.h"
#include "ui/session.h"

#include <QPixmap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;

namespace zolb::store { class DataSource; }

namespace zolb::screens {


// "BASE DE DATOS EMPRESA": the single company row that the extract number and the page read.
class Empresa : public QWidget
{
    Q_OBJECT

public:
    explicit Empresa(ui::Session &session, QWidget *parent = nullptr);

    int territorialCode() const { return m_code; }
    // Re-reads the stored row; runs every time the screen becomes the active window.
    void activation();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void createFields();
    void chooseOffice(int index);
    void save();
    void leave();

    ui::Session &m_session;
    store::DataSource *m_data;
    // The text boxes Text1(0) to Text1(2), by their index.
    enum Box { Nit, BusinessName, Resolution, BoxCount };
    QLineEdit *m_box[BoxCount] = {};
    QComboBox *m_office = nullptr;        // Combo1: the territorial office
    QComboBox *m_licensingYear = nullptr; // Combo2: the year of the licence to operate
    QPushButton *m_saveButton = nullptr;  // Command1(0)
    QPushButton *m_quitButton = nullptr;  // Command1(1)
    QPixmap m_background;
    int m_code = reference::kDefaultTerritorialCode;
    bool m_enterTyped = false;
    QMdiSubWindow *m_watchedWindow = nullptr;
};

} // namespace zolb::screens
