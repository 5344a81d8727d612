/*
 * Checks that the program recovers when its PostgreSQL connection is lost, and runs only when the
 * test folder lives on a server. ServerDesk seeds an issue desk and performs each read the screens
 * perform. serverDown and restartServer stop and start the shared PgServer, the first with a guard
 * that brings it back. Network is a loopback relay between the program and the server that can
 * drop the connection at the next COMMIT it carries. Operator answers yes to every question an
 * ExtractIssuer asks, and can act while asked. The tests go from plain reads after a restart to
 * screen lookups, GRABAR, the company screen, commit checks and cut commits.
 */
#include "issuedesk.h"

#include "document/pdfsigner.h"
#include "issue/extractissuer.h"

#include "base/defaultpictures.h"
#include "issue/columnvalues.h"
#include "issue/numbering.h"
#include "screens/reference/empresa.h"
#include "query/extractsearch.h"
#include "store/actlog.h"
#include "store/datasource.h"
#include "store/dialect.h"
#include "store/extractrecord.h"
#include "store/reconnect.h"
#include "support/pgserver.h"
#include "support/sampleextract.h"

#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace zolb;
using namespace zolb::test;

namespace {

// Each value selects one case of ServerDesk::read. The enum is declared as a metatype below so it
// can be a QTest column.
enum class Read { Party, Vehicle, Driver, PlateList, Company, Consecutive, Search, Viewer };

// A desk with a company, one party, one vehicle, one driver, a counter and one stored extract.
struct ServerDesk : IssueDesk {
    // The counter is set to "0006", so the next consecutive is "0007", which is what the
    // Consecutive read and serverForm expect. A failed insert of the sample extract only warns, so
    // it shows up later as a failed Search or Viewer read.
    ServerDesk()
    {
        base::writeDefaultPictures(folder.path());
        addContratante(QStringLiteral("900555"), QStringLiteral("COLEGIO ANDINO"));
        addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("77"), dmyFromToday(200));
        addConductor(QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), dmyFromToday(300));
        setCounter(QStringLiteral("0006"));
        QSqlError error;
        if (!store::insertExtract(session().database, sampleExtract(), &error))
            qWarning("%s", qPrintable(error.text()));
    }

    // What the read gives, as the screens ask for it; nothing when it failed.
    std::optional<QString> read(Read read)
    {
        const store::Database &database = session().database;
        // lookUp selects the rows where one field equals the key and returns the shown field's
        // text. A failed refresh, which is what a lost connection gives, yields nothing rather
        // than an empty text.
        auto lookUp = [&](const char *table, const char *field, const char *key, const char *shown) -> std::optional<QString> {
            store::DataSource source(database);
            source.setRecordSource(store::RecordSource::whereEquals(QLatin1String(table), QLatin1String(field),
                                                                    QString::fromUtf8(key)));
            if (!source.refresh())
                return std::nullopt;
            return source.text(QLatin1String(shown));
        };
        switch (read) {
        case Read::Party:
            return lookUp("contratante", "nit", "900555", "razon");
        case Read::Vehicle:
            return lookUp("vehiculos", "placa", "ABC 123", "num_int");
        case Read::Driver:
            return lookUp("conductores", "cedula", "111", "nombre");
        case Read::PlateList: {
            // All plates are joined with commas. With the desk's one vehicle the answer is just
            // "ABC 123".
            const auto plates = store::columnTexts(database, store::RecordSource::wholeTable(QStringLiteral("vehiculos")),
                                                   QStringLiteral("placa"));
            return plates ? std::optional<QString>(plates->join(u',')) : std::nullopt;
        }
        case Read::Company: {
            store::DataSource empresa(database);
            const auto ids = issue::readCompanyIds(empresa);
            // The three ids are concatenated. With the desk's company this gives "208" + "0034" +
            // "14" = "208003414".
            return ids ? std::optional<QString>(ids->officeCode + ids->resolution + ids->shortYear) : std::nullopt;
        }
        case Read::Consecutive: {
            store::DataSource counter(database);
            counter.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
            return issue::readNextConsecutive(counter);
        }
        case Read::Search: {
            const auto hits = query::ExtractSearch(database).byPlate(QStringLiteral("ABC 123"));
            // An empty hit list counts as a failure, just like a failed query.
            return hits && !hits->isEmpty() ? std::optional<QString>(hits->first().nzolb) : std::nullopt;
        }
        case Read::Viewer: {
            const store::ExtractLookup found = store::lookUpExtract(database, sampleExtract().nzolb);
            return found.record ? std::optional<QString>(found.record->contratante) : std::nullopt;
        }
        }
        // Reached only for a value outside the enum; it also gives every path a return.
        return std::nullopt;
    }

    // Gives the "host:port" text that the messages about an unreachable server are expected to
    // contain.
    QString server() const { return QStringLiteral("%1:%2").arg(PgServer::shared().host()).arg(PgServer::shared().port()); }
};

// The server stopped for the scope of a guard, and started again whatever the test's outcome.
[[nodiscard]] auto serverDown()
{
    // A failed stop is only warned about, and the test goes on.
    const bool stopped = PgServer::shared().stop();
    if (!stopped)
        qWarning("%s", qPrintable(PgServer::shared().error()));
    // The guard restarts the server only if it is still down, so a test that already started it
    // again gets no second start. [[nodiscard]] matters: a discarded guard would be destroyed at
    // once and restart the server immediately.
    return qScopeGuard([] {
        if (!PgServer::shared().isRunning())
            PgServer::shared().start();
    });
}

bool restartServer()
{
    // Short-circuits, so start is not tried when stop fails.
    return PgServer::shared().stop() && PgServer::shared().start();
}

// The network between the program and the server, on loopback: it passes everything, until it is told
// to cut the connection at the next COMMIT the program sends, either after the server answered it (the
// extract stored, the answer lost) or before the server saw it (nothing stored); cut and closed, it takes
// no new connection either, as a network that stays down.
class Network
{
public:
    // None passes everything. AfterCommit forwards the COMMIT and swallows the answer.
    // BeforeCommit drops the COMMIT. AfterCommitAndStayDown also refuses every later connection.
    enum class Cut { None, AfterCommit, BeforeCommit, AfterCommitAndStayDown };

    // Binding to port 0 lets the system pick a free loopback port, which getsockname reads back.
    // If any step fails, m_port stays 0, which the test checks before use. The accept thread
    // starts either way.
    explicit Network(quint16 serverPort)
        : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listener, 16) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] { accept(); });
    }
    // Order matters here. m_stopping is set first, and shutdown wakes the blocked accept. The
    // accept thread is joined before the lock is taken, so no pipe can be added while the pipes
    // are joined. Each pipe polls with a 200 ms timeout, sees m_stopping and ends.
    ~Network()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_accepting.join();
        std::lock_guard lock(m_mutex);
        for (std::thread &pipe : m_pipes)
            pipe.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    // The cut applies to the first received chunk that contains a COMMIT, on any relayed
    // connection, and happens only once.
    void cutAtNextCommit(Cut cut) { m_cut = cut; }
    // Set by the pipe that performed the cut, so the test can tell that the issue really passed
    // through the relay.
    bool cutDone() const { return m_cutDone; }

private:
    static sockaddr_in loopback(quint16 port)
    {
        // Port and address are put in network byte order, as bind and connect need.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    void accept()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            // An accept error, including the one shutdown causes, or a stop ends the loop. A
            // connection accepted just as stopping began is closed, not relayed.
            if (client < 0 || m_stopping) {
                if (client >= 0)
                    ::close(client);
                return;
            }
            // Once the network stays down, each reconnect attempt by the program is accepted and
            // closed at once, so it fails like an unreachable server.
            if (m_down) {
                ::close(client);
                continue;
            }
            std::lock_guard lock(m_mutex);
            // Each client gets its own relay thread. The vector is shared with the destructor,
            // hence the lock.
            m_pipes.emplace_back([this, client] { pass(client); });
        }
    }
    // Passes bytes both ways until either side closes, or the cut comes.
    void pass(int client)
    {
        // Each relayed client gets its own new connection to the real server. If that connect
        // fails, both sockets are closed and the client sees a dropped connection.
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(m_serverPort);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        // These are the bytes the program sends for a plain COMMIT. They are found only when they
        // lie wholly inside one received chunk.
        static const QByteArray commit = QByteArrayLiteral("Q\0\0\0\x0b" "COMMIT\0");
        char buffer[65536];
        // The 200 ms poll timeout makes the loop recheck m_stopping and m_down even when no bytes
        // move.
        pollfd both[2] = { { client, POLLIN, 0 }, { server, POLLIN, 0 } };
        while (!m_stopping && !m_down) {
            if (::poll(both, 2, 200) <= 0)
                continue;
            if (both[0].revents) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                // m_cut is read once, so the test and the reset below act on the same value even
                // if the test thread changes it meanwhile.
                const Cut cut = m_cut;
                if (cut != Cut::None && QByteArray::fromRawData(buffer, int(got)).contains(commit)) {
                    // Cleared before acting, so only one COMMIT is cut.
                    m_cut = Cut::None;
                    // For the After variants the chunk reaches the server, and the server's answer
                    // is awaited for up to 10 s and discarded, so the commit lands but the program
                    // never hears of it. BeforeCommit skips all this, and the COMMIT is lost.
                    if (cut != Cut::BeforeCommit) {
                        ::send(server, buffer, size_t(got), MSG_NOSIGNAL);
                        // The server's answer is read and never passed on.
                        pollfd answer { server, POLLIN, 0 };
                        if (::poll(&answer, 1, 10000) > 0)
                            ::recv(server, buffer, sizeof buffer, 0);
                    }
                    // m_down is set before m_cutDone, so by the time the test sees the cut, new
                    // connections are already refused in the stay-down case. The break then closes
                    // both sockets.
                    m_down = cut == Cut::AfterCommitAndStayDown;
                    m_cutDone = true;
                    break;
                }
                // A short send counts as failure and ends this relay.
                if (::send(server, buffer, size_t(got), MSG_NOSIGNAL) != got)
                    break;
            }
            if (both[1].revents) {
                // Server-to-client traffic is relayed the same way, without inspection.
                const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
                if (got <= 0 || ::send(client, buffer, size_t(got), MSG_NOSIGNAL) != got)
                    break;
            }
        }
        ::close(server);
        ::close(client);
    }

    quint16 m_serverPort;
    // The relay's own listening port, which the program connects to. It stays 0 if setting up the
    // listener failed.
    quint16 m_port = 0;
    int m_listener = -1;
    std::thread m_accepting;
    std::mutex m_mutex;
    std::vector<std::thread> m_pipes;
    // These flags and m_cut are shared between the test thread, the accept thread and every pipe,
    // hence the atomics.
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_down { false };
    std::atomic<bool> m_cutDone { false };
    std::atomic<Cut> m_cut { Cut::None };
};

// The operator of an issue without a window: every question answered yes, optionally with something
// done meanwhile.
struct Operator : issue::IssueSteps {
    // Runs inside confirm, so a test can act, for example stop the server, while the issuer waits
    // for an answer. asked counts the confirmations.
    std::function<void()> whenAsked;
    int asked = 0;
    // Never gives a certificate password.
    std::optional<QString> certificatePassword(const QString &) override { return std::nullopt; }
    void codeMade() override {}
    bool confirm(const QString &) override
    {
        ++asked;
        if (whenAsked)
            whenAsked();
        return true;
    }
};

// The form the desk's party, vehicle and driver fill.
issue::IssueForm serverForm()
{
    // consecutivo "0007" is the desk's counter "0006" plus one. The party, vehicle and driver are
    // the ones ServerDesk seeded, so the issue finds them all. The expected number is "208003414"
    // + current year + "0012" + "0007".
    issue::IssueForm f;
    f.consecutivo = QStringLiteral("0007");
    f.contrato = QStringLiteral("0012");
    f.contractYear = QString::number(QDate::currentDate().year());
    f.objeto = QStringLiteral("TRANSPORTE DE PERSONAL");
    f.tipoServicio = QStringLiteral("ESCOLAR");
    f.values.destino_ct = QStringLiteral("BOGOTA - TUNJA");
    f.values.fecha_inicial = QDate::currentDate();
    f.values.fecha_final = QDate::currentDate().addDays(30);
    f.values.nit_ct = QStringLiteral("900555");
    f.values.contratante = QStringLiteral("COLEGIO ANDINO");
    f.values.placa = QStringLiteral("ABC 123");
    f.values.modelo = QStringLiteral("2020");
    f.values.marca = QStringLiteral("CHEVROLET");
    f.values.num_int = QStringLiteral("77");
    f.values.num_top = QStringLiteral("TO-77");
    f.values.clase = QStringLiteral("BUSETA");
    f.conductores = { { QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), QStringLiteral("LIC111"), dmyFromToday(300) } };
    return f;
}

} // namespace

Q_DECLARE_METATYPE(Read)

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skips unless the test folder is on a server, then requires the shared server to be
        // running before any test.
        if (!TestFolder::onServer())
            QSKIP("a server's connection is what is lost here: the PostgreSQL run covers it");
        QVERIFY2(PgServer::shared().isRunning(), qPrintable(PgServer::shared().error()));
    }

    // The server restarts while the program stands idle: every read of the program is answered at once,
    // on a connection made again, and the operator is told nothing.
    void everyReadIsAnsweredAfterTheServerRestarted_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("answer");
        QTest::newRow("party by NIT") << Read::Party << QStringLiteral("COLEGIO ANDINO");
        QTest::newRow("vehicle by plate") << Read::Vehicle << QStringLiteral("77");
        QTest::newRow("driver by cedula") << Read::Driver << QStringLiteral("LUIS PEREZ");
        QTest::newRow("plate list") << Read::PlateList << QStringLiteral("ABC 123");
        QTest::newRow("company") << Read::Company << QStringLiteral("208003414");
        QTest::newRow("consecutive") << Read::Consecutive << QStringLiteral("0007");
        QTest::newRow("query search") << Read::Search << sampleExtract().nzolb;
        QTest::newRow("viewer") << Read::Viewer << sampleExtract().contratante;
    }
    void everyReadIsAnsweredAfterTheServerRestarted()
    {
        QFETCH(Read, read);
        ServerDesk desk;
        // Reading once before the restart shows the answer is right to begin with, so the second
        // read proves the reconnect rather than merely passing.
        QTEST(desk.read(read).value_or(QStringLiteral("(falló)")), "answer");
        QVERIFY2(restartServer(), qPrintable(PgServer::shared().error()));

        QTEST(desk.read(read).value_or(QStringLiteral("(falló)")), "answer");
        // An empty prompter shows the reconnect happened without any message to the operator.
        QCOMPARE(desk.prompter().texts(), QStringList());
    }

    // With the server down a key typed into the issue screen cannot be looked up: the operator reads that the
    // server (by name and port) cannot be reached, is never offered to create the record, and finds it once the
    // server is back by leaving the box again.
    void aLookupWithTheServerDownNamesItAndOffersNoCreation_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("filledBox");
        QTest::addColumn<QString>("filled");
        QTest::newRow("party by NIT") << "Text2(0)" << "900555" << "Nuevo Cliente, Desea Crearlo S/N" << "Text2(1)"
                                      << "COLEGIO ANDINO";
        QTest::newRow("vehicle by plate") << "Text3(0)" << "ABC 123" << "Nuevo Vehiculo, Desea Crearlo S/N" << "Text3(2)"
                                          << "CHEVROLET";
        QTest::newRow("driver by cedula") << "Text4(0)" << "111" << "Nuevo Conductor, Desea Crearlo S/N" << "Text4(1)"
                                          << "LUIS PEREZ";
    }
    void aLookupWithTheServerDownNamesItAndOffersNoCreation()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(QString, question);
        QFETCH(QString, filledBox);
        QFETCH(QString, filled);
        ServerDesk desk;
        screens::Expedicion *screen = desk.open();
        QVERIFY(screen);
        // Cleared so only the messages of the failed lookup are checked.
        desk.prompter().clear();
        {
            const auto down = serverDown();
            typeAndEnter(screen, box, key);
            // QTRY waits for the first message of the failed lookup, and settle lets any further
            // ones arrive.
            QTRY_VERIFY(desk.prompter().count() > 0);
            settle();
            const QStringList texts = desk.prompter().texts();
            // Neither the creation question nor any unanswered prompt may appear. Each message
            // must name the server and must not call the key "no es un número".
            QVERIFY2(!texts.contains(question), qPrintable(texts.join(u'|')));
            QCOMPARE(desk.prompter().unanswered(), 0);
            for (const QString &text : texts) {
                QVERIFY2(text.contains(desk.server()), qPrintable(text));
                QVERIFY2(!text.contains(QStringLiteral("no es un número")), qPrintable(text));
            }
            // The typed key stays, the box the lookup would fill stays empty, and focus goes back
            // to the key box so the operator can retry.
            QCOMPARE(control(screen, box)->text(), key);
            QCOMPARE(control(screen, filledBox)->text(), QString());
            QTRY_COMPARE(focusedName(), box);
        }
        // The guard's scope has ended, so the server is back.
        QVERIFY(PgServer::shared().isRunning());

        desk.prompter().clear();
        // Enter with nothing typed only leaves the box again with its key kept, and the lookup is
        // retried.
        typeAndEnter(screen, box, QString());
        QTRY_COMPARE(control(screen, filledBox)->text(), filled);
        QVERIFY2(!desk.prompter().texts().contains(question), qPrintable(desk.prompter().texts().join(u'|')));
    }

    // After an outage, whether it came while the screen was idle or at GRABAR itself, the next GRABAR saves
    // without the program being started again.
    void grabarAfterAnOutageSaves_data()
    {
        QTest::addColumn<bool>("downAtGrabar");
        QTest::newRow("restarted while idle") << false;
        QTest::newRow("down at GRABAR") << true;
    }
    void grabarAfterAnOutageSaves()
    {
        QFETCH(bool, downAtGrabar);
        ServerDesk desk;
        screens::Expedicion *screen = desk.open();
        typeText(control<QPlainTextEdit>(screen, "Text1(2)"), QStringLiteral("bogota - tunja"));
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("900555"));
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("ABC 123"));
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("111"));
        QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
        settle();
        // Command1 makes the extract number, shown in Label2, which ends with the consecutive
        // "0007".
        const QString number = control<QLabel>(screen, "Label2")->text();
        QVERIFY(number.endsWith(QStringLiteral("0007")));
        auto stored = [&desk, &number] {
            return desk.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb WHERE nzolb = ?"), { number }).toInt();
        };
        // Either the server is down during this first GRABAR, which must not report a save, or it
        // is just restarted while the screen sits idle.
        if (downAtGrabar) {
            const auto down = serverDown();
            desk.prompter().clear();
            QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
            settle();
            QVERIFY(!desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")));
        } else {
            QVERIFY2(restartServer(), qPrintable(PgServer::shared().error()));
        }
        QVERIFY(PgServer::shared().isRunning());
        // Nothing is stored before the second GRABAR in either case.
        QCOMPARE(stored(), 0);

        desk.prompter().clear();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        QVERIFY2(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")),
                 qPrintable(desk.prompter().texts().join(u'|')));
        QCOMPARE(stored(), 1);
        // The counter moves to the saved consecutive only once the save is stored.
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0007"));
    }

    // The company screen opened while the server was down read no company: saving it once the server is back
    // edits the stored company rather than adding a second one beside it.
    void aCompanyThatCouldNotBeReadIsNotStoredTwice()
    {
        ServerDesk desk;
        desk.window.registerScreen(ui::ScreenId::Empresa, [](ui::Session &s) { return new screens::Empresa(s); });
        QWidget *screen = nullptr;
        desk.prompter().clear();
        {
            const auto down = serverDown();
            // The screen is opened while the server is down. It must still open, and each message
            // it shows must name the server.
            screen = desk.window.showScreen(ui::ScreenId::Empresa);
            settle();
            QVERIFY(screen);
            QVERIFY(desk.prompter().count() > 0);
            for (const QString &text : desk.prompter().texts())
                QVERIFY2(text.contains(desk.server()), qPrintable(text));
        }
        const QString typed[] = { QStringLiteral("900123"), QStringLiteral("TRANSPORTES RENOVADOS"), QStringLiteral("0034") };
        for (int i = 0; i < 3; ++i)
            screen->findChild<QLineEdit *>(QStringLiteral("Text1(%1)").arg(i))->setText(typed[i]);
        screen->findChild<QComboBox *>(QStringLiteral("Combo2"))->setEditText(QStringLiteral("2014"));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("Command1(0)")), Qt::LeftButton);
        settle();
        // Exactly one empresa row, holding the new razon, shows the save edited the seeded company
        // rather than adding a row.
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM empresa")).toInt(), 1);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT razon FROM empresa")).toString(), typed[1]);
    }

    // A COMMIT whose answer was lost with the connection: the act it wrote tells, on a connection made again,
    // whether the save is stored; while the server cannot be reached the answer is unknown, and says which server.
    void aCommitWhoseAnswerWasLostIsLookedUpAgain()
    {
        ServerDesk desk;
        const store::Database &database = desk.session().database;
        QSqlDatabase db = database.connection();
        const QString number = QStringLiteral("208003414202600120001");
        const QString hash = QStringLiteral("ab").repeated(32);
        QSqlError error;
        // The act is written by hand inside a counter write and committed. The restart then drops
        // the connection the answer would have used.
        QVERIFY(store::beginCounterWrite(db, &error));
        QVERIFY2(store::appendAct(db, store::ActKind::Issue, number, QString(), hash, &error), qPrintable(error.text()));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("COMMIT")));
        // The connection the answer would have come back on is gone.
        QVERIFY2(restartServer(), qPrintable(PgServer::shared().error()));

        // The check matches kind, number and hash. A different hash or a different kind finds
        // nothing.
        QCOMPARE(store::checkCommitted(database, store::ActKind::Issue, number, hash).committed, store::Committed::Yes);
        QCOMPARE(store::checkCommitted(database, store::ActKind::Issue, number, QStringLiteral("cd").repeated(32)).committed,
                 store::Committed::No);
        QCOMPARE(store::checkCommitted(database, store::ActKind::Modification, number, hash).committed, store::Committed::No);
        {
            const auto down = serverDown();
            // With the server down the answer is Unknown, and the message names both the server
            // and the extract number.
            const store::CommitCheck unknown = store::checkCommitted(database, store::ActKind::Issue, number, hash);
            QCOMPARE(unknown.committed, store::Committed::Unknown);
            QVERIFY2(unknown.message.contains(desk.server()), qPrintable(unknown.message));
            QVERIFY2(unknown.message.contains(number), qPrintable(unknown.message));
        }
        // Once the guard has restarted the server, the same check works again on a new connection.
        QCOMPARE(store::checkCommitted(database, store::ActKind::Issue, number, hash).committed, store::Committed::Yes);
    }

    // A read of the save that fails because the server went away names the server instead of blaming the
    // office's data: the company when the server was down at GRABAR (never "Debe Registrar Informacion de
    // la Empresa"), the consecutive when it went away while the operator answered the papers' question.
    void aReadOfTheSaveWithTheServerDownNamesIt_data()
    {
        QTest::addColumn<bool>("whileAsked");
        QTest::addColumn<QString>("action");
        QTest::newRow("company, down at GRABAR") << false << "para leer la información de la empresa";
        QTest::newRow("consecutive, down while the operator answers") << true << "para leer el consecutivo";
    }
    void aReadOfTheSaveWithTheServerDownNamesIt()
    {
        QFETCH(bool, whileAsked);
        QFETCH(QString, action);
        ServerDesk desk;
        // The vehicle's fecha_soat is put 5 days ahead. In the whileAsked row the test expects
        // exactly one question to the operator.
        desk.folder.exec(QStringLiteral("UPDATE vehiculos SET fecha_soat = ?"), { dmyFromToday(5) });
        const int before = desk.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt();
        // A guard of its own is needed, because the server is stopped here directly rather than
        // through serverDown.
        const auto restart = qScopeGuard([] {
            if (!PgServer::shared().isRunning())
                PgServer::shared().start();
        });
        Operator answering;
        if (whileAsked)
            answering.whenAsked = [] { QVERIFY(PgServer::shared().stop()); };
        else
            QVERIFY(PgServer::shared().stop());
        document::SignerCache signers;
        issue::IssueResult result;
        {
            // The issuer lives in its own scope, so it is gone before the server is started again.
            issue::ExtractIssuer issuer(desk.session().database, desk.folder.path(), signers, answering);
            result = issuer.issue(serverForm());
        }
        QCOMPARE(answering.asked, whileAsked ? 1 : 0);
        QCOMPARE(int(result.outcome), int(issue::IssueResult::Outcome::Refused));
        // The refusal names the server and the read that failed, and none of the messages that
        // would blame the company or counter data.
        QVERIFY2(result.message.contains(desk.server()) && result.message.contains(action), qPrintable(result.message));
        QVERIFY2(!result.message.contains(QStringLiteral("Debe Registrar")), qPrintable(result.message));
        QVERIFY2(!result.message.contains(QStringLiteral("No se pudo leer el consecutivo")), qPrintable(result.message));

        QVERIFY(PgServer::shared().start());
        // The idle connection is revived, then nothing must be stored and the counter must still
        // read "0006".
        store::reviveIdleConnection(desk.session().database);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), before);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0006"));
    }

    // The connection is lost with the COMMIT of a save. Before the operator is told anything the server is
    // asked whether the save is stored: stored, it is the operator's saved extract with its document in
    // place; not stored, nothing is and the next GRABAR saves; while the server cannot be reached, the
    // operator is told that nobody knows yet, and how to find out.
    void aSaveWhoseCommitWasCutIsLookedUpBeforeTheOperatorIsTold_data()
    {
        // The cut and the outcome are kept as ints because neither enum is registered as a
        // metatype.
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored, the answer lost") << int(Network::Cut::AfterCommit) << int(issue::IssueResult::Outcome::Saved)
                                                 << "" << true;
        QTest::newRow("never reached the server") << int(Network::Cut::BeforeCommit)
                                                  << int(issue::IssueResult::Outcome::Refused)
                                                  << "No se guardó el extracto: pulse GRABAR de nuevo." << false;
        QTest::newRow("the network stays down") << int(Network::Cut::AfterCommitAndStayDown)
                                                << int(issue::IssueResult::Outcome::Refused)
                                                << "No se sabe si el extracto " << true;
    }
    void aSaveWhoseCommitWasCutIsLookedUpBeforeTheOperatorIsTold()
    {
        QFETCH(int, cut);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(bool, stored);
        ServerDesk desk;
        Network network(quint16(PgServer::shared().port()));
        QVERIFY(network.port());
        const QString connection = QStringLiteral("through the network");
        {
            // The desk's connection is cloned under its own name and pointed at the relay. The
            // handle is dropped at the end of the block, so removeDatabase later finds it unused.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(desk.session().database.connection(), connection);
            db.setPort(network.port());
            db.setPassword(PgServer::shared().password()); // the password file names the server's own port
            db.setConnectOptions(QStringLiteral("connect_timeout=5;sslmode=disable"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        }
        const auto closeConnection = qScopeGuard([&connection] { QSqlDatabase::removeDatabase(connection); });
        Operator answering;
        document::SignerCache signers;
        issue::IssueForm form = serverForm();
        const QString number = QStringLiteral("208003414") + form.contractYear + QStringLiteral("00120007");
        // Messages are expected to name the relay's port, since that is the server the program
        // reached.
        const QString server = QStringLiteral("%1:%2").arg(PgServer::shared().host()).arg(network.port());
        const QString pdf = desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf"));
        auto rows = [&desk, &number] {
            return desk.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb WHERE nzolb = ?"), { number }).toInt();
        };
        {
            // The issuer talks only through the relay. The desk's own connection is used for
            // checking.
            issue::ExtractIssuer issuer(store::Database(connection), desk.folder.path(), signers, answering);
            // The cut is armed just before the issue, so earlier traffic on this connection passes
            // untouched.
            network.cutAtNextCommit(Network::Cut(cut));
            const issue::IssueResult result = issuer.issue(form);
            // Checks that the cut really happened, so a passing result is not one that never met
            // the cut.
            QVERIFY(network.cutDone());

            QCOMPARE(int(result.outcome), outcome);
            QVERIFY2(result.message.contains(message), qPrintable(result.message));
            // Every refusal names the server. In the stay-down case it also names the number, so
            // the operator can look it up.
            if (outcome == int(issue::IssueResult::Outcome::Refused))
                QVERIFY2(result.message.contains(server), qPrintable(result.message));
            if (Network::Cut(cut) == Network::Cut::AfterCommitAndStayDown)
                QVERIFY2(result.message.contains(number), qPrintable(result.message));
            // The stored row and the counter follow what the server committed: in the stay-down
            // row the extract is stored even though the issue was refused.
            QCOMPARE(rows(), stored ? 1 : 0);
            QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(),
                     stored ? QStringLiteral("0007") : QStringLiteral("0006"));
            // The PDF exists only when the issue reports Saved, so the stay-down row has a stored
            // row without its document.
            QCOMPARE(QFileInfo::exists(pdf), outcome == int(issue::IssueResult::Outcome::Saved));
            if (outcome == int(issue::IssueResult::Outcome::Saved)) {
                QCOMPARE(result.number, number);
                // The document hash recorded for the number must equal the SHA-256 of the PDF
                // file.
                QCOMPARE(store::lastDocumentHash(desk.session().database.connection(), number), store::fileSha256(pdf));
            }

            if (Network::Cut(cut) == Network::Cut::BeforeCommit) {
                // The next GRABAR saves, on the connection made again.
                QCOMPARE(int(issuer.issue(form).outcome), int(issue::IssueResult::Outcome::Saved));
                QCOMPARE(rows(), 1);
                QVERIFY(QFileInfo::exists(pdf));
            }
        }
    }
};

// A full application is used because these tests open screens and click widgets.
QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
