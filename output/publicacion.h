#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zolb {
struct Session;
}

namespace zolb::output {

// "DOCUMENTOS POR PUBLICAR": the extracts whose PDF has not reached the verification site yet, with
// the last error of each, and a button that tries them all again at once.
class Publicacion : public QWidget
{
    Q_OBJECT

public:
    explicit Publicacion(Session &session, QWidget *parent = nullptr);

    void refresh();

private:
    void retry();

    Session &m_session;
    QTableWidget *m_list = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace zolb::output
