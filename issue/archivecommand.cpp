/*
 * Runs the archive check from the command line. It opens the configured store under its own
 * connection name and loads the document settings. It then hands checkArchive three callbacks: one
 * prints a throttled progress line, one prints each finding, and one prints each signature that is
 * not unsigned. After the walk it splits the findings into faulty documents and local copies,
 * prints the totals and the state of the record of acts, and turns the report into an exit code.
 * The store connection is closed on every return path, the last time after the Database object's
 * scope has ended.
 */
#include "issue/archivecommand.h"

#include "base/installationsettings.h"
#include "document/documentsettings.h"
#include "document/pdfsigner.h"
#include "document/verification.h"
#include "issue/archivecheck.h"
#include "store/database.h"
#include "store/serverdatabase.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace zolb::issue {

namespace {

const QString kRepair = QStringLiteral("--reparar");
// The open, the Database object and every closeDatabase call must use this same name, or the
// connection would be left registered.
const QString kConnection = QStringLiteral("zolb-verificar");
constexpr qint64 kProgressEveryMs = 250;

// Minutes are padded and hours are not: 305 gives "05:05" and 3725 gives "1:02:05".
QString minutesAndSeconds(qint64 seconds)
{
    const QLatin1Char zero('0');
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
}

// "Revisados 1200/50000 extractos, 160 documentos/s, quedan 05:05"; at the end, the time it took.
QString progressLine(int done, int total, qint64 elapsedMs)
{
    // Without the guard a first call at 0 ms would divide by zero. Example: 1200 done in 7500 ms
    // gives 160/s, and (50000 - 1200) / 160 = 305 s, shown as "quedan 05:05".
    const double rate = elapsedMs > 0 ? done * 1000.0 / elapsedMs : 0;
    QString line = QStringLiteral("Revisados %1/%2 extractos, %3 documentos/s").arg(done).arg(total).arg(qRound(rate));
    // Adding 500 ms rounds the total time to the nearest second instead of cutting it off.
    if (done == total)
        return line + QStringLiteral(", en %1").arg(minutesAndSeconds((elapsedMs + 500) / 1000));
    // The rate is zero until something is done, so no remaining time is guessed from nothing.
    if (rate > 0)
        line += QStringLiteral(", quedan %1").arg(minutesAndSeconds(qRound64((total - done) / rate)));
    // The line before may have been longer.
    return line + QStringLiteral("   ");
}

} // namespace

bool wantsRepair(const QStringList &arguments)
{
    return arguments.contains(kRepair);
}

int runArchiveCommand(const QString &ruta, bool repair, QTextStream &out, QTextStream &progress)
{
    // A folder the check finds without its settings file gets it, as a start gives it.
    base::InstallationSettings::writeDefaultsIfMissing(ruta);
    const store::OpenResult opened = store::openConfiguredDatabase(ruta, kConnection);
    // Only a repair writes to the store, so a read-only opening stops the command only when
    // repairing; a plain check runs on it.
    if (!opened.usable() || (repair && opened.status == store::OpenStatus::ReadOnly)) {
        out << (opened.message.isEmpty() ? QStringLiteral("No se pudo abrir la base de datos.") : opened.message)
            << Qt::endl;
        store::closeDatabase(kConnection);
        return 2;
    }
    const document::DocumentSettings settings = document::loadDocumentSettings(ruta, document::QrHost::Save);
    // Without usable settings the check cannot run, so the exit code is 2, the same as for an
    // unopened store.
    if (!settings) {
        out << settings.problem << Qt::endl;
        store::closeDatabase(kConnection);
        return 2;
    }

    int status = 0;
    {
        const store::Database database(kConnection);
        QElapsedTimer started;
        started.start();
        // Starting one interval in the past makes the very first call print at once: at 0 ms, 0 -
        // (-250) reaches 250.
        qint64 shownAt = -kProgressEveryMs;
        auto report = [&](int done, int total) {
            // A few lines a second at most: the check of a large archive shows that it moves on, and when it ends.
            const qint64 now = started.elapsed();
            if (done == total || now - shownAt >= kProgressEveryMs) {
                // The carriage return brings each line back over the last one, so the progress
                // stays on one terminal line until the final call ends it with a newline.
                progress << QLatin1Char('\r') << progressLine(done, total, now);
                if (done == total)
                    progress << Qt::endl;
                progress.flush();
                shownAt = now;
            }
        };
        // Without repair only the problem is printed. With repair the outcome follows, worded by
        // kind: a local copy is written again, a document is remade.
        auto finding = [&](const ArchiveFinding &f) {
            out << f.nzolb << QStringLiteral(": ") << f.problem;
            const bool copy = f.kind == ArchiveFinding::Kind::LocalCopy;
            if (repair && f.repaired)
                out << (copy ? QStringLiteral(" -> copia escrita de nuevo desde la base de datos") : QStringLiteral(" -> rehecho"));
            else if (repair)
                out << (copy ? QStringLiteral(" -> NO se pudo escribir la copia: ") : QStringLiteral(" -> NO se pudo rehacer: "))
                    << f.repairProblem;
            out << Qt::endl;
        };
        // Unsigned documents print nothing here; the summary gives the report's unsignedDocuments
        // count instead.
        auto signature = [&](const QString &nzolb, const document::SignatureState &state) {
            if (state.status == document::SignatureState::Valid)
                out << nzolb << QStringLiteral(": firma válida de ") << state.holder << Qt::endl;
            else if (state.status != document::SignatureState::Unsigned)
                out << nzolb << QStringLiteral(": firma NO válida (") << state.detail << QStringLiteral("), firmado por ")
                    << (state.holder.isEmpty() ? QStringLiteral("desconocido") : state.holder) << Qt::endl;
        };
        const ArchiveReport result =
            checkArchive(database, ruta, *settings.settings, repair, report, finding, signature);
        // A store failure is tested before notChecked; both give exit code 2 and skip the whole
        // summary.
        if (result.storeFailed) {
            out << QStringLiteral("No se pudieron leer los extractos de la base de datos.") << Qt::endl;
            status = 2;
        } else if (!result.notChecked.isEmpty()) {
            out << QStringLiteral("No se revisó ningún documento: %1").arg(result.notChecked) << Qt::endl;
            status = 2;
        } else {
            // Local copies are counted apart so they never swell the count of faulty documents.
            // Example: three Document findings (two repaired) and one LocalCopy print "3 con
            // documento defectuoso o ausente, 2 rehechos" and "1 copias en pdf/…".
            qsizetype faulty = 0, faultyRepaired = 0, copies = 0, copiesRepaired = 0;
            for (const ArchiveFinding &f : result.findings) {
                const bool copy = f.kind == ArchiveFinding::Kind::LocalCopy;
                // Both branches are qsizetype lvalues, so the conditional picks which counter to
                // increment.
                ++(copy ? copies : faulty);
                (copy ? copiesRepaired : faultyRepaired) += f.repaired ? 1 : 0;
            }
            out << QStringLiteral("%1 extractos revisados, %2 con documento defectuoso o ausente")
                       .arg(result.checked)
                       .arg(faulty);
            if (repair)
                out << QStringLiteral(", %1 rehechos").arg(faultyRepaired);
            out << QStringLiteral(".") << Qt::endl;
            if (copies > 0) {
                out << QStringLiteral("%1 copias en pdf/ de este equipo distintas del documento guardado en la base de "
                                      "datos")
                           .arg(copies);
                out << (repair ? QStringLiteral(", %1 escritas de nuevo.").arg(copiesRepaired)
                               : QStringLiteral("; se escriben de nuevo al abrir el extracto o con --reparar."))
                    << Qt::endl;
            }
            if (result.copiesMissing > 0)
                out << (repair ? QStringLiteral("%1 copias que faltaban en pdf/ de este equipo, %2 escritas desde la base "
                                                "de datos.")
                                     .arg(result.copiesMissing)
                                     .arg(result.copiesWritten)
                               : QStringLiteral("%1 extractos sin copia en pdf/ de este equipo (no es una falla: la copia "
                                                "se escribe desde la base de datos al abrir el extracto).")
                                     .arg(result.copiesMissing))
                    << Qt::endl;
            // An unreadable record is reported before a chain break, and only one of the two is
            // printed.
            if (result.actsUnreadable)
                out << QStringLiteral("No se pudo leer el registro de actos.") << Qt::endl;
            else if (result.chainBreak)
                out << QStringLiteral("Registro de actos ALTERADO: la cadena se rompe en la entrada %1 (%2). "
                                      "Las entradas desde ahí no son fiables; conserve la base de datos como está "
                                      "y compárela con una copia de seguridad.")
                           .arg(result.chainBreak->seq)
                           .arg(result.chainBreak->problem)
                    << Qt::endl;
            for (const QString &problem : result.recordEndProblems)
                out << QStringLiteral("Registro de actos INCOMPLETO: %1.").arg(problem) << Qt::endl;
            // The "íntegro" line needs all three: no missing end acts, a readable record and an
            // unbroken chain.
            if (!result.recordEndProblems.isEmpty())
                out << QStringLiteral("Al registro le faltan actos que quedaron anotados fuera de él. Conserve la base de "
                                      "datos, los documentos y el archivo de cabeza como están y compárelos con una "
                                      "copia de seguridad.")
                    << Qt::endl;
            else if (!result.actsUnreadable && !result.chainBreak)
                out << QStringLiteral("Registro de actos íntegro: %1 entradas encadenadas.").arg(result.acts) << Qt::endl;
            if (!result.headFileNote.isEmpty())
                out << result.headFileNote << Qt::endl;
            if (result.unsignedDocuments > 0)
                out << QStringLiteral("%1 extractos sin firma digital%2.")
                           .arg(result.unsignedDocuments)
                           .arg(settings.settings->certificateFile.isEmpty()
                                    ? QStringLiteral(" (zolb.ini no nombra un certificado en [firma] certificado)")
                                    : QString())
                    << Qt::endl;
            if (result.withoutActs > 0)
                out << QStringLiteral("%1 extractos no tienen actos registrados (guardados antes de llevarse el "
                                      "registro).")
                           .arg(result.withoutActs)
                    << Qt::endl;
            // The exit code rests on sound() alone: 0 or 1 here, while 2 is kept for a check that
            // could not run.
            status = result.sound() ? 0 : 1;
        }
    }
    store::closeDatabase(kConnection);
    return status;
}

} // namespace zolb::issue
