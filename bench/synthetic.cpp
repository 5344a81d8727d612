#include "bench/synthetic.h"

#include "store/values.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace zolb::bench {

namespace {

const char *const kWords[] = { "ALFA", "BETA", "GAMMA", "DELTA", "ÑANDU", "ÉPSILON", "OMEGA", "SIGMA",
                               "TAU", "RHO", "KAPPA", "LAMBDA", "ZETA", "ETA", "THETA", "IOTA" };

void insertMany(QSqlDatabase db, const QString &statement, int count, const std::function<QVariantList(int)> &row)
{
    db.transaction();
    QSqlQuery query(db);
    query.prepare(statement);
    for (int i = 0; i < count; ++i) {
        const QVariantList values = row(i);
        for (int c = 0; c < values.size(); ++c)
            query.bindValue(c, values.at(c));
        query.exec();
    }
    db.commit();
}

} // namespace

QString syntheticName(int i)
{
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kWords[i % 16]), QLatin1String(kWords[(i / 16) % 16])).arg(i);
}

QString syntheticPlate(int i)
{
    return QStringLiteral("%1%2%3 %4")
        .arg(QChar('A' + i % 26)).arg(QChar('A' + (i / 26) % 26)).arg(QChar('A' + (i / 676) % 26))
        .arg(i % 1000, 3, 10, QLatin1Char('0'));
}

QString syntheticId(int i)
{
    return QString::number(10000000 + i);
}

QString syntheticExtractNumber(int i)
{
    return QStringLiteral("20800341420240012") + store::fourDigitText(i % 10000) + QString::number(i / 10000);
}

const SyntheticDatabase &syntheticDatabase()
{
    static QTemporaryDir dir;
    static SyntheticDatabase synthetic = [] {
        SyntheticDatabase s;
        s.ruta = dir.path();
        s.references = 100000;
        s.extracts = 1000000;
        QElapsedTimer timer;
        timer.start();
        store::openProgramDatabase(s.ruta, QStringLiteral("bench-build"));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-build"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        insertMany(db, QStringLiteral("INSERT INTO empresa VALUES ('900123456','TRANSPORTES DE PRUEBA',208,'0034','2014')"), 1,
                   [](int) { return QVariantList(); });
        insertMany(db, QStringLiteral("INSERT INTO contratante VALUES (?,?,?,?,?,?,?)"), s.references, [](int i) {
            return QVariantList { syntheticId(i), syntheticName(i), QStringLiteral("CALLE %1").arg(i), QStringLiteral("555%1").arg(i),
                                  syntheticName(i + 7), syntheticId(i + 7), store::fourDigitText(i % 10000) };
        });
        insertMany(db, QStringLiteral("INSERT INTO vehiculos VALUES (?,?,?,?,?,?,?)"), s.references, [](int i) {
            return QVariantList { syntheticPlate(i), QStringLiteral("2020"), QStringLiteral("MARCA"), QStringLiteral("BUS"),
                                  QString::number(i), QStringLiteral("TOP%1").arg(i), QStringLiteral("31/12/2030") };
        });
        insertMany(db, QStringLiteral("INSERT INTO conductores VALUES (?,?,?,?)"), s.references, [](int i) {
            return QVariantList { syntheticId(i), syntheticName(i), QStringLiteral("LIC%1").arg(i), QStringLiteral("31/12/2030") };
        });
        const QDate first(2024, 1, 1);
        insertMany(db,
                   QStringLiteral("INSERT INTO zolb (nzolb, fecha_elab, nit_ct, contratante, convenio, objeto_ct, destino_ct, "
                                  "fecha_inicial, fecha_final, placa, conductor1, nombre_con1, conductor2, nombre_con2) "
                                  "VALUES (?,?,?,?,3,'TRANSPORTE ESCOLAR','BOGOTA - TUNJA',?,?,?,?,?,?,?)"),
                   s.extracts, [&](int i) {
                       const int ref = i % s.references;
                       const QString day = store::toIsoDate(first.addDays(i / 1000));
                       return QVariantList { syntheticExtractNumber(i), day, syntheticId(ref), syntheticName(ref), day, day,
                                             syntheticPlate(ref), syntheticId(ref), syntheticName(ref),
                                             syntheticId(ref + 1), syntheticName(ref + 1) };
                   });
        db = QSqlDatabase();
        // Measured from a fresh connection, as the program opens the file, not the one that wrote it.
        store::closeDatabase(QStringLiteral("bench-build"));
        store::openProgramDatabase(s.ruta, QStringLiteral("bench"));
        s.database = store::Database(QStringLiteral("bench"));
        std::printf("(synthetic database built in %.1f s)\n", timer.elapsed() / 1000.0);
        return s;
    }();
    return synthetic;
}

Session syntheticSession(Prompter &prompter)
{
    const SyntheticDatabase &db = syntheticDatabase();
    Session session;
    session.ruta = db.ruta;
    session.database = db.database;
    session.prompter = &prompter;
    return session;
}

} // namespace zolb::bench
