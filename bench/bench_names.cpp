#include "bench/harness.h"
#include "bench/synthetic.h"
#include "screens/issue/expedicion.h"
#include "screens/query/consulta.h"
#include "screens/reference/fbuscar.h"
#include "store/datasource.h"
#include "ui/prompter.h"
#include "ui/session.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <cstdio>
#include <optional>

namespace zolb::bench {

namespace {

constexpr int kRuns = 21;

// The program's path against the bare SQLite C API over the same statement on the same file, run by
// turns so both meet the same load of the machine: both spreads, then the ratio of their medians (the
// program within twice what SQLite alone needs).
// after runs untimed after each of the program's runs.
void compare(const QString &name, const std::function<void()> &program, const std::function<void()> &bare,
             const std::function<void()> &after = [] {})
{
    std::vector<double> programMs, bareMs;
    for (int i = 0; i < kRuns; ++i) {
        programMs.push_back(timeMs(1, program).median);
        after();
        bareMs.push_back(timeMs(1, bare).median);
    }
    const Timing p = spreadOf(programMs);
    const Timing b = spreadOf(bareMs);
    report(QStringLiteral("%1: program").arg(name), p, QStringLiteral("ms"), 2 * b.median);
    report(QStringLiteral("%1: bare SQLite").arg(name), b, QStringLiteral("ms"), 2 * b.median);
    report(QStringLiteral("%1: program / bare SQLite").arg(name), p.median / b.median, QStringLiteral("x"), 2);
}

void paintNow(QWidget *widget)
{
    widget->show();
    QApplication::processEvents();
    widget->repaint();
}

void focusIn(QWidget *box)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &in);
}

// Every list the program fills with a whole table of 100,000 names, and the query screen's narrowing
// lists, each against SQLite alone.
Register namesSection("names", [] {
    const SyntheticDatabase &db = syntheticDatabase();
    SilentPrompter prompter;
    ui::Session session = syntheticSession(prompter);
    BareSqlite bare;

    // The lookup dialog, opened and painted with every name in its list.
    for (const auto &[table, field, name] : { std::tuple { "conductores", "nombre", "drivers" },
                                              std::tuple { "contratante", "razon", "contracting parties" } }) {
        const QString statement = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(QLatin1String(field), QLatin1String(table));
        int shown = 0;
        QString last;
        // Until the dialog is painted: the operator does not wait for it to go away.
        std::optional<screens::Fbuscar> dialog;
        compare(QStringLiteral("lookup dialog of %1, 100,000 names").arg(QLatin1String(name)), [&] {
            dialog.emplace(session.database, QLatin1String(table), QLatin1String(field), QStringLiteral("BUSQUEDA"));
            paintNow(&*dialog);
        }, [&] { expect(bare.rows(statement) == db.references, statement); }, [&] {
            shown = dialog->combo()->count();
            last = dialog->combo()->itemText(shown - 1);
            dialog.reset();
        });
        expect(shown == db.references && last == syntheticName(db.references - 1),
               QStringLiteral("the lookup dialog of %1 lists %2 names, the last \"%3\"").arg(QLatin1String(name)).arg(shown).arg(last));
    }

    const QString plates = QStringLiteral("SELECT placa FROM vehiculos ORDER BY rowid");
    const auto barePlates = [&] { expect(bare.rows(plates) == db.references, plates); };
    {
        // The issue screen's hidden plate list, refilled each time the plate box takes the focus.
        screens::Expedicion screen(session);
        paintNow(&screen);
        const QAbstractItemModel *model = screen.findChild<QListView *>(QStringLiteral("List3"))->model();
        compare(QStringLiteral("issue screen plate list, 100,000 plates"),
                [&] { focusIn(screen.findChild<QLineEdit *>(QStringLiteral("Text3(0)"))); }, barePlates);
        expect(model->rowCount() == db.references
                   && model->index(db.references - 1, 0).data().toString() == syntheticPlate(db.references - 1),
               QStringLiteral("the issue screen's plate list holds %1 plates").arg(model->rowCount()));
    }

    screens::Consulta consulta(session);
    paintNow(&consulta);
    {
        // The query screen's hidden plate list, filled when the plate box takes the focus.
        auto *list = consulta.findChild<QListView *>(QStringLiteral("List3"));
        compare(QStringLiteral("query screen plate list, 100,000 plates"), [&] { focusIn(consulta.box(2)); }, barePlates);
        const QAbstractItemModel *model = list->model();
        expect(model->rowCount() == db.references
                   && model->index(db.references - 1, 0).data().toString() == syntheticPlate(db.references - 1),
               QStringLiteral("the query screen's plate list holds %1 plates").arg(model->rowCount()));
    }
    {
        // A name list of the query screen after one letter, shown and painted below its box.
        for (const auto &[index, table, field, listName] : { std::tuple { 1, "contratante", "razon", "List1" },
                                                              std::tuple { 3, "conductores", "nombre", "List2" } }) {
            const store::RecordSource source = store::RecordSource::whereStartsWith(
                QLatin1String(table), QLatin1String(field), QStringLiteral("A"), { QLatin1String(field) });
            const QString statement = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid")
                                          .arg(QLatin1String(field), QLatin1String(table), source.where);
            const QStringList expected = bare.texts(statement, source.values);
            QLineEdit *box = consulta.box(index);
            auto *list = consulta.findChild<QListView *>(QLatin1String(listName));
            const auto program = [&] {
                box->setText(QStringLiteral("A"));
                QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier); // the list follows the text before the key
                QCoreApplication::sendEvent(box, &end);
                QApplication::processEvents();
                list->repaint();
            };
            compare(QStringLiteral("query screen %1 after \"A\", %2 names").arg(QLatin1String(listName)).arg(expected.size()), program,
                    [&] { expect(bare.rows(statement, source.values) == expected.size(), statement); });
            const QAbstractItemModel *model = list->model();
            expect(list->isVisible() && model->rowCount() == expected.size()
                       && model->index(model->rowCount() - 1, 0).data().toString() == expected.last(),
                   QStringLiteral("the query screen's %1 shows %2 names, not %3").arg(QLatin1String(listName)).arg(model->rowCount()).arg(expected.size()));
            box->clear();
        }
    }
    {
        // A maintenance screen's record set over the whole table: its identities, then the first block of records.
        store::DataSource source(session.database);
        source.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("conductores")));
        const auto program = [&] {
            source.refresh();
            expect(source.recordCount() == db.references && source.text(QStringLiteral("nombre")) == syntheticName(0),
                   QStringLiteral("the drivers' record set holds %1 records").arg(source.recordCount()));
        };
        const QString ids = QStringLiteral("SELECT rowid FROM conductores ORDER BY rowid");
        const QStringList marks(256, QStringLiteral("?"));
        const QString block = QStringLiteral("SELECT cedula, nombre, licencia, fecha_v, rowid FROM conductores WHERE rowid IN (%1)")
                                  .arg(marks.join(QLatin1Char(',')));
        QVariantList first;
        for (const QString &id : bare.texts(ids).mid(0, 256))
            first << id.toLongLong();
        compare(QStringLiteral("drivers' record set, 100,000 records"), program, [&] {
            expect(bare.rows(ids) == db.references && bare.rows(block, first) == 256, ids);
        });
    }
});

} // namespace
} // namespace zolb::bench
