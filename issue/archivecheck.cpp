#include "issue/archivecheck.h"

#include "document/documentcheck.h"
#include "document/extractdocument.h"
#include "document/pdfprinter.h"
#include "document/scratchpdf.h"
#include "document/verification.h"
#include "issue/archivesource.h"
#include "issue/databasesource.h"
#include "issue/documentremake.h"
#include "issue/documentverdict.h"
#include "issue/numbering.h"
#include "issue/recordend.h"
#include "store/actlog.h"
#include "store/dialect.h"
#include "store/serverdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zolb::issue {

namespace {

// A connection of the walk looks up a row or an act at a time: SQLite's own page cache (2 MB) is enough,
// where the program's larger one would grow with the archive in every worker.
void keepCacheSmall(const QSqlDatabase &db)
{
    if (store::backendOf(db) == store::Backend::Sqlite)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -2000"));
}

// The caller's connection keeps a small cache for the walk and has its own back after it.
class SmallCacheDuringWalk
{
public:
    explicit SmallCacheDuringWalk(const QSqlDatabase &db) : m_db(db)
    {
        if (store::backendOf(db) != store::Backend::Sqlite)
            return;
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("PRAGMA cache_size")) && query.next())
            m_size = query.value(0).toString();
        keepCacheSmall(m_db);
    }
    ~SmallCacheDuringWalk()
    {
        bool number = false;
        const qint64 size = m_size.toLongLong(&number);
        if (number)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size = %1").arg(size));
    }
    SmallCacheDuringWalk(const SmallCacheDuringWalk &) = delete;
    SmallCacheDuringWalk &operator=(const SmallCacheDuringWalk &) = delete;

private:
    QSqlDatabase m_db;
    QString m_size;
};

// Numbers handed out ahead of the one reported next, per worker: enough to keep each busy while one
// document takes long (a remake), few enough that the verdicts waiting for their turn stay small.
constexpr qint64 kAheadPerWorker = 8;

struct Job {
    qint64 index = 0;
    QString nzolb;
};

struct Outcome {
    ArchiveFinding finding; // problem empty: the document is sound
    DocumentVerdict verdict;
    CopyVerdict copy; // with a server: this computer's copy of a sound document
};

// What is read once and shared, read-only, by every worker.
struct WalkSetup {
    QString ruta;
    const base::InstallationSettings *settings = nullptr;
    bool repair = false;
    const ArchiveSource *source = nullptr;
    bool actsReadable = true; // else no act is looked for, as none could be read
};

// The numbers handed to the workers and the outcomes they hand back, under one lock.
struct WalkQueue {
    std::mutex lock;
    std::condition_variable jobsChanged;
    std::condition_variable outcomesChanged;
    std::deque<Job> jobs;
    std::map<qint64, Outcome> outcomes;
    bool closed = false;
    int starting = 0; // workers still opening their connection
    int running = 0;  // workers whose connection opened
    QString openProblem;
};

Outcome checkOne(const WalkSetup &setup, const store::Database &database, const document::DocumentCheck &checker,
                 DocumentReader &reader, RecordEnd &end, const QString &nzolb)
{
    const ArchivedDocument document = reader.read(nzolb);
    const QString address = document::verificationAddress(*setup.settings, document::QrHost::Save, nzolb);
    // Asked of the store for each extract: a table of every extract's act would grow with the archive.
    const store::ActLookup recorded =
        setup.actsReadable ? store::lastDocumentActOf(database.connection(), nzolb) : store::ActLookup {};
    Outcome outcome;
    outcome.verdict = judgeDocument(checker, document, address, recorded, end);
    if (outcome.verdict.problem.isEmpty()) {
        outcome.verdict.problem = storedHashProblem(document);
        if (outcome.verdict.problem.isEmpty())
            outcome.copy = judgeLocalCopy(reader, document, setup.repair);
        else
            outcome.verdict.why = QStringLiteral("documento alterado fuera del programa, rehecho por la verificación del "
                                                 "archivo");
    }
    outcome.finding = outcome.copy.finding.value_or(ArchiveFinding { nzolb, outcome.verdict.problem, false, {} });
    if (!outcome.verdict.problem.isEmpty() && setup.repair)
        outcome.finding.repaired = remakeDocument(database, setup.ruta, *setup.settings, nzolb,
                                                  &outcome.finding.repairProblem, outcome.verdict.why);
    return outcome;
}

// One worker: its own connection, checker and reader, taking numbers until the queue is closed.
void work(WalkQueue &queue, const WalkSetup &setup, const QString &connection)
{
    const store::OpenResult opened = store::openConfiguredDatabase(setup.ruta, connection);
    {
        const std::lock_guard<std::mutex> locked(queue.lock);
        --queue.starting;
        if (opened.usable())
            ++queue.running;
        else if (queue.openProblem.isEmpty())
            queue.openProblem = opened.message;
    }
    queue.outcomesChanged.notify_all();
    if (opened.usable()) {
        const store::Database database(connection);
        keepCacheSmall(database.connection());
        const document::DocumentCheck checker;
        const std::unique_ptr<DocumentReader> reader = setup.source->reader(database);
        RecordEnd end(database.connection());
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> locked(queue.lock);
                queue.jobsChanged.wait(locked, [&queue] { return queue.closed || !queue.jobs.empty(); });
                if (queue.jobs.empty())
                    break;
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
            }
            Outcome outcome = checkOne(setup, database, checker, *reader, end, job.nzolb);
            {
                const std::lock_guard<std::mutex> locked(queue.lock);
                queue.outcomes.emplace(job.index, std::move(outcome));
            }
            queue.outcomesChanged.notify_all();
        }
    }
    store::closeDatabase(connection);
}

// The workers of one walk, closed and joined however the walk ends.
class Workers
{
public:
    Workers(WalkQueue &queue, const WalkSetup &setup, int count) : m_queue(queue)
    {
        static std::atomic<int> walks { 0 };
        const int walk = ++walks;
        m_queue.starting = count;
        for (int i = 0; i < count; ++i) {
            const QString connection = QStringLiteral("zolb-verificacion-%1-%2").arg(walk).arg(i);
            m_threads.emplace_back([&queue, &setup, connection] { work(queue, setup, connection); });
        }
    }
    ~Workers()
    {
        {
            const std::lock_guard<std::mutex> locked(m_queue.lock);
            m_queue.closed = true;
        }
        m_queue.jobsChanged.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

private:
    WalkQueue &m_queue;
    std::vector<std::thread> m_threads;
};

// Documents whose extract is no longer stored still name the acts before theirs. The folder is read
// an entry at a time and each name looked up, so a large archive is never listed whole.
bool checkLeftoverDocuments(const store::Database &database, const QString &ruta,
                            const document::DocumentCheck &checker, RecordEnd &end)
{
    QSqlQuery stored(database.connection());
    // Compared as the numbers' index compares them, so each look-up is one step of that index.
    stored.prepare(QStringLiteral("SELECT 1 FROM zolb WHERE %1")
                       .arg(store::equalsCondition(QStringLiteral("zolb"), QStringLiteral("nzolb"))));
    QStringList leftover;
    QDirIterator files(QDir(ruta).filePath(document::kPdfFolder), { QStringLiteral("*.pdf") }, QDir::Files);
    while (files.hasNext()) {
        const QString nzolb = QFileInfo(files.next()).completeBaseName();
        if (!isSoundExtractNumber(nzolb))
            continue;
        stored.addBindValue(nzolb);
        if (!stored.exec())
            return false;
        if (!stored.next())
            leftover.append(nzolb);
        stored.finish();
    }
    leftover.sort();
    for (const QString &nzolb : std::as_const(leftover)) {
        const ArchivedDocument document =
            FolderSource::readFile(document::ExtractDocument::documentPath(ruta, nzolb), nzolb);
        if (!document.bytes)
            continue;
        const document::DocumentInspection inspection =
            checker.inspect(*document.bytes, document.where, nzolb, {}, document::DocumentCheck::Inspect::PageOnly);
        if (inspection.check && inspection.previousAct)
            end.documentFollows(document.where, nzolb, *inspection.previousAct, 0);
    }
    return true;
}

} // namespace

bool ArchiveReport::sound() const
{
    if (storeFailed || actsUnreadable || chainBreak || !notChecked.isEmpty() || !recordEndProblems.isEmpty())
        return false;
    for (const ArchiveFinding &finding : findings) {
        if (!finding.repaired && (finding.kind == ArchiveFinding::Kind::Document || !finding.repairProblem.isEmpty()))
            return false;
    }
    return true;
}

ArchiveReport checkArchive(const store::Database &database, const QString &ruta,
                           const base::InstallationSettings &settings, bool repair,
                           const std::function<void(int done, int total)> &progress,
                           const std::function<void(const ArchiveFinding &)> &onFinding,
                           const std::function<void(const QString &, const document::SignatureState &)> &onSignature,
                           const ArchiveWalk &walk)
{
    ArchiveReport report;
    if (repair)
        document::removeAbandonedScratchFiles(QDir(ruta).filePath(document::kPdfFolder));
    const SmallCacheDuringWalk smallCache(database.connection());
    // The head file before the record: an act a save records meanwhile is then in the record too.
    const store::HeadFile head = store::readHeadFile(database.connection());
    const store::ChainCheck chain = store::checkActChain(database.connection(), false);
    report.actsUnreadable = chain.readFailed;
    report.acts = chain.entries;
    report.chainBreak = chain.firstBreak;
    RecordEnd end(database.connection());
    report.headFileNote = end.checkHead(head);
    StoredNumbers numbers(database);
    const std::optional<qint64> stored = numbers.count();
    report.storeFailed = !stored;
    const document::DocumentCheck checker; // the reader libraries opened before any worker starts
    // Every document would look defective and be remade for nothing.
    report.notChecked = checker.unavailable();
    if (!report.notChecked.isEmpty() || report.storeFailed) {
        report.recordEndProblems = end.problems();
        return report;
    }

    const std::unique_ptr<ArchiveSource> storesOwn = archiveSourceFor(database, ruta);
    const WalkSetup setup { ruta, &settings, repair, walk.source ? walk.source : storesOwn.get(), !chain.readFailed };
    const qint64 wanted = walk.workers > 0 ? walk.workers : QThread::idealThreadCount();
    const int workerCount = int(qBound<qint64>(1, wanted, qMax<qint64>(1, *stored)));
    WalkQueue queue;
    {
        const Workers workers(queue, setup, workerCount);
        std::unique_lock<std::mutex> locked(queue.lock);
        queue.outcomesChanged.wait(locked, [&queue] { return queue.starting == 0; });
        if (queue.running == 0) {
            report.notChecked = QStringLiteral("no se pudo abrir la base de datos para revisarlos: %1")
                                    .arg(queue.openProblem);
            locked.unlock();
            report.recordEndProblems = end.problems();
            return report;
        }
        const qint64 ahead = kAheadPerWorker * queue.running;
        qint64 handed = 0;
        bool more = true;
        for (;;) {
            while (more && handed - report.checked < ahead) {
                locked.unlock();
                const std::optional<QString> number = numbers.next();
                locked.lock();
                if (!number) {
                    more = false;
                    break;
                }
                queue.jobs.push_back({ handed++, *number });
                queue.jobsChanged.notify_one();
            }
            const auto next = queue.outcomes.find(report.checked);
            if (next == queue.outcomes.end()) {
                if (!more && report.checked == handed)
                    break;
                queue.outcomesChanged.wait(locked);
                continue;
            }
            Outcome outcome = std::move(next->second);
            queue.outcomes.erase(next);
            locked.unlock();
            // Reported in the numbers' order, whichever worker finished first.
            ++report.checked;
            const DocumentVerdict &verdict = outcome.verdict;
            if (verdict.signature && onSignature)
                onSignature(outcome.finding.nzolb, *verdict.signature);
            report.unsignedDocuments += verdict.unsignedDocument ? 1 : 0;
            report.withoutActs += verdict.withoutActs ? 1 : 0;
            report.copiesMissing += outcome.copy.absent ? 1 : 0;
            report.copiesWritten += outcome.copy.written ? 1 : 0;
            appendNew(report.recordEndProblems, verdict.recordEndProblems);
            if (!outcome.finding.problem.isEmpty()) {
                report.findings.append(outcome.finding);
                if (onFinding)
                    onFinding(outcome.finding);
            }
            if (progress)
                progress(report.checked, int(qMax<qint64>(*stored, report.checked)));
            locked.lock();
        }
    }
    // Extracts removed while the walk ran: its last progress still says it ended.
    if (progress && report.checked > 0 && report.checked < *stored)
        progress(report.checked, report.checked);
    report.storeFailed = numbers.failed();
    QStringList problems = end.problems();
    appendNew(problems, report.recordEndProblems);
    if (!report.storeFailed && !checkLeftoverDocuments(database, ruta, checker, end))
        report.storeFailed = true;
    appendNew(problems, end.problems());
    report.recordEndProblems = problems;
    return report;
}

} // namespace zolb::issue
