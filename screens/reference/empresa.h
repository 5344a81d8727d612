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
    void salir();

    ui::Session &m_session;
    store::DataSource *m_data;
    QLineEdit *m_text[3] = {};
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QPushButton *m_command[2] = {};
    QPixmap m_background;
    int m_code = reference::kDefaultTerritorialCode;
    bool m_enterTyped = false;
    QMdiSubWindow *m_watchedWindow = nullptr;
};

} // namespace zolb::screens
