/*
 * Shows the session's publication queue and lets the operator retry it. The constructor builds a
 * status label, a read-only three-column table and a retry button, then connects the service's
 * waitingChanged and idle signals to refresh. refresh rebuilds the whole table from the queue and
 * picks the status text and the button state. With no service in the session the screen still
 * opens, with an empty table and the button disabled.
 */
#include "screens/delivery/publicacion.h"

#include "delivery/publicationservice.h"
#include "ui/session.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zolb::screens {

Publicacion::Publicacion(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("publicacion"));
    setWindowTitle(QStringLiteral("DOCUMENTOS POR PUBLICAR"));
    auto *layout = new QVBoxLayout(this);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("estado"));
    m_state->setWordWrap(true);
    layout->addWidget(m_state);

    m_list = new QTableWidget(0, 3, this);
    m_list->setObjectName(QStringLiteral("pendientes"));
    m_list->setHorizontalHeaderLabels({ QStringLiteral("EXTRACTO"), QStringLiteral("INTENTOS"),
                                        QStringLiteral("ÚLTIMO ERROR") });
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setWordWrap(true);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->setVisible(false);
    layout->addWidget(m_list);

    m_retry = new QPushButton(QStringLiteral("REINTENTAR AHORA"), this);
    m_retry->setObjectName(QStringLiteral("reintentar"));
    layout->addWidget(m_retry, 0, Qt::AlignRight);
    connect(m_retry, &QPushButton::clicked, this, &Publicacion::retry);

    // Without a service nothing can change the queue, so no signals are connected and the screen
    // keeps its unavailable message.
    if (delivery::PublicationService *service = m_session.publication) {
        connect(service, &delivery::PublicationService::waitingChanged, this, &Publicacion::refresh);
        connect(service, &delivery::PublicationService::idle, this, &Publicacion::refresh);
    }
    refresh();
}

void Publicacion::refresh()
{
    delivery::PublicationService *service = m_session.publication;
    // setRowCount trims or grows the table to the queue's length. Every cell is then replaced with
    // a fresh item, so rows left over from an earlier, longer queue disappear.
    const QList<store::QueuedPublication> waiting = service ? service->waiting() : QList<store::QueuedPublication>();
    m_list->setRowCount(int(waiting.size()));
    for (int row = 0; row < waiting.size(); ++row) {
        const store::QueuedPublication &queued = waiting.at(row);
        m_list->setItem(row, 0, new QTableWidgetItem(queued.nzolb));
        m_list->setItem(row, 1, new QTableWidgetItem(QString::number(queued.attempts)));
        m_list->setItem(row, 2, new QTableWidgetItem(queued.lastError.isEmpty() ? QStringLiteral("(en espera)")
                                                                              : queued.lastError));
    }
    m_list->resizeRowsToContents();
    m_list->resizeColumnToContents(0);
    // Retry is offered only when a service exists, is not already publishing and has something
    // waiting. For example, two waiting while the service is idle enables the button; two waiting
    // while it is busy does not.
    const bool busy = service && service->isBusy();
    m_retry->setEnabled(service && !busy && !waiting.isEmpty());
    // The status is chosen in this order: no service, then busy, then an empty queue, and
    // otherwise the number waiting with what to correct.
    if (!service)
        m_state->setText(QStringLiteral("La publicación no está disponible: el programa no abrió su base de datos."));
    else if (busy)
        m_state->setText(QStringLiteral("Publicando documentos en el sitio de verificación..."));
    else if (waiting.isEmpty())
        m_state->setText(QStringLiteral("Todos los documentos están publicados."));
    else
        m_state->setText(QStringLiteral("%1 documento(s) esperan ser publicados. Corrija lo que indica el error "
                                        "(servidor, credenciales o carpeta en [publicacion] de zolb.ini) y pulse "
                                        "REINTENTAR AHORA.")
                             .arg(waiting.size()));
}

void Publicacion::retry()
{
    if (m_session.publication)
        m_session.publication->retryNow();
    // Redrawn at once, so the table and the button show the queue as it stands after retryNow
    // returns, without waiting for a signal.
    refresh();
}

} // namespace zolb::screens
