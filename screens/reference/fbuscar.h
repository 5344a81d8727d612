#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QPushButton;

namespace zolb::store { class Database; }

namespace zolb::screens {


// The names of one field of one table of the program, in the table's natural order, a null name as
// empty text. Nothing for a table or field the schema does not know.
std::optional<QStringList> readNames(const store::Database &database, const QString &table, const QString &field);

// "fbuscar": picks a name from every name of one field of a table, completing the typed text from
// the list. "Aceptar" answers the shown text, or the entry chosen with the arrow keys in the open
// list; "Terminar" and the close box answer nothing.
class Fbuscar : public QDialog
{
    Q_OBJECT

public:
    Fbuscar(const store::Database &database, const QString &table, const QString &field, const QString &caption,
            QWidget *parent = nullptr);

    // Shows the dialog modally and gives the accepted name.
    static std::optional<QString> ask(const store::Database &database, const QString &table, const QString &field,
                                      const QString &caption, QWidget *parent = nullptr);

    QComboBox *combo() const { return m_nameBox; }
    // The name accepted with "Aceptar"; nothing before that or after "Terminar".
    std::optional<QString> chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadNames(const store::Database &database, const QString &table, const QString &field);
    void acceptTypedName();
    void takeListChoice();

    QComboBox *m_nameBox;
    QPushButton *m_acceptButton;
    QPushButton *m_endButton;
    std::optional<QString> m_chosen;
    bool m_listChoice = false; // the highlight in the open list was moved with the keys
};

} // namespace zolb::screens
