#pragma once

#include "store/database.h"
#include "store/publicationqueue.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace zolb::delivery {

class Publisher;
struct PublishResult;

// Takes each saved extract's PDF to the verification site in the background. A document enters the
// database queue before its upload starts and leaves it only once it is on the site, so a failed or
// interrupted upload is retried: at start, every few minutes and on demand. The screen's thread only
// touches the database; uploads run one at a time on a thread of their own and never hold a save.
class PublicationService : public QObject
{
    Q_OBJECT

public:
    PublicationService(store::Database database, QString ruta, QObject *parent = nullptr);
    ~PublicationService() override;

    // Queues pdf/<number>.pdf and starts its upload; nothing happens when no destination is set.
    void publish(const QString &number);
    // Every queued document goes again, also from the timer.
    void retryNow();
    // The retries at start and every interval.
    void start(int intervalMs = 5 * 60 * 1000);

    int waitingCount() const;
    QList<store::QueuedPublication> waiting() const;
    bool isBusy() const { return m_busy; }

signals:
    void waitingChanged(int count);
    void published(const QString &number);
    void failed(const QString &number, const QString &message);
    // No upload running and none left to try in this round.
    void idle();

private:
    void startNext();
    void finished(const QString &number, const PublishResult &result);

    store::Database m_database;
    QString m_ruta;
    QStringList m_round;    // numbers to try, in order
    QString m_current;      // the upload running, if any
    bool m_busy = false;
    std::shared_ptr<Publisher> m_publisher;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QThreadPool m_pool;
    QTimer m_timer;
    QFutureWatcher<PublishResult> *m_watcher = nullptr;
};

} // namespace zolb::delivery
