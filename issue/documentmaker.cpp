#include "issue/documentmaker.h"

#include "delivery/publicationservice.h"
#include "document/extractpage.h"
#include "issue/pagevalues.h"
#include "store/documenttable.h"

namespace zolb::issue {

bool queuesPublicationWithDocument(const store::Database &database, const QString &ruta)
{
    // A server store gains the queue's table when a program opens it.
    return store::keepsDocuments(database.connection()) && base::PublicationSettings::load(ruta).configured();
}

DocumentMaker::DocumentMaker(store::Database database, const QString &ruta, const base::InstallationSettings &settings)
    : m_database(std::move(database))
    , m_ruta(ruta)
    , m_settings(settings)
    , m_document(ruta, settings)
{
}

bool DocumentMaker::fail(Failure failure, const QString &message)
{
    m_failure = failure;
    m_message = message;
    return false;
}

bool DocumentMaker::begin(const store::ExtractRecord &record, const Company &company,
                          const std::function<void()> &codeMade)
{
    m_failure = Failure::None;
    m_message.clear();
    m_page = pageValues(record, company);
    // A value too long for the page is named before anything is made.
    const document::PageFit fit = document::pageFits(m_page, document::PageKind::IssueTime, m_settings);
    if (!fit.ok)
        return fail(Failure::PageDoesNotFit, fit.message);
    m_code = document::QrRun(m_ruta, m_settings, m_wait).run(record.nzolb, document::QrHost::Save);
    if (!m_code)
        return fail(Failure::Code, m_code.message);
    if (codeMade)
        codeMade();
    m_page.qrCode = m_code.image;
    m_document.setSigner(m_signer);
    m_document.followRecordOf(m_database);
    if (!m_document.begin(m_page, m_code.address))
        return fail(Failure::Document, m_document.message());
    return true;
}

bool DocumentMaker::complete()
{
    return m_document.complete() || fail(Failure::Document, m_document.message());
}

bool DocumentMaker::confirmed()
{
    return (m_document.complete() && m_document.codeConfirmed()) || fail(Failure::Document, m_document.message());
}

bool DocumentMaker::finish()
{
    return (m_document.complete() && m_document.written() && m_document.codeConfirmed())
        || fail(Failure::Document, m_document.message());
}

bool DocumentMaker::place(delivery::PublicationService *publication)
{
    const bool placed = m_document.place();
    // In the background: whatever the site answers, the document is in its place. With a server the
    // site takes the database's bytes, whatever became of this computer's copy.
    if (publication && (placed || store::keepsDocuments(m_database.connection())))
        publication->publish(m_page.nzolb);
    return placed || fail(Failure::Document, m_document.message());
}

} // namespace zolb::issue
