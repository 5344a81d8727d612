#include "issue/documentremake.h"

#include "delivery/publicationservice.h"
#include "document/documentcheck.h"
#include "document/documentsettings.h"
#include "document/extractdocument.h"
#include "document/pdfprinter.h"
#include "document/pdfsigner.h"
#include "document/qrrun.h"
#include "document/scratchpdf.h"
#include "issue/company.h"
#include "issue/documentmaker.h"
#include "issue/numbering.h"
#include "store/actlog.h"
#include "store/pendingdocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace zolb::issue {

namespace {

// The extract's document is in its place and is the very file its last act recorded: the save
// placed it and only the clearing of its mark was still to come.
bool documentInPlace(const store::Database &database, const QString &ruta, const QString &nzolb)
{
    const QString path = document::ExtractDocument::documentPath(ruta, nzolb);
    if (!QFileInfo(path).isFile())
        return false;
    const QString recorded = store::lastDocumentHash(database.connection(), nzolb);
    return !recorded.isEmpty() && recorded == store::fileSha256(path);
}

} // namespace

bool remakeDocument(const store::Database &database, const QString &ruta,
                    const base::InstallationSettings &settings, const QString &nzolb, QString *problem,
                    const QString &why, delivery::PublicationService *publication)
{
    const std::optional<store::ExtractRecord> record = store::readExtract(database, nzolb);
    if (!record) {
        *problem = QStringLiteral("el extracto no está en la base de datos");
        return false;
    }
    if (!isSoundExtractNumber(nzolb)) {
        *problem = QStringLiteral("su número no es de 21 dígitos, su código QR no puede llevar a su documento");
        return false;
    }
    const std::optional<Company> company = readCompany(database);
    if (!company) {
        *problem = QStringLiteral("no hay datos de la empresa que el documento nombra (tabla empresa)");
        return false;
    }
    // Nobody is asked here: an unattended run takes the certificate's password from the environment.
    std::unique_ptr<document::PdfSigner> signer;
    if (!settings.certificateFile.isEmpty()) {
        if (!qEnvironmentVariableIsSet(base::kCertificatePasswordVariable)) {
            *problem = QStringLiteral("el documento debe firmarse y falta la clave del certificado en la variable %1")
                           .arg(QLatin1String(base::kCertificatePasswordVariable));
            return false;
        }
        signer = document::PdfSigner::load(settings.certificateFile,
                                           qEnvironmentVariable(base::kCertificatePasswordVariable), problem);
        if (!signer)
            return false;
    }
    DocumentMaker maker(database, ruta, settings);
    maker.setSigner(signer.get());
    if (!maker.begin(*record, *company) || !maker.finish()) {
        *problem = maker.message();
        return false;
    }
    // Recorded before the rename: a document in place always has its act.
    QSqlDatabase db = database.connection();
    QSqlError error;
    if (!store::recordAct(db, store::ActKind::Publication, nzolb, store::publicationDetail(why),
                          maker.document().sha256(), &error)) {
        maker.discard();
        *problem = QStringLiteral("no se pudo anotar el documento en el registro de actos: %1").arg(error.text());
        return false;
    }
    if (!maker.place(publication)) {
        *problem = maker.message();
        return false;
    }
    store::clearDocumentPending(database.connection(), nzolb);
    return true;
}

RemakeReport remakePendingDocuments(const store::Database &database, const QString &ruta,
                                    const base::InstallationSettings &settings,
                                    delivery::PublicationService *publication)
{
    RemakeReport report;
    for (const QString &nzolb : store::pendingDocuments(database.connection())) {
        QString problem;
        if (remakeDocument(database, ruta, settings, nzolb, &problem,
                           QStringLiteral("documento pendiente de un guardado interrumpido"), publication))
            report.made.append(nzolb);
        else
            report.failures.append(QStringLiteral("%1: %2").arg(nzolb, problem));
    }
    return report;
}

QString remakeDocumentsAtStart(const store::Database &database, const QString &ruta,
                               delivery::PublicationService *publication)
{
    document::removeAbandonedScratchFiles(QDir(ruta).filePath(document::kPdfFolder));
    qsizetype pending = 0;
    for (const QString &nzolb : store::pendingDocuments(database.connection())) {
        if (!documentInPlace(database, ruta, nzolb) || !store::clearDocumentPending(database.connection(), nzolb))
            ++pending;
        else if (publication) // placed by a program that may have stopped before it was queued
            publication->publish(nzolb);
    }
    if (pending == 0)
        return {};
    const document::DocumentSettings settings = document::loadDocumentSettings(ruta, document::QrHost::Save);
    if (!settings)
        return QStringLiteral("Hay %1 extractos guardados sin su documento PDF, y no se pueden hacer ahora:\n%2")
            .arg(pending)
            .arg(settings.problem);
    const RemakeReport report = remakePendingDocuments(database, ruta, *settings.settings, publication);
    if (report.failures.isEmpty())
        return {};
    return QStringLiteral("No se pudo hacer el documento PDF de %1 extractos guardados:\n%2\n"
                          "Corrija la causa y reinicie el programa, o ejecute \"zolb --verificar --reparar\".")
        .arg(report.failures.size())
        .arg(report.failures.mid(0, 10).join(QLatin1Char('\n')));
}

} // namespace zolb::issue
