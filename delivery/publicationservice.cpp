#include "delivery/publicationservice.h"

#include "delivery/publisher.h"
#include "document/documentarchive.h"
#include "store/actlog.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace zolb::delivery {

PublicationService::PublicationService(store::Database database, QString ruta, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_ruta(std::move(ruta))
    , m_cancel(std::make_shared<std::atomic_bool>(false))
{
    m_pool.setMaxThreadCount(1);
    store::ensurePublicationQueueTable(m_database.connection());
    connect(&m_timer, &QTimer::timeout, this, &PublicationService::retryNow);
}

PublicationService::~PublicationService()
{
    // A running upload stops at its next progress call; the document stays queued for the next start.
    m_cancel->store(true);
    m_pool.waitForDone();
}

void PublicationService::start(int intervalMs)
{
    m_timer.start(intervalMs);
    retryNow();
}

void PublicationService::publish(const QString &number)
{
    if (!base::PublicationSettings::load(m_ruta).configured())
        return;
    store::queuePublication(m_database.connection(), number);
    emit waitingChanged(waitingCount());
    if (!m_round.contains(number))
        m_round.append(number);
    startNext();
}

void PublicationService::retryNow()
{
    for (const store::QueuedPublication &queued : store::queuedPublications(m_database.connection())) {
        if (!m_round.contains(queued.nzolb) && queued.nzolb != m_current)
            m_round.append(queued.nzolb);
    }
    if (!m_busy && m_round.isEmpty())
        emit idle();
    startNext();
}

int PublicationService::waitingCount() const
{
    return store::queuedPublicationCount(m_database.connection());
}

QList<store::QueuedPublication> PublicationService::waiting() const
{
    return store::queuedPublications(m_database.connection());
}

void PublicationService::startNext()
{
    if (m_busy || m_round.isEmpty())
        return;
    const QString number = m_round.takeFirst();
    // Settings are read for each round, so a corrected zolb.ini is used by the next retry.
    if (!m_publisher)
        m_publisher = std::make_shared<Publisher>(base::PublicationSettings::load(m_ruta));
    m_busy = true;
    m_current = number;
    const QString pdf = QDir(m_ruta).filePath(QStringLiteral("pdf/%1.pdf").arg(number));
    // Only the document the extract's last act made goes: an earlier version left in its place (a new
    // one that could not take it) waits in the queue until the program makes the document again.
    const QString recorded = store::lastDocumentHash(m_database.connection(), number);
    auto *watcher = new QFutureWatcher<PublishResult>(this);
    connect(watcher, &QFutureWatcher<PublishResult>::finished, this, [this, watcher, number] {
        watcher->deleteLater();
        finished(number, watcher->result());
    });
    const document::DocumentArchive archive(m_database, m_ruta);
    if (!archive.inDatabase()) {
        watcher->setFuture(QtConcurrent::run(&m_pool, [publisher = m_publisher, pdf, number, recorded, cancel = m_cancel] {
            return publisher->publish(number, pdf, cancel.get(), recorded);
        }));
        return;
    }
    // With a server any computer publishes any document, from the database's bytes; this computer's
    // copy is put right on the way.
    const document::DocumentArchive::Document stored = archive.read(number);
    std::optional<PublishResult> unfit;
    if (stored.status == document::DocumentArchive::Document::Status::Failed)
        unfit = PublishResult { false, stored.message, false };
    else if (!stored.found())
        unfit = PublishResult { false,
                                QStringLiteral("El documento del extracto %1 aún no está en la base de datos: se "
                                               "publicará cuando el programa lo haga de nuevo.")
                                    .arg(number),
                                false };
    else if (!recorded.isEmpty() && stored.sha256 != recorded)
        unfit = PublishResult { false,
                                QStringLiteral("El documento del extracto %1 en la base de datos no es el de su último "
                                               "acto registrado: no se publica.")
                                    .arg(number),
                                false };
    else
        archive.ensureLocalCopy(number, stored);
    watcher->setFuture(QtConcurrent::run(&m_pool, [publisher = m_publisher, bytes = stored.bytes, number, unfit,
                                                   cancel = m_cancel] {
        return unfit ? *unfit : publisher->publishBytes(number, bytes, cancel.get());
    }));
}

void PublicationService::finished(const QString &number, const PublishResult &result)
{
    m_busy = false;
    m_current.clear();
    if (result.ok) {
        // A modification saved during the upload keeps its place: it goes again.
        if (!m_round.contains(number))
            store::removePublication(m_database.connection(), number);
        emit published(number);
    } else {
        store::recordPublicationFailure(m_database.connection(), number, result.message);
        // A destination that fails now would fail the rest of the round too, each after its own wait:
        // they stay queued for the next retry.
        if (result.destinationFault)
            m_round.clear();
        emit failed(number, result.message);
    }
    emit waitingChanged(waitingCount());
    startNext();
    if (!m_busy) {
        m_publisher.reset();
        emit idle();
    }
}

} // namespace zolb::delivery
