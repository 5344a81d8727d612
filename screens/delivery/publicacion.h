#pragma once
#include "ui/session.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zolb::screens {

// "DOCUMENTOS POR PUBLICAR": the extracts whose PDF has not reached the verification site yet, with
// the last error of each, and a button that tries them all again at once.
class Publicacion : public QWidget
{
    Q_OBJECT

public:
    explicit Publicacion(ui::Session &session, QWidget *parent = nullptr);

    void refresh();

private:
    void retry();

    ui::Session &m_session;
    QTableWidget *m_list = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace zolb::screens
