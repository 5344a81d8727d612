/*
 * Checks DataSource, a cursor over the records described by a RecordSource, along with the free
 * helpers columnTexts, startsWithCondition, equalsCondition and prefixUpperBound. Each test builds
 * a test::TestFolder and uses its session.database, exec, scalar and prompter. The tests call
 * setRecordSource and then refresh before they read. They move with moveFirst/Last/Next/Previous
 * and query atStart, atEnd and hasCurrent. They write through addNew or edit, then setValue, then
 * update or cancelUpdate. Errors are checked both through the bool results and lastError and
 * through the number of messages the prompter received.
 */
#include "store/datasource.h"
#include "store/dialect.h"
#include "support/testfolder.h"

#include <QSignalSpy>
#include <QTest>

using namespace zolb;
using store::DataSource;
using store::RecordSource;

class TestDataSource : public QObject
{
    Q_OBJECT

private:
    // Walks from the first record to past the end, collecting one field, and leaves the source at
    // its end.
    static QStringList names(DataSource &source, const QString &field)
    {
        QStringList all;
        for (source.moveFirst(); !source.atEnd(); source.moveNext())
            all << source.text(field);
        return all;
    }

    static void addDrivers(test::TestFolder &folder, const QStringList &names)
    {
        // cedula values are 1, 2, 3 in insertion order, so later checks can tell duplicate names
        // apart by cedula.
        int id = 0;
        for (const QString &name : names)
            QVERIFY(folder.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre) VALUES (?, ?)"),
                                { QString::number(++id), name }));
    }

private slots:
    void emptyTableMovesDoNothing()
    {
        test::TestFolder folder;
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("vehiculos")));
        QVERIFY(source.refresh());
        QCOMPARE(source.recordCount(), 0);
        // On an empty set both ends are true at once; the moves, find, text and delete below must
        // all be harmless no-ops.
        QVERIFY(source.atEnd() && source.atStart() && !source.hasCurrent());
        source.moveFirst();
        source.moveLast();
        source.moveNext();
        source.movePrevious();
        QVERIFY(!source.hasCurrent());
        QVERIFY(!source.findFirst(QStringLiteral("placa"), QStringLiteral("ABC123")));
        QVERIFY(source.noMatch());
        QVERIFY(source.text(QStringLiteral("placa")).isEmpty());
        QVERIFY(!source.deleteCurrent());
    }

    void movesStopAtBothEndsInNaturalOrder()
    {
        test::TestFolder folder;
        addDrivers(folder, { QStringLiteral("ZULMA"), QStringLiteral("ANA"), QStringLiteral("MARIO") });
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("conductores")));
        QVERIFY(source.refresh());
        QCOMPARE(source.recordCount(), 3);
        QCOMPARE(source.text(QStringLiteral("nombre")), QStringLiteral("ZULMA")); // first after a read, unsorted
        // Moving back from the first record goes before the start, where no record is current.
        source.movePrevious();
        QVERIFY(source.atStart());
        QVERIFY(!source.hasCurrent());
        source.moveLast();
        QCOMPARE(source.text(QStringLiteral("NOMBRE")), QStringLiteral("MARIO")); // field names ignore case
        source.moveNext();
        QVERIFY(source.atEnd());
        QCOMPARE(names(source, QStringLiteral("nombre")),
                 (QStringList { QStringLiteral("ZULMA"), QStringLiteral("ANA"), QStringLiteral("MARIO") }));
        QCOMPARE(source.value(0).toString(), QString()); // past the end: no current record
        source.moveFirst();
        // The first column of the whole table gives "1", ZULMA's cedula.
        QCOMPARE(source.value(0).toString(), QStringLiteral("1"));
    }

    void comparisonsTakeTypedTextLiterally_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("equal");
        QTest::addColumn<QStringList>("startingWith");
        // Each row gives the stored names, the typed text, the names equal to it, and the names
        // that start with it.
        const QStringList apostrophe { QStringLiteral("O'HARA JUAN"), QStringLiteral("OHARA PEDRO") };
        QTest::newRow("apostrophe") << apostrophe << "O'HARA JUAN" << QStringList { "O'HARA JUAN" } << QStringList { "O'HARA JUAN" };
        // "O'" as a prefix matches only the name with the apostrophe, never OHARA PEDRO.
        QTest::newRow("apostrophe prefix") << apostrophe << "O'" << QStringList() << QStringList { "O'HARA JUAN" };
        const QStringList wild { QStringLiteral("100% SEGURO"), QStringLiteral("1000 RUTAS"), QStringLiteral("A_B"),
                                 QStringLiteral("AXB"), QStringLiteral("STAR*"), QStringLiteral("STARS") };
        // If % were a wildcard, "100%" would also match 1000 RUTAS; only 100% SEGURO is expected.
        QTest::newRow("percent is a character") << wild << "100%" << QStringList() << QStringList { "100% SEGURO" };
        // If _ were a wildcard, "A_" would also match AXB.
        QTest::newRow("underscore is a character") << wild << "A_" << QStringList() << QStringList { "A_B" };
        QTest::newRow("star is a character") << wild << "STAR*" << QStringList { "STAR*" } << QStringList { "STAR*" };
        const QStringList spanish { QStringLiteral("ÑUÑOA PEÑA"), QStringLiteral("JOSÉ ÁLVAREZ"), QStringLiteral("JOSE ALVAREZ"),
                                    QStringLiteral("NUNOA") };
        QTest::newRow("ñ equals Ñ") << spanish << "ñuñoa peña" << QStringList { "ÑUÑOA PEÑA" } << QStringList { "ÑUÑOA PEÑA" };
        // Case folds for ñ/Ñ and é/É, but accented and plain letters differ: "josé á" matches only
        // JOSÉ ÁLVAREZ.
        QTest::newRow("é equals É, accents count") << spanish << "josé á" << QStringList() << QStringList { "JOSÉ ÁLVAREZ" };
        QTest::newRow("ascii case") << spanish << "jose" << QStringList() << QStringList { "JOSE ALVAREZ" };
        // An empty prefix returns every name in insertion order, while empty text equals none of
        // them.
        QTest::newRow("empty prefix lists all") << spanish << "" << QStringList() << spanish;
    }
    void comparisonsTakeTypedTextLiterally()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, typed);
        QFETCH(QStringList, equal);
        QFETCH(QStringList, startingWith);
        test::TestFolder folder;
        addDrivers(folder, stored);
        DataSource source(folder.session.database);

        source.setRecordSource(RecordSource::whereEquals(QStringLiteral("conductores"), QStringLiteral("nombre"), typed));
        QVERIFY(source.refresh());
        QCOMPARE(names(source, QStringLiteral("nombre")), equal);

        source.setRecordSource(RecordSource::whereStartsWith(QStringLiteral("conductores"), QStringLiteral("nombre"), typed,
                                                             { QStringLiteral("nombre") }));
        QVERIFY(source.refresh());
        QCOMPARE(names(source, QStringLiteral("nombre")), startingWith);

        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("conductores")));
        QVERIFY(source.refresh());
        // findFirst over the whole table must agree with whereEquals, and noMatch reports the
        // opposite of the find.
        QCOMPARE(source.findFirst(QStringLiteral("nombre"), typed), !equal.isEmpty());
        QCOMPARE(source.noMatch(), equal.isEmpty());
        if (!equal.isEmpty())
            QCOMPARE(source.text(QStringLiteral("nombre")), equal.first());
        // No typed text, quotes and wildcards included, may produce an error for the operator.
        QCOMPARE(folder.prompter.count(), 0);
    }

    void walksLongSetsBothWays()
    {
        test::TestFolder folder;
        QStringList all;
        // Names N000 to N599 get cedulas 1 to 600, so cedula 300 belongs to N299.
        for (int i = 0; i < 600; ++i)
            all << QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0'));
        addDrivers(folder, all);
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM conductores WHERE cedula = '300'"))); // a gap in the row ids
        // Index 299 is N299, the row deleted above, so all again matches the table.
        all.removeAt(299);
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::whereStartsWith(QStringLiteral("conductores"), QStringLiteral("nombre"),
                                                             QStringLiteral("N"), { QStringLiteral("nombre") }));
        QVERIFY(source.refresh());
        QCOMPARE(names(source, QStringLiteral("nombre")), all);
        QStringList backwards;
        // The walk back stops before the start; prepending restores forward order for the
        // comparison.
        for (source.moveLast(); !source.atStart(); source.movePrevious())
            backwards.prepend(source.text(QStringLiteral("nombre")));
        QCOMPARE(backwards, all);
        source.moveLast();
        // With columns limited to nombre, column 0 is nombre and not the rowid.
        QCOMPARE(source.value(0).toString(), all.last()); // the first column, not the row id
        QCOMPARE(source.recordSource().columns, QStringList { QStringLiteral("nombre") });
    }

    void findFirstTakesTheFirstInSetOrder()
    {
        test::TestFolder folder;
        addDrivers(folder, { QStringLiteral("ANA"), QStringLiteral("LUIS"), QStringLiteral("LUIS"), QStringLiteral("EVA") });
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("conductores")));
        QVERIFY(source.refresh());
        // The match ignores case and takes the earlier of the two LUIS rows: cedula 2 at
        // zero-based position 1.
        QVERIFY(source.findFirst(QStringLiteral("nombre"), QStringLiteral("luis")));
        QCOMPARE(source.text(QStringLiteral("cedula")), QStringLiteral("2"));
        QCOMPARE(source.position(), 1);
        // Within a narrowed set only its own records are found.
        source.setRecordSource(RecordSource::whereEquals(QStringLiteral("conductores"), QStringLiteral("cedula"), QStringLiteral("4")));
        QVERIFY(source.refresh());
        // The narrowed set holds only cedula 4, EVA, so LUIS there is not found.
        QVERIFY(!source.findFirst(QStringLiteral("nombre"), QStringLiteral("LUIS")));
        QVERIFY(source.findFirst(QStringLiteral("nombre"), QStringLiteral("EVA")));
    }

    void addEditDeleteAndLastModified()
    {
        test::TestFolder folder;
        addDrivers(folder, { QStringLiteral("ANA") });
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("conductores")));
        QVERIFY(source.refresh());
        // Counts currentChanged emissions across the add below.
        QSignalSpy moved(&source, &DataSource::currentChanged);

        source.addNew();
        source.setValue(QStringLiteral("cedula"), QStringLiteral("77"));
        source.setValue(QStringLiteral("nombre"), QStringLiteral("PEÑA"));
        source.setValue(QStringLiteral("fecha_v"), QStringLiteral("01/02/2030"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM conductores")).toInt(), 1); // nothing before update
        // The new row is written only by update, which also raises the record count from 1 to 2.
        QVERIFY(source.update());
        QCOMPARE(source.recordCount(), 2);
        // moveToLastModified puts the cursor back on the record that update just stored.
        source.moveToLastModified();
        QCOMPARE(source.text(QStringLiteral("nombre")), QStringLiteral("PEÑA"));
        QVERIFY(moved.count() > 0);

        source.edit();
        source.setValue(QStringLiteral("nombre"), QStringLiteral("PEÑA LÓPEZ"));
        // cancelUpdate drops the pending change, so the stored name shows again.
        source.cancelUpdate();
        QCOMPARE(source.text(QStringLiteral("nombre")), QStringLiteral("PEÑA"));
        source.edit();
        source.setValue(QStringLiteral("nombre"), QStringLiteral("PEÑA LÓPEZ"));
        QVERIFY(source.update());
        QCOMPARE(source.text(QStringLiteral("nombre")), QStringLiteral("PEÑA LÓPEZ"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT nombre FROM conductores WHERE cedula = '77'")).toString(),
                 QStringLiteral("PEÑA LÓPEZ"));

        QVERIFY(source.deleteCurrent());
        // After deleting and refreshing, only ANA is left and becomes current.
        QVERIFY(source.refresh());
        QCOMPARE(source.recordCount(), 1);
        QCOMPARE(source.text(QStringLiteral("nombre")), QStringLiteral("ANA"));
    }

    void aLongRouteIsStoredWhole()
    {
        test::TestFolder folder;
        // 13 copies of a 25-character stop list make 325 characters, cut to 320, which must come
        // back unshortened.
        const QString route = QString(QStringLiteral("BOGOTA - TUNJA - DUITAMA ")).repeated(13).left(320);
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("zolb")));
        QVERIFY(source.refresh());
        source.addNew();
        source.setValue(QStringLiteral("nzolb"), QStringLiteral("1"));
        source.setValue(QStringLiteral("destino_ct"), route);
        QVERIFY(source.update());
        source.moveToLastModified();
        QCOMPARE(source.text(QStringLiteral("destino_ct")), route);
    }

    void listsReadWholeInNaturalOrder_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("expected");
        // The second driver gets only a cedula, so its null nombre reads as empty text in the
        // whole-table row.
        const QString all = QStringLiteral("ZULMA,,ÑUÑOA PEÑA,JOSÉ O'HARA,ANA");
        QTest::newRow("whole table, a null as empty text") << QString() << QVariantList() << all.split(QLatin1Char(','));
        // startsWithCondition takes two bound values, the prefix and prefixUpperBound of it, so
        // the match is a range over the folded text.
        QTest::newRow("text bound, folded prefix") << store::startsWithCondition(QStringLiteral("conductores"), QStringLiteral("nombre"))
                                                   << QVariantList { QStringLiteral("ñu"), store::prefixUpperBound(QStringLiteral("ñu")) }
                                                   << QStringList { QStringLiteral("ÑUÑOA PEÑA") };
        QTest::newRow("apostrophe bound") << store::equalsCondition(QStringLiteral("conductores"), QStringLiteral("nombre"))
                                          << QVariantList { QStringLiteral("josé o'hara") } << QStringList { QStringLiteral("JOSÉ O'HARA") };
        // The rows get rowids 1 to 5 in insertion order, so rowid > 3 gives the last two names.
        QTest::newRow("whole number bound") << QStringLiteral("rowid > ?") << QVariantList { 3 }
                                            << QStringList { QStringLiteral("JOSÉ O'HARA"), QStringLiteral("ANA") };
        // A null bound value never compares equal in SQL, so not even the row with a null nombre
        // matches.
        QTest::newRow("null text bound matches nothing") << QStringLiteral("nombre = ?") << QVariantList { QVariant(QString()) } << QStringList();
    }
    void listsReadWholeInNaturalOrder()
    {
        QFETCH(QString, where);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, expected);
        test::TestFolder folder;
        addDrivers(folder, { QStringLiteral("ZULMA") });
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO conductores (cedula) VALUES ('2')")));
        addDrivers(folder, { QStringLiteral("ÑUÑOA PEÑA"), QStringLiteral("JOSÉ O'HARA"), QStringLiteral("ANA") });
        const RecordSource source { QStringLiteral("conductores"), {}, where, values };
        // columnTexts returns the list wrapped in std::optional, and takes the field name in any
        // case.
        QCOMPARE(store::columnTexts(folder.session.database, source, QStringLiteral("NOMBRE")), std::optional(expected));

        // The record set holds the same records in the same order.
        DataSource set(folder.session.database);
        set.setRecordSource(source);
        QVERIFY(set.refresh());
        QCOMPARE(names(set, QStringLiteral("nombre")), expected);
        QCOMPARE(folder.prompter.count(), 0);
    }

    void listReadErrorsReachTheOperator()
    {
        test::TestFolder folder;
        addDrivers(folder, { QStringLiteral("ANA") });
        // A field the table does not have never reaches the statement.
        QCOMPARE(store::columnTexts(folder.session.database, RecordSource::wholeTable(QStringLiteral("conductores")),
                                    QStringLiteral("nombre FROM zolb --")), std::nullopt);
        QCOMPARE(folder.prompter.count(), 0);
        // The condition names a column the table lacks, so the statement fails at run time.
        const RecordSource broken { QStringLiteral("conductores"), {}, QStringLiteral("no_such_column = ?"), { 1 } };
        QCOMPARE(store::columnTexts(folder.session.database, broken, QStringLiteral("nombre")), std::nullopt);
        // This statement failure, unlike the refused field name above, is reported to the
        // operator, with a message prefix that names a list read.
        QCOMPARE(folder.prompter.count(), 1);
        QVERIFY(folder.prompter.lastText().startsWith(QStringLiteral("Error de la base de datos al leer la lista")));

        DataSource set(folder.session.database);
        set.setRecordSource(broken);
        QVERIFY(!set.refresh());
        // A failed refresh leaves an empty set and a lastError, and adds a second message whose
        // prefix names a record read.
        QCOMPARE(set.recordCount(), 0);
        QVERIFY(!set.lastError().isEmpty());
        QCOMPARE(folder.prompter.count(), 2);
        QVERIFY(folder.prompter.lastText().startsWith(QStringLiteral("Error de la base de datos al leer los registros")));
    }

    void storeErrorsReachTheOperator()
    {
        test::TestFolder folder;
        DataSource source(folder.session.database);
        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("zolb")));
        QVERIFY(source.refresh());
        for (int i = 0; i < 2; ++i) {
            source.addNew();
            source.setValue(QStringLiteral("nzolb"), QStringLiteral("SAME"));
            // nzolb must be unique, so the first insert succeeds and the second fails.
            QCOMPARE(source.update(), i == 0); // extract numbers are unique
        }
        QCOMPARE(folder.prompter.count(), 1);
        QVERIFY(folder.prompter.lastText().startsWith(QStringLiteral("Error de la base de datos al guardar el registro")));
        QVERIFY(!source.lastError().isEmpty());
        // The failed update leaves the new record pending in edit mode, and the table still holds
        // one row.
        QVERIFY(source.isEditing()); // the record stays pending, nothing half-stored
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 1);

        source.setRecordSource(RecordSource::wholeTable(QStringLiteral("no_such_table")));
        // Refreshing a missing table fails and produces the second message for the operator.
        QVERIFY(!source.refresh());
        QCOMPARE(folder.prompter.count(), 2);
    }
};

// Creates a main with a QCoreApplication, so the tests need no GUI.
QTEST_GUILESS_MAIN(TestDataSource)
#include "tst_datasource.moc"
