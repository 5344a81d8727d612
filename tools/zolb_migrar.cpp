// zolb-migrar: copies a program's SQLite file into the PostgreSQL database that zolb.ini names.
#include "document/pdfprinter.h"
#include "issue/archivecommand.h"
#include "store/collation.h"
#include "store/migration.h"
#include "store/schema.h"
#include "store/serverdatabase.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

using namespace zolb::store;

namespace {

// Each line is flushed at once, so progress shows while the copy runs, even when the output is
// redirected.
void say(FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

// The source is only read: a file of an older version is copied as it stands.
bool openSource(const QString &path, QString *message)
{
    // The existence check comes first, so a missing path gets its own message instead of the
    // generic one below.
    if (!QFileInfo(path).isFile()) {
        *message = QStringLiteral("No existe el archivo %1.").arg(path);
        return false;
    }
    // The connection is named "origen"; main fetches it and closes it by that name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("origen"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QSqlQuery query(db);
    if (!db.open() || !registerTextCollation(db) || !query.exec(QStringLiteral("PRAGMA application_id"))
        || !query.next() || query.value(0).toInt() != kApplicationId) {
        *message = QStringLiteral("El archivo %1 no es una base de datos de este programa.").arg(path);
        return false;
    }
    return true;
}

} // namespace

// Exit codes: 2 for a wrong argument count, 1 when nothing was copied, 3 when the copy was made
// but the archive check found faults or a document was refused, and 0 otherwise.
int main(int argc, char *argv[])
{
    // The archive check after the copy reads the documents' pages; it needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Copia todas las tablas de un archivo zolb.mdb (los datos, el registro de actos, la cola de publicación y "
        "los documentos pendientes) a la base de datos PostgreSQL que indica la sección [base_de_datos] de "
        "zolb.ini (la contraseña, del archivo ~/.pgpass o de PGPASSWORD). La base de datos de destino debe estar "
        "vacía; al final se comparan el número de registros y la suma de control de cada tabla y la cadena del "
        "registro de actos, y se verifica el archivo como lo hace zolb --verificar. Los documentos PDF de la carpeta "
        "pdf del archivo se guardan en el servidor, cada uno comprobado con la huella de su último acto; uno que no "
        "coincide se rechaza y se nombra.\n"
        "Termina con 0 si la copia quedó hecha y la verificación salió limpia, 1 si no se copió nada y 3 si la "
        "copia quedó hecha pero la verificación encontró fallos o se rechazó algún documento."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("origen"), QStringLiteral("el archivo zolb.mdb que se copia"));
    QCommandLineOption folder(QStringLiteral("carpeta"),
        QStringLiteral("carpeta del programa cuyo zolb.ini indica el servidor (por omisión, la del archivo)"),
        QStringLiteral("carpeta"));
    parser.addOption(folder);
    parser.process(application);
    // Exactly one positional argument is accepted; anything else shows the help and exits with 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QString sourcePath = parser.positionalArguments().constFirst();
    // Without --carpeta, the folder whose zolb.ini names the server is the source file's own
    // folder.
    const QString ruta = parser.isSet(folder) ? parser.value(folder) : QFileInfo(sourcePath).absolutePath();
    zolb::base::StoreSettings settings;
    QString message;
    if (!zolb::base::readStoreSettings(ruta, &settings, &message)) {
        say(stderr, message);
        return 1;
    }
    if (!settings.server) {
        say(stderr,
            QStringLiteral("El zolb.ini de %1 no elige un servidor: escriba en su sección [base_de_datos] "
                           "motor=postgresql, host, puerto, base y usuario.")
                .arg(ruta));
        return 1;
    }
    // The settings and the source are checked before the destination is opened, so a bad source
    // never touches the server.
    if (!openSource(sourcePath, &message)) {
        say(stderr, message);
        return 1;
    }
    const OpenResult opened = openConfiguredDatabase(ruta, QStringLiteral("destino"));
    if (!opened.usable()) {
        say(stderr, opened.message);
        return 1;
    }
    say(stdout,
        QStringLiteral("Copiando %1 a %2, base de datos %3...").arg(sourcePath, settings.serverName(), settings.database));
    MigrationResult result;
    {
        // These handles go out of scope at the end of the block, before closeDatabase is called on
        // the same names below.
        QSqlDatabase source = QSqlDatabase::database(QStringLiteral("origen"));
        QSqlDatabase target = QSqlDatabase::database(QStringLiteral("destino"));
        // The documents the file's folder keeps go into the server with their rows: there they are the
        // documents of record, and each computer's pdf/ holds copies.
        const QString sourceFolder = QFileInfo(sourcePath).absolutePath();
        result = migrateToServer(
            source, target,
            [](const QString &table, qint64 done, qint64 total) {
                say(stdout, QStringLiteral("  %1: %2 de %3 registros").arg(table).arg(done).arg(total));
            },
            [&sourceFolder](const QString &nzolb) { return zolb::document::PdfPrinter::filePath(sourceFolder, nzolb); });
    }
    // A table whose checksum differs is printed as DISTINTA, but the exit code depends on
    // result.ok.
    for (const TableCheck &check : result.checks)
        say(stdout,
            QStringLiteral("  %1: %2 registros en el archivo, %3 en el servidor, suma de control %4")
                .arg(check.table)
                .arg(check.sourceRows)
                .arg(check.targetRows)
                .arg(check.matches() ? QStringLiteral("igual") : QStringLiteral("DISTINTA")));
    say(result.ok ? stdout : stderr, result.message);
    // Both connections are closed before the archive check, which is given only the program
    // folder.
    closeDatabase(QStringLiteral("origen"));
    closeDatabase(QStringLiteral("destino"));
    if (!result.ok)
        return 1;

    // The moved store as the program will see it: every document against its record.
    say(stdout, QStringLiteral("Verificación del archivo sobre el servidor (como zolb --verificar):"));
    QTextStream out(stdout);
    QTextStream progress(stderr);
    // A nonzero count or any refused document gives exit code 3; the check's progress goes to
    // stderr and its report to stdout.
    const int checked = zolb::issue::runArchiveCommand(ruta, false, out, progress);
    out.flush();
    if (checked == 0 && result.documentsRefused.isEmpty())
        return 0;
    say(stdout, QStringLiteral("La copia quedó hecha, pero la verificación del archivo no salió limpia: revise lo "
                               "indicado arriba; zolb --verificar --reparar rehace los documentos que falten."));
    return 3;
}
