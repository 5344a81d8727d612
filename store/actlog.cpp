#include "store/actlog.h"

#include "store/dialect.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSysInfo>

namespace zolb::store {

namespace {

struct KindName {
    ActKind kind;
    const char *name;
    const char *caption;
};
const KindName kKinds[] = {
    { ActKind::Issue, "EXPEDICION", "Expedición" },
    { ActKind::Modification, "MODIFICACION", "Modificación" },
    { ActKind::Reprint, "REIMPRESION", "Reimpresión" },
    { ActKind::Publication, "PUBLICACION", "Publicación del documento" },
    { ActKind::DateReset, "FECHAS", "Cambio de fechas de elaboración" },
};

const QString kColumns = QStringLiteral("seq, nzolb, acto, momento, usuario, equipo, detalle, sha256_pdf, hash_anterior, hash");

QString operatingSystemUser()
{
    for (const char *name : { "USER", "USERNAME", "LOGNAME" }) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    return QStringLiteral("desconocido");
}

bool failWith(const QSqlQuery &query, QSqlError *error)
{
    if (error)
        *error = query.lastError();
    return false;
}

ActEntry entryFrom(const QSqlQuery &q)
{
    auto t = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    return { q.value(0).toLongLong(), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9) };
}

// The acts whose PDF is the extract's archived document, pdf/<number>.pdf.
bool producesArchivedDocument(const QString &acto)
{
    const std::optional<ActKind> kind = actKindFromName(acto);
    return kind == ActKind::Issue || kind == ActKind::Modification || kind == ActKind::Publication;
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString actKindName(ActKind kind)
{
    for (const KindName &k : kKinds) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return {};
}

std::optional<ActKind> actKindFromName(const QString &name)
{
    for (const KindName &k : kKinds) {
        if (name == QLatin1String(k.name))
            return k.kind;
    }
    return std::nullopt;
}

QString actKindCaption(ActKind kind)
{
    for (const KindName &k : kKinds) {
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    }
    return {};
}

QString entryHash(const ActEntry &e)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString fields[] = { QString::number(e.seq), e.nzolb, e.acto, e.momento, e.usuario,
                               e.equipo, e.detalle, e.sha256Pdf, e.hashAnterior };
    for (const QString &field : fields) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool ensureActLogTable(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery query(db);
    const bool server = backendOf(db) == Backend::Postgres;
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS registro_actos (seq %1 PRIMARY KEY, nzolb TEXT, "
                                   "acto TEXT NOT NULL, momento TEXT NOT NULL, usuario TEXT, equipo TEXT, "
                                   "detalle TEXT, sha256_pdf TEXT, hash_anterior TEXT, hash TEXT NOT NULL)")
                        .arg(server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")))
        || !query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS registro_actos_nzolb ON registro_actos (nzolb)")))
        return failWith(query, error);
    // The store itself refuses a change or a removal; the chain still shows one made around it.
    if (!server) {
        for (const char *event : { "UPDATE", "DELETE" }) {
            if (!query.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS registro_actos_sin_%1 BEFORE %2 ON "
                                           "registro_actos BEGIN SELECT RAISE(ABORT, 'el registro de actos solo "
                                           "admite entradas nuevas'); END")
                                .arg(QString::fromLatin1(event).toLower(), QString::fromLatin1(event))))
                return failWith(query, error);
        }
        return true;
    }
    if (!query.exec(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = 'registro_actos_fijo'")))
        return failWith(query, error);
    if (query.next())
        return true;
    if (!query.exec(QStringLiteral("CREATE OR REPLACE FUNCTION registro_actos_fijo() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'el registro de actos solo admite entradas nuevas'; "
                                   "END $$"))
        || !query.exec(QStringLiteral("CREATE TRIGGER registro_actos_fijo BEFORE UPDATE OR DELETE ON registro_actos "
                                      "FOR EACH ROW EXECUTE FUNCTION registro_actos_fijo()")))
        return failWith(query, error);
    return true;
}

bool appendAct(const QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error)
{
    QSqlQuery last(db);
    if (!last.exec(QStringLiteral("SELECT seq, hash FROM registro_actos ORDER BY seq DESC LIMIT 1")))
        return failWith(last, error);
    ActEntry entry;
    if (last.next()) {
        entry.seq = last.value(0).toLongLong() + 1;
        entry.hashAnterior = last.value(1).toString();
    } else {
        entry.seq = 1;
    }
    entry.nzolb = nzolb;
    entry.acto = actKindName(kind);
    entry.momento = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    entry.usuario = operatingSystemUser();
    entry.equipo = QSysInfo::machineHostName();
    entry.detalle = detalle;
    entry.sha256Pdf = sha256Pdf;
    entry.hash = entryHash(entry);

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO registro_actos (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns));
    insert.addBindValue(entry.seq);
    // Empty text is stored as such, never as null, so "nzolb = ''" finds the acts on every extract.
    for (const QString &text : { entry.nzolb, entry.acto, entry.momento, entry.usuario, entry.equipo, entry.detalle,
                                 entry.sha256Pdf, entry.hashAnterior, entry.hash })
        insert.addBindValue(text.isNull() ? QStringLiteral("") : text);
    return insert.exec() || failWith(insert, error);
}

bool recordAct(QSqlDatabase &db, ActKind kind, const QString &nzolb, const QString &detalle,
               const QString &sha256Pdf, QSqlError *error)
{
    if (!beginCounterWrite(db, error))
        return false;
    QSqlQuery end(db);
    if (!appendAct(db, kind, nzolb, detalle, sha256Pdf, error)) {
        end.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (end.exec(QStringLiteral("COMMIT")))
        return true;
    failWith(end, error);
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return false;
}

std::optional<QList<ActEntry>> actsOf(const QSqlDatabase &db, const QString &nzolb)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1 FROM registro_actos WHERE nzolb = ? OR nzolb = '' ORDER BY seq").arg(kColumns));
    query.addBindValue(nzolb);
    if (!query.exec())
        return std::nullopt;
    QList<ActEntry> entries;
    while (query.next())
        entries.append(entryFrom(query));
    return entries;
}

QString lastDocumentHash(const QSqlDatabase &db, const QString &nzolb)
{
    const std::optional<QList<ActEntry>> acts = actsOf(db, nzolb);
    if (!acts)
        return {};
    for (auto act = acts->crbegin(); act != acts->crend(); ++act) {
        if (act->nzolb == nzolb && producesArchivedDocument(act->acto))
            return act->sha256Pdf;
    }
    return {};
}

ChainCheck checkActChain(const QSqlDatabase &db)
{
    ChainCheck check;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM registro_actos ORDER BY seq").arg(kColumns))) {
        check.readFailed = true;
        return check;
    }
    qint64 expectedSeq = 1;
    QString previousHash;
    auto breakAt = [&check](qint64 seq, const QString &problem) {
        if (!check.firstBreak)
            check.firstBreak = ChainBreak { seq, problem };
    };
    while (query.next()) {
        const ActEntry entry = entryFrom(query);
        ++check.entries;
        if (entry.seq != expectedSeq)
            breakAt(entry.seq, entry.seq == expectedSeq + 1
                                   ? QStringLiteral("falta la entrada %1: fue borrada").arg(expectedSeq)
                                   : QStringLiteral("faltan las entradas %1 a %2: fueron borradas")
                                         .arg(expectedSeq)
                                         .arg(entry.seq - 1));
        else if (entry.hashAnterior != previousHash)
            breakAt(entry.seq, QStringLiteral("no enlaza con la entrada anterior"));
        else if (entryHash(entry) != entry.hash)
            breakAt(entry.seq, QStringLiteral("su contenido fue modificado después de registrarse"));
        if (!entry.nzolb.isEmpty() && producesArchivedDocument(entry.acto))
            check.lastDocumentHash.insert(entry.nzolb, entry.sha256Pdf);
        expectedSeq = entry.seq + 1;
        previousHash = entry.hash;
    }
    return check;
}

QString changesDetail(const QList<FieldChange> &changes)
{
    QJsonArray list;
    for (const FieldChange &c : changes)
        list.append(QJsonObject { { QStringLiteral("campo"), c.field }, { QStringLiteral("antes"), c.before },
                                  { QStringLiteral("despues"), c.after } });
    return compact(QJsonObject { { QStringLiteral("cambios"), list } });
}

QString reprintDetail(const QString &printer, int copies)
{
    return compact(QJsonObject { { QStringLiteral("impresora"), printer }, { QStringLiteral("copias"), copies } });
}

QString dateResetDetail(const QDate &date, qint64 extracts)
{
    return compact(QJsonObject { { QStringLiteral("fecha_elab"), date.toString(Qt::ISODate) },
                                 { QStringLiteral("extractos"), extracts } });
}

QString publicationDetail(const QString &why)
{
    return compact(QJsonObject { { QStringLiteral("motivo"), why } });
}

QString describeDetail(const ActEntry &entry)
{
    const QJsonObject detail = QJsonDocument::fromJson(entry.detalle.toUtf8()).object();
    QStringList parts;
    const QJsonValue changes = detail.value(QStringLiteral("cambios"));
    // A modification saved as it was handed over changed nothing, and says so.
    if (changes.isArray() && changes.toArray().isEmpty())
        parts.append(QStringLiteral("sin cambios en los datos"));
    for (const QJsonValue &change : changes.toArray()) {
        const QJsonObject c = change.toObject();
        parts.append(QStringLiteral("%1: \"%2\" → \"%3\"")
                         .arg(c.value(QStringLiteral("campo")).toString(), c.value(QStringLiteral("antes")).toString(),
                              c.value(QStringLiteral("despues")).toString()));
    }
    if (detail.contains(QStringLiteral("impresora")))
        parts.append(QStringLiteral("impresora %1, %2 copias")
                         .arg(detail.value(QStringLiteral("impresora")).toString())
                         .arg(detail.value(QStringLiteral("copias")).toInt()));
    if (detail.contains(QStringLiteral("fecha_elab")))
        parts.append(QStringLiteral("fecha de elaboración %1 en %2 extractos")
                         .arg(detail.value(QStringLiteral("fecha_elab")).toString())
                         .arg(detail.value(QStringLiteral("extractos")).toInteger()));
    if (detail.contains(QStringLiteral("motivo")))
        parts.append(detail.value(QStringLiteral("motivo")).toString());
    return parts.join(QStringLiteral("; "));
}

} // namespace zolb::store
