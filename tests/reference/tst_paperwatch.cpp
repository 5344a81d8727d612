/*
 * Tests for the paper-expiry rules. checkTrip judges one trip against vehicle and driver papers.
 * readLapsingPapers and matches list and narrow the stored papers that lapse soon.
 * WatchSettings::load reads the [vencimientos] section of zolb.ini, and the CSV writer exports the
 * list. The trip tests call pure functions, while the watch, settings and CSV tests work on a
 * TestFolder database and files, using the local helpers readCsv and replaceWatchSection.
 */
#include "base/csvfile.h"
#include "base/installationsettings.h"
#include "issue/tripcheck.h"
#include "reference/paperwatch.h"
#include "store/values.h"
#include "support/testfolder.h"

#include <QFile>
#include <QTest>

using namespace zolb;
using reference::Holder;
using reference::Paper;
using When = issue::TripLapse::When;

// These declarations let QTest::addColumn and QFETCH carry the optional timing and the setting
// enum.
Q_DECLARE_METATYPE(std::optional<When>)
Q_DECLARE_METATYPE(base::LapseOnIssue)

namespace {

// The checked trip runs from 10 to 14 March 2024, both days included.
const QDate kFirst(2024, 3, 10);
const QDate kLast(2024, 3, 14);

QString dmy(const QDate &date)
{
    return store::toDmy(date);
}

// A CSV read as a spreadsheet reads it: ';' between fields, quoted fields with doubled quotes, CR LF lines.
QList<QStringList> readCsv(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Only CR LF ends a row; a bare LF stays inside the field. A last row without a closing CR LF
    // is not returned, and CSV written by csvDocument ends every row with CR LF.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote character and a single quote closes
            // the quoted part.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

namespace zolb::test {

// Puts section in place of the [vencimientos] that zolb.ini holds.
inline bool replaceWatchSection(const QString &ini, const QString &section)
{
    QFile file(ini);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList kept;
    bool inside = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A line starting with '[' opens a section. Lines are dropped only while the open section
        // is [vencimientos], its header included, so every other section survives.
        if (line.startsWith(QLatin1Char('[')))
            inside = line.trimmed() == QLatin1String("[vencimientos]");
        if (!inside)
            kept << line;
    }
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The new section is appended after the kept lines. An empty section just removes
    // [vencimientos], which is how the "none" row tests the defaults.
    return file.write((kept.join(QLatin1Char('\n')) + QLatin1Char('\n') + section).toUtf8()) > 0;
}

} // namespace zolb::test

class TestPaperWatch : public QObject
{
    Q_OBJECT

private slots:
    // One paper of each kind of timing, on a trip from the 10th to the 14th, under both settings.
    void aTripIsCheckedAgainstEachPaper_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<base::LapseOnIssue>("setting");
        QTest::addColumn<std::optional<When>>("when");
        // Each case is added twice, once per setting, since the timing must not depend on the
        // setting. 9 March gives BeforeTrip, 12 and 14 March give DuringTrip, and 15 March gives
        // no lapse.
        const auto both = [](const char *name, const QString &date, std::optional<When> when) {
            QTest::addRow("%s, advertir", name) << date << base::LapseOnIssue::Warn << when;
            QTest::addRow("%s, bloquear", name) << date << base::LapseOnIssue::Block << when;
        };
        both("lapsed before the trip", dmy(kFirst.addDays(-1)), When::BeforeTrip);
        both("lapses on the first day", dmy(kFirst), When::OnFirstDay);
        both("lapses during the trip", dmy(kFirst.addDays(2)), When::DuringTrip);
        both("lapses on the last day", dmy(kLast), When::DuringTrip);
        both("lapses after the trip", dmy(kLast.addDays(1)), std::nullopt);
        both("unrecorded", QString(), std::nullopt);
        both("an empty masked box", QStringLiteral("__/__/____"), std::nullopt);
        both("no date", QStringLiteral("31/02/2024"), std::nullopt);
    }
    // The SOAT and the licence get the same date, while the operation card lapses 100 days after
    // the trip and must never appear. Any lapse yields two entries, vehicle first, and only the
    // Block setting makes the check block.
    void aTripIsCheckedAgainstEachPaper()
    {
        QFETCH(QString, date);
        QFETCH(base::LapseOnIssue, setting);
        QFETCH(std::optional<When>, when);
        // The same date on a vehicle paper and on a driver's licence.
        issue::TripPapers papers { QStringLiteral("ABC 123"),
                                   { { Paper::OperationCard, dmy(kLast.addDays(100)) }, { Paper::Soat, date } },
                                   { { QStringLiteral("79123456"), QStringLiteral("PEÑA LUIS"), date } } };
        const issue::TripCheck check = issue::checkTrip(papers, kFirst, kLast, setting);
        if (!when) {
            QVERIFY(check.clean());
            QVERIFY(!check.blocks);
            QVERIFY(check.message().isEmpty());
            return;
        }
        const QDate lapse = store::parseDmy(date);
        QCOMPARE(check.lapses,
                 (QList<issue::TripLapse> {
                     { Holder::Vehicle, QStringLiteral("ABC 123"), QString(), Paper::Soat, lapse, *when },
                     { Holder::Driver, QStringLiteral("79123456"), QStringLiteral("PEÑA LUIS"), Paper::DrivingLicence, lapse, *when } }));
        QCOMPARE(check.blocks, setting == base::LapseOnIssue::Block);
        // One message names each paper with its date, and ends in the question or the refusal.
        const QString message = check.message();
        QVERIFY2(message.contains(QStringLiteral("VEHICULO ABC 123: SOAT ")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("CONDUCTOR 79123456 PEÑA LUIS: LICENCIA DE CONDUCCION ")), qPrintable(message));
        // The date appears once for the SOAT and once for the licence, so it must occur exactly
        // twice in the message.
        QCOMPARE(message.count(date), 2);
        QVERIFY(!message.contains(QStringLiteral("TARJETA DE OPERACION")));
        if (setting == base::LapseOnIssue::Block)
            QVERIFY(message.endsWith(QStringLiteral("[vencimientos] al_expedir=bloquear).")));
        else
            QVERIFY(message.endsWith(QStringLiteral("Desea expedir el extracto de todos modos S/N")));
        QVERIFY(check.actNote().contains(QStringLiteral("SOAT ") + date));
    }

    // A trip with no first day checks nothing, even against a SOAT that lapsed in 2020.
    void aTripWithoutItsFirstDayChecksNothing()
    {
        issue::TripPapers papers { QStringLiteral("ABC 123"), { { Paper::Soat, QStringLiteral("01/01/2020") } }, {} };
        QVERIFY(issue::checkTrip(papers, QDate(), kLast, base::LapseOnIssue::Block).clean());
        // Without a last day the trip is its first day.
        papers.vehicle = { { Paper::Soat, dmy(kFirst.addDays(1)) } };
        QVERIFY(issue::checkTrip(papers, kFirst, QDate(), base::LapseOnIssue::Block).clean());
    }

    // The watch as the store gives it: lapsed (also today) and lapsing within the days, soonest first;
    // later and unrecorded dates are left out.
    void theWatchListsWhatLapsesSoonestFirst()
    {
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        const QDate today = QDate::currentDate();
        // ABC 123 has an operation card 400 days out (too late to list), a SOAT in 5 days and an
        // inspection today. Its fecha_rcc is an empty string and its fecha_rce is a NULL of string
        // type; neither must be listed.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO vehiculos (placa, marca, clase, fecha_op, fecha_soat, fecha_tecnomecanica, "
                                           "fecha_rcc, fecha_rce) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                            { QStringLiteral("ABC 123"), QStringLiteral("CITROËN"), QStringLiteral("BUS"), dmy(today.addDays(400)),
                              dmy(today.addDays(5)), dmy(today), QString(), QVariant(QMetaType::fromType<QString>()) }));
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO vehiculos (placa, fecha_op) VALUES ('XYZ 789', ?)"),
                            { dmy(today.addDays(-3)) }));
        // Licences lapsing in 30 and 31 days test that the 30-day window includes its last day.
        // Driver 3 has no date.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre, fecha_v) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?)"),
                            { QStringLiteral("1"), QStringLiteral("ÑUSTES ANA"), dmy(today.addDays(30)),
                              QStringLiteral("2"), QStringLiteral("PEÑA LUIS"), dmy(today.addDays(31)),
                              QStringLiteral("3"), QStringLiteral("SIN FECHA"), QString() }));

        const reference::WatchResult watch = reference::readLapsingPapers(folder.session.database, today, 30);
        QVERIFY2(watch.ok, qPrintable(watch.error));
        // Papers are ordered by days left: -3, 0, 5, 30. A vehicle's description joins its marca
        // and clase.
        QCOMPARE(watch.papers,
                 (QList<reference::LapsingPaper> {
                     { Holder::Vehicle, QStringLiteral("XYZ 789"), QString(), Paper::OperationCard, today.addDays(-3), -3 },
                     { Holder::Vehicle, QStringLiteral("ABC 123"), QStringLiteral("CITROËN BUS"), Paper::TechnicalInspection, today, 0 },
                     { Holder::Vehicle, QStringLiteral("ABC 123"), QStringLiteral("CITROËN BUS"), Paper::Soat, today.addDays(5), 5 },
                     { Holder::Driver, QStringLiteral("1"), QStringLiteral("ÑUSTES ANA"), Paper::DrivingLicence, today.addDays(30), 30 } }));
        QCOMPARE(reference::urgencyOf(0), reference::Urgency::Lapsed);
        QCOMPARE(reference::urgencyOf(5), reference::Urgency::ThisWeek);
        QCOMPARE(reference::urgencyOf(30), reference::Urgency::Later);

        // Narrowed as the operator narrows it.
        const auto keys = [&](const reference::WatchFilter &filter) {
            QStringList shown;
            for (const reference::LapsingPaper &p : watch.papers)
                if (reference::matches(p, filter))
                    shown << p.key + QLatin1Char(' ') + reference::paperName(p.paper);
            return shown;
        };
        // A filter is {holder, paper, days}, where nullopt means any. A limit of 0 keeps only
        // papers already lapsed or lapsing today.
        QCOMPARE(keys({ Holder::Driver, std::nullopt, 30 }), QStringList { "1 LICENCIA DE CONDUCCION" });
        QCOMPARE(keys({ std::nullopt, Paper::Soat, 30 }), QStringList { "ABC 123 SOAT" });
        QCOMPARE(keys({ std::nullopt, std::nullopt, 0 }),
                 (QStringList { "XYZ 789 TARJETA DE OPERACION", "ABC 123 REVISION TECNICO-MECANICA" }));
    }

    // Only a date as the mask writes it counts, for a vehicle's paper and a licence alike; whatever else the
    // column holds (written by another tool, or before the boxes checked it) is left out, never guessed at.
    void onlyAMaskedDateIsWatched_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listed");
        const QString today = dmy(QDate::currentDate());
        QTest::newRow("masked date") << today << true;
        QTest::newRow("blank before") << QLatin1Char(' ') + today << false;
        QTest::newRow("blank after") << today + QLatin1Char(' ') << false;
        QTest::newRow("blank inside") << QStringLiteral("1 /01/2020") << false;
        QTest::newRow("no such day") << QStringLiteral("31/02/2020") << false;
        QTest::newRow("short form") << QStringLiteral("1/2/2020") << false;
        QTest::newRow("year first") << QStringLiteral("2020-01-01") << false;
        QTest::newRow("not a digit") << QStringLiteral("0É/01/2020") << false;
    }

    // The same stored text goes into a vehicle's SOAT and a driver's licence, so a date that is
    // accepted lists both papers and a rejected one lists neither.
    void onlyAMaskedDateIsWatched()
    {
        QFETCH(QString, stored);
        QFETCH(bool, listed);
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO vehiculos (placa, fecha_soat) VALUES ('ABC 123', ?)"), { stored }));
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO conductores (cedula, nombre, fecha_v) VALUES ('1', 'ANA', ?)"), { stored }));
        const reference::WatchResult watch = reference::readLapsingPapers(folder.session.database, QDate::currentDate(), 30);
        QVERIFY2(watch.ok, qPrintable(watch.error));
        QCOMPARE(watch.papers.size(), listed ? 2 : 0);
    }

    // With no section the defaults are 30 days and Warn. Blanks after '=' and a capitalised word
    // are accepted. A bad value keeps the default and produces a problem naming the bad entry;
    // when a key is given twice, both problems are expected to name dias.
    void theSettingsAreReadOrNamedWhenDamaged_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("days");
        QTest::addColumn<base::LapseOnIssue>("onIssue");
        QTest::addColumn<QString>("daysProblemKey");
        QTest::addColumn<QString>("onIssueProblemKey");
        QTest::newRow("none") << QString() << 30 << base::LapseOnIssue::Warn << QString() << QString();
        QTest::newRow("set") << "[vencimientos]\ndias= 45\nal_expedir=Bloquear\n" << 45 << base::LapseOnIssue::Block
                             << QString() << QString();
        QTest::newRow("advertir") << "[vencimientos]\nal_expedir=advertir\n" << 30 << base::LapseOnIssue::Warn
                                  << QString() << QString();
        QTest::newRow("days not a number") << "[vencimientos]\ndias=treinta\n" << 30 << base::LapseOnIssue::Warn
                                           << "dias=treinta" << QString();
        QTest::newRow("negative days") << "[vencimientos]\ndias=-5\n" << 30 << base::LapseOnIssue::Warn << "dias=-5"
                                       << QString();
        QTest::newRow("unknown word") << "[vencimientos]\nal_expedir=avisar\n" << 30 << base::LapseOnIssue::Warn
                                      << QString() << "al_expedir=avisar";
        QTest::newRow("key given twice") << "[vencimientos]\ndias=10\ndias=20\n" << 30 << base::LapseOnIssue::Warn
                                         << "dias" << "dias";
    }
    void theSettingsAreReadOrNamedWhenDamaged()
    {
        QFETCH(QString, section);
        QFETCH(int, days);
        QFETCH(base::LapseOnIssue, onIssue);
        QFETCH(QString, daysProblemKey);
        QFETCH(QString, onIssueProblemKey);
        test::TestFolder folder;
        QVERIFY(test::replaceWatchSection(folder.file(QStringLiteral("zolb.ini")), section));
        const base::WatchSettings settings = base::WatchSettings::load(folder.path());
        QCOMPARE(settings.days, days);
        QCOMPARE(settings.onIssue, onIssue);
        // An empty expected key means there must be no problem. Otherwise the problem text must
        // name the file, the section and the offending entry.
        for (const auto &[problem, key] : { std::pair { settings.daysProblem, daysProblemKey },
                                            std::pair { settings.onIssueProblem, onIssueProblemKey } }) {
            QCOMPARE(problem.isEmpty(), key.isEmpty());
            if (key.isEmpty())
                continue;
            QVERIFY2(problem.contains(QStringLiteral("zolb.ini")) && problem.contains(QStringLiteral("vencimientos"))
                         && problem.contains(key),
                     qPrintable(problem));
        }
    }

    // Read back as a spreadsheet reads it: accents, separators, and names holding ';' or '"'.
    void aCsvReadsBackAsWritten()
    {
        // The rows cover a ';' inside a field, quotes inside a field, surrounding blanks and an
        // empty field, and each must survive the round trip unchanged.
        const QList<QStringList> rows { { QStringLiteral("PLACA / CEDULA"), QStringLiteral("NOMBRE"), QStringLiteral("DIAS") },
                                        { QStringLiteral("1"), QStringLiteral("PEÑA; LUIS"), QStringLiteral("-3") },
                                        { QStringLiteral("2"), QStringLiteral("TRANSPORTES \"EL ÉXITO\""), QStringLiteral("0") },
                                        { QStringLiteral("3"), QStringLiteral(" CON BLANCOS "), QString() } };
        const QByteArray bytes = base::csvDocument(rows);
        // The document starts with the UTF-8 byte order mark, which is skipped with mid(3) before
        // parsing.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("1;\"PEÑA; LUIS\";-3\r\n"));
        QCOMPARE(readCsv(bytes.mid(3)), rows);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.csv"));
        QString error;
        QVERIFY(base::writeCsvFile(path, rows, &error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // Writing into a directory that does not exist fails, and the error text names the file.
        QVERIFY(!base::writeCsvFile(dir.filePath(QStringLiteral("no/existe/lista.csv")), rows, &error));
        QVERIFY(error.contains(QStringLiteral("lista.csv")));
    }
};

QTEST_GUILESS_MAIN(TestPaperWatch)
#include "tst_paperwatch.moc"
