#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QPushButton;

namespace zolb {

struct Session;
namespace store { class Database; }

// The names of a "SELECT <field> FROM <table>" statement of the program, in the table's natural
// order, a null name as empty text. Nothing for a statement naming no known table or field.
std::optional<QStringList> readNames(const store::Database &database, const QString &statement);

// "fbuscar": picks a name from every name of Session::tablabuscar, completing the typed text from
// the list. "Aceptar" puts the shown text into Session::buscado; "Terminar" and the close box leave it.
class Fbuscar : public QDialog
{
    Q_OBJECT

public:
    // The list is read here, from the statement in session.tablabuscar.
    Fbuscar(Session &session, const QString &caption, QWidget *parent = nullptr);

    QComboBox *combo() const { return m_combo; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cargardata();
    void aceptar();

    Session &m_session;
    QComboBox *m_combo;
    QPushButton *m_aceptar;
    QPushButton *m_terminar;
};

} // namespace zolb
