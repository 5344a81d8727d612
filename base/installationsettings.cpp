/*
 * Reads and writes the installation's settings file for several readers: general settings with two
 * contact sets, a stricter check before a document page is made, the data-store choice, the expiry
 * watch and publishing. Each reader opens the file through SettingsFile and reads sections through
 * SettingsSection. A non-empty section problem marks that section unreadable, and each reader
 * turns it into its own result. Missing values fall back to neutral examples or defaults, and the
 * page check refuses those examples. The defaults file is written only when no file exists,
 * through a temporary file that is then renamed.
 */
#include "base/installationsettings.h"

#include "base/settingsfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <QUrl>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace zolb::base {

namespace {

// Section and key names for the verification site, shared by the reader, the defaults text and the
// page check so that all three agree.
const QString kVerificationGroup = QStringLiteral("verificacion");
const QString kHostKey = QStringLiteral("host");
const QString kHostWwwKey = QStringLiteral("host_www");

// Maps a contact index to its field. The order must match kContactKeys and contactMeaning, since
// all three are indexed by the same k from 0 to 4.
QString &field(ContactSet &set, int k)
{
    QString *fields[] = { &set.address, &set.telephone, &set.email1, &set.email2, &set.whatsapp };
    return *fields[k];
}

const QString &field(const ContactSet &set, int k)
{
    // The const form reuses the table of the mutable one; nothing is written through the cast.
    return field(const_cast<ContactSet &>(set), k);
}

// What each contact key holds, as the operator's message names it.
const QString &contactMeaning(int k)
{
    static const QString meanings[] = { QStringLiteral("la dirección"), QStringLiteral("los teléfonos"),
                                        QStringLiteral("el primer correo electrónico"),
                                        QStringLiteral("el segundo correo electrónico"),
                                        QStringLiteral("el número de WhatsApp") };
    return meanings[k];
}

void readContacts(const SettingsSection &section, ContactSet &set)
{
    // A key absent from the section leaves the field as it was, which is the neutral default set
    // by read.
    for (int k = 0; k < InstallationSettings::kContactKeys.size(); ++k)
        field(set, k) = section.value(InstallationSettings::kContactKeys.at(k), field(set, k));
}

// Every section of the installation's settings; a value the file lacks keeps its neutral default. The first
// section that cannot be read as written gives its problem.
QString read(const SettingsFile &file, InstallationSettings &s)
{
    // Starting from the defaults keeps any earlier values of the caller's object out of the
    // result.
    s = InstallationSettings::defaults();
    QString problem;
    // Every section is still read after a problem, so later sections fill in what they can, but
    // only the first problem is returned.
    const auto section = [&](const QString &name) {
        SettingsSection found = file.section(name);
        if (problem.isEmpty())
            problem = found.problem();
        return found;
    };
    const SettingsSection verification = section(kVerificationGroup);
    s.verificationHost = verification.value(kHostKey, s.verificationHost).trimmed();
    s.verificationHostWww = verification.value(kHostWwwKey, s.verificationHostWww).trimmed();
    readContacts(section(InstallationSettings::kIssueContactsSection), s.issueContacts);
    readContacts(section(InstallationSettings::kReprintContactsSection), s.reprintContacts);
    const SettingsSection qr = section(QStringLiteral("qr"));
    // The qr and firma values fall back to empty, not to example values.
    s.encoderProgram = qr.value(QStringLiteral("codificador")).trimmed();
    s.converterProgram = qr.value(QStringLiteral("conversor")).trimmed();
    s.certificateFile = section(QStringLiteral("firma")).value(QStringLiteral("certificado")).trimmed();
    return problem;
}

// A certificate named relative to the program folder is looked for there.
InstallationSettings resolved(InstallationSettings s, const QString &ruta)
{
    // absoluteFilePath keeps an absolute name as it is; a relative name such as firma/oficina.p12
    // under /opt/zolb becomes /opt/zolb/firma/oficina.p12. An empty name stays empty.
    if (!s.certificateFile.isEmpty())
        s.certificateFile = QDir(ruta).absoluteFilePath(s.certificateFile);
    return s;
}

// A contact set of the neutral defaults, or a key missing from its section, would print the example on the
// office's page, as the example host would send its code to a site of nobody's.
QString exampleContact(const SettingsFile &file, const QString &section, const ContactSet &set)
{
    // Returns the first fault met, key by key in kContactKeys order; an empty string means the set
    // holds the office's own values.
    const InstallationSettings examples = InstallationSettings::defaults();
    const SettingsSection written = file.section(section);
    for (int k = 0; k < InstallationSettings::kContactKeys.size(); ++k) {
        const QString &key = InstallationSettings::kContactKeys.at(k);
        // The key must be present: read fills a missing key with its example, and the example
        // check alone would then miss only blank-free values that happen to differ.
        if (!written.contains(key))
            return QStringLiteral("En el archivo de configuración %1, sección [%2], falta la clave %3 (%4 de la "
                                  "empresa, que se imprime en el pie de página). Escríbala y vuelva a intentarlo.")
                .arg(file.shownPath(), section, key, contactMeaning(k));
        const QString value = field(set, k).trimmed();
        // The value is compared with both example sets, ignoring case and surrounding blanks, so
        // an issue section holding the reprint example's number is refused too. An empty value
        // never counts as an example.
        for (const ContactSet *example : { &examples.issueContacts, &examples.reprintContacts }) {
            if (!value.isEmpty() && value.compare(field(*example, k), Qt::CaseInsensitive) == 0)
                return QStringLiteral("En el archivo de configuración %1, sección [%2], la clave %3 tiene todavía el "
                                      "valor de ejemplo (%4). Escriba en ella %5 de la empresa y vuelva a "
                                      "intentarlo.")
                    .arg(file.shownPath(), section, key, value, contactMeaning(k));
        }
    }
    return {};
}

// The defaults file, with the few words an office needs to edit it.
QByteArray defaultsText()
{
    // Built from defaults(), so the example values written here are exactly those that
    // exampleContact and the host check recognise and refuse.
    const InstallationSettings d = InstallationSettings::defaults();
    QString text = QStringLiteral(
        "; Configuración de esta instalación de ZOLB. Cambie los valores de ejemplo por los de la empresa:\n"
        "; mientras queden, no se guarda ni se reimprime ningún extracto.\n"
        "; Un valor es todo lo que sigue al = hasta el final de la línea, tal como está escrito: comas, #, ;,\n"
        "; comillas, tildes y blancos incluidos. Una barra invertida se escribe \\\\.\n");
    const auto line = [&text](const QString &key, const QString &value) {
        text += key + QLatin1Char('=') + SettingsFile::valueText(value) + QLatin1Char('\n');
    };
    text += QStringLiteral("\n[%1]\n").arg(kVerificationGroup);
    line(kHostKey, d.verificationHost);
    line(kHostWwwKey, d.verificationHostWww);
    // The issue and reprint sections are written by the same loop, each under its own name and
    // from its own default set.
    for (const auto &[section, set] : { std::pair { &InstallationSettings::kIssueContactsSection, &d.issueContacts },
                                        std::pair { &InstallationSettings::kReprintContactsSection, &d.reprintContacts } }) {
        text += QStringLiteral("\n[%1]\n").arg(*section);
        for (int k = 0; k < InstallationSettings::kContactKeys.size(); ++k)
            line(InstallationSettings::kContactKeys.at(k), field(*set, k));
    }
    text += QStringLiteral("\n[qr]\n");
    // Written empty, matching the empty fallback read uses for these keys.
    line(QStringLiteral("codificador"), QString());
    line(QStringLiteral("conversor"), QString());
    text += QStringLiteral("\n; Documentos que vencen: días de anticipación, y al expedir advertir o bloquear.\n[%1]\n")
                .arg(QLatin1String(kWatchSection));
    // The watch section gets the default day count and al_expedir=advertir, which
    // WatchSettings::load reads back as Warn.
    line(QStringLiteral("dias"), QString::number(WatchSettings::kDefaultDays));
    line(QStringLiteral("al_expedir"), QStringLiteral("advertir"));
    return text.toUtf8();
}

} // namespace

InstallationSettings InstallationSettings::defaults()
{
    InstallationSettings s;
    s.verificationHost = kExampleHost;
    s.verificationHostWww = QStringLiteral("www.") + kExampleHost;
    s.issueContacts = { QStringLiteral("Calle 1 # 1-01"), QStringLiteral("Tel. 601 0000000 Cel 300 0000000"),
                        QStringLiteral("contacto@example.com"), QStringLiteral("gerencia@example.com"),
                        QStringLiteral("300 0000000") };
    // The reprint set differs from the issue set in its telephones and WhatsApp number;
    // exampleContact tests each section against both sets.
    s.reprintContacts = { QStringLiteral("Calle 1 # 1-01"), QStringLiteral("Tel. 601 0000000 601 0000001"),
                          QStringLiteral("contacto@example.com"), QStringLiteral("gerencia@example.com"),
                          QStringLiteral("300 0000001") };
    return s;
}

InstallationSettings InstallationSettings::load(const QString &ruta)
{
    InstallationSettings s;
    // The problem string from read is dropped: load always returns settings, with defaults
    // wherever the file could not be read. readSettingsForDocument is the path that refuses.
    read(SettingsFile(SettingsFile::pathIn(ruta)), s);
    return resolved(s, ruta);
}

bool InstallationSettings::writeDefaultsIfMissing(const QString &ruta)
{
    const QString path = SettingsFile::pathIn(ruta);
    // An existing file is left alone and counts as success, even if it is damaged or still holds
    // the examples.
    if (QFileInfo::exists(path))
        return true;
    // Written whole under a name of its own, then given its name unless a file of that name appeared
    // meanwhile: a start cut short never leaves half a file that would then be kept for ever.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // Readable by every user of the computer, as a file written in place would be (a temporary one is not).
    if (!file.open() || file.write(defaultsText()) < 0 || !file.flush()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                | QFile::ReadGroup | QFile::ReadOther))
        return false;
#ifndef Q_OS_WIN
    ::fsync(file.handle());
#endif
    // QFile::rename does not overwrite, so if another start placed the file first this rename
    // fails and that file is kept; the result is then whether a file is now in place.
    if (!file.rename(path))
        return QFileInfo::exists(path);
    // Once renamed, the object would otherwise remove the file under its new name when destroyed.
    file.setAutoRemove(false);
    return true;
}

bool isPlainHostName(const QString &host)
{
    // One or more dot-separated labels of letters, digits and hyphens, each starting with a letter
    // or digit and at most 63 characters long, with an optional port of one to five digits.
    // verifica.empresa.co:8443 passes; a scheme, a path, a space or an underscore fails.
    static const QRegularExpression plain(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]{0,62})(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}))*(?::[0-9]{1,5})?$"));
    return plain.match(host).hasMatch();
}

// Checks run in a fixed order and stop at the first failure: file state, the verification section,
// this use's host, the example host, the host's form, a stored password, every section of the
// file, then this use's contact set. Settings are filled in only when all checks pass.
SettingsForDocument readSettingsForDocument(const QString &ruta, PageUse use)
{
    const SettingsFile file(SettingsFile::pathIn(ruta));
    const QString shown = file.shownPath();
    // Issue pages check host; every other use checks host_www.
    const QString key = use == PageUse::Issue ? kHostKey : kHostWwwKey;
    // howTo follows each file and host message, so the operator learns the exact section and key
    // to write, with a sample value.
    const QString howTo = QStringLiteral("Escriba en el archivo %1, sección [%2], la clave %3 con el nombre del "
                                         "sitio de verificación de la empresa (por ejemplo %3=%4) y vuelva a "
                                         "intentarlo.")
                              .arg(shown, kVerificationGroup, key,
                                   use == PageUse::Issue ? QStringLiteral("verifica.miempresa.com.co")
                                                        : QStringLiteral("www.verifica.miempresa.com.co"));
    SettingsForDocument result;
    switch (file.state()) {
    case SettingsFile::State::Missing:
        result.problem = QStringLiteral("No se encontró el archivo de configuración %1.\n").arg(shown) + howTo;
        return result;
    case SettingsFile::State::Unreadable:
    case SettingsFile::State::Damaged:
        result.problem = file.problem() + QLatin1Char('\n') + howTo;
        return result;
    case SettingsFile::State::Read:
        break;
    }
    const SettingsSection verification = file.section(kVerificationGroup);
    if (!verification.problem().isEmpty()) {
        result.problem = verification.problem();
        return result;
    }
    const QString named = verification.value(key).trimmed();
    if (named.isEmpty()) {
        result.problem = QStringLiteral("Falta el sitio de verificación en %1.\n").arg(shown) + howTo;
        return result;
    }
    if (named.endsWith(InstallationSettings::kExampleHost, Qt::CaseInsensitive)) {
        result.problem = QStringLiteral("El sitio de verificación de %1 es todavía el de ejemplo (%2).\n")
                             .arg(shown, named)
            + howTo;
        return result;
    }
    if (!isPlainHostName(named)) {
        result.problem = QStringLiteral("El sitio de verificación \"%1\" de %2 no es un nombre de sitio válido.\n")
                             .arg(named, shown)
            + howTo;
        return result;
    }
    // Only the key's presence is tested; even an empty clave refuses the page.
    if (file.section(QStringLiteral("firma")).contains(QStringLiteral("clave"))) {
        result.problem = QStringLiteral("El archivo %1 guarda la clave del certificado de firma ([firma] clave): "
                                        "bórrela de ahí. El programa la pide al firmar, o la toma de la variable %2.")
                             .arg(shown, QLatin1String(kCertificatePasswordVariable));
        return result;
    }
    InstallationSettings s;
    // read covers the whole file, so a damaged [qr] or [firma] section also refuses the page.
    if (const QString unread = read(file, s); !unread.isEmpty()) {
        result.problem = unread;
        return result;
    }
    const bool reprint = use == PageUse::Reprint;
    // Only this use's contact set is checked, so the other section may still hold examples.
    result.problem = exampleContact(file, reprint ? InstallationSettings::kReprintContactsSection
                                                  : InstallationSettings::kIssueContactsSection,
                                    reprint ? s.reprintContacts : s.issueContacts);
    if (!result.problem.isEmpty())
        return result;
    // The certificate path is resolved against the program folder, exactly as load does.
    result.settings = resolved(s, ruta);
    return result;
}

namespace {

QString storeKey(const char *name)
{
    // QSettings keys of the form section/name, which place the value under that section of the INI
    // file.
    return QLatin1String(kStoreSection) + QLatin1Char('/') + QLatin1String(name);
}

bool yes(const QString &value)
{
    // Case and blanks are ignored; si, sí, 1, true and yes mean yes, and anything else, empty
    // included, means no.
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("si") || v == QLatin1String("sí") || v == QLatin1String("1")
        || v == QLatin1String("true") || v == QLatin1String("yes");
}

QString expandHome(const QString &path)
{
    // Only ~ on its own or a leading ~/ is expanded: ~/claves/id becomes the home folder followed
    // by /claves/id, and ~otro/x is left as written.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

QString StoreSettings::serverName() const
{
    // Host and port joined by a colon, such as localhost:5432.
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

bool readStoreSettings(const QString &ruta, StoreSettings *settings, QString *message)
{
    *settings = {};
    const SettingsFile file(SettingsFile::pathIn(ruta));
    // No file means the local store; a file that is present but has a damaged section is handled
    // just below.
    if (file.state() == SettingsFile::State::Missing)
        return true;
    // A section that cannot be read might have chosen the server: the local file is never assumed.
    const SettingsSection section = file.section(QLatin1String(kStoreSection));
    if (!section.problem().isEmpty()) {
        *message = section.problem();
        return false;
    }
    // The motor name is lower-cased first, so PostgreSQL and POSTGRESQL both choose the server.
    const QString motor = section.value(QStringLiteral("motor")).trimmed().toLower();
    if (motor.isEmpty() || motor == QLatin1String("sqlite"))
        return true;
    if (motor != QLatin1String("postgresql")) {
        *message = QStringLiteral("En zolb.ini, [%1] motor=%2 no es un motor conocido: escriba sqlite o postgresql.")
                       .arg(QLatin1String(kStoreSection), motor);
        return false;
    }
    // Any of these keys refuses the file whatever its value, an empty one included.
    for (const char *secret : { "clave", "contrasena", "password" }) {
        if (section.contains(QLatin1String(secret))) {
            *message = QStringLiteral("zolb.ini no debe guardar la contraseña del servidor ([%1] %2). Bórrela de ahí "
                                      "y póngala en el archivo de contraseñas de PostgreSQL (~/.pgpass) o en la "
                                      "variable de entorno PGPASSWORD.")
                           .arg(QLatin1String(kStoreSection), QLatin1String(secret));
            return false;
        }
    }
    settings->server = true;
    // When the keys are absent, host, base and puerto fall back to localhost, zolb and 5432;
    // usuario stays empty.
    settings->host = section.value(QStringLiteral("host"), QStringLiteral("localhost")).trimmed();
    settings->database = section.value(QStringLiteral("base"), QStringLiteral("zolb")).trimmed();
    settings->user = section.value(QStringLiteral("usuario")).trimmed();
    const QString port = section.value(QStringLiteral("puerto"), QStringLiteral("5432")).trimmed();
    bool ok = false;
    // toInt fails on anything that is not a whole number, so puerto=5432x is refused; 70000, 0 and
    // negative numbers fail the range check.
    settings->port = port.toInt(&ok);
    if (!ok || settings->port <= 0 || settings->port > 65535) {
        *message = QStringLiteral("En zolb.ini, [%1] puerto=%2 no es un puerto válido (por ejemplo, 5432).")
                       .arg(QLatin1String(kStoreSection), port);
        return false;
    }
    return true;
}

bool writeStoreSettings(const QString &ruta, const StoreSettings &settings)
{
    QSettings ini(SettingsFile::pathIn(ruta), QSettings::IniFormat);
    // Choosing sqlite writes only motor, so server keys already in the file stay there.
    ini.setValue(storeKey("motor"), settings.server ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    if (settings.server) {
        ini.setValue(storeKey("host"), settings.host);
        ini.setValue(storeKey("puerto"), settings.port);
        ini.setValue(storeKey("base"), settings.database);
        ini.setValue(storeKey("usuario"), settings.user);
    }
    // sync writes at once, so status tells whether the file could be written.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

WatchSettings WatchSettings::load(const QString &ruta)
{
    // Each key is judged on its own: a bad dias keeps the default days and sets daysProblem, while
    // al_expedir is still read, and the other way round.
    WatchSettings s;
    const SettingsFile file(SettingsFile::pathIn(ruta));
    if (file.state() == SettingsFile::State::Missing)
        return s;
    const QString section = QLatin1String(kWatchSection);
    const SettingsSection values = file.section(section);
    // An unreadable section sets both problems, so every place that uses either value can show the
    // reason.
    if (!values.problem().isEmpty()) {
        s.daysProblem = values.problem();
        s.onIssueProblem = values.problem();
        return s;
    }
    if (values.contains(QStringLiteral("dias"))) {
        const QString written = values.value(QStringLiteral("dias"));
        bool ok = false;
        // dias is accepted from 0 to kMaxDays inclusive; dias=-1, dias=diez or a number above the
        // limit keeps the default.
        const int days = written.trimmed().toInt(&ok);
        if (ok && days >= 0 && days <= kMaxDays)
            s.days = days;
        else
            s.daysProblem = QStringLiteral("En el archivo de configuración %1, sección [%2], la clave dias=%3 no es un "
                                           "número de días: escriba un número entero de 0 a %4 (por ejemplo dias=%5). "
                                           "Mientras tanto se usan %5 días.")
                                .arg(file.shownPath(), section, written).arg(kMaxDays).arg(kDefaultDays);
    }
    if (values.contains(QStringLiteral("al_expedir"))) {
        const QString written = values.value(QStringLiteral("al_expedir"));
        // advertir and bloquear are matched ignoring case and blanks; an unknown word keeps the
        // default choice and sets onIssueProblem.
        const QString word = written.trimmed().toLower();
        if (word == QLatin1String("advertir"))
            s.onIssue = LapseOnIssue::Warn;
        else if (word == QLatin1String("bloquear"))
            s.onIssue = LapseOnIssue::Block;
        else
            s.onIssueProblem = QStringLiteral("En el archivo de configuración %1, sección [%2], la clave al_expedir=%3 "
                                              "no se entiende: escriba al_expedir=advertir o al_expedir=bloquear.")
                                   .arg(file.shownPath(), section, written);
    }
    return s;
}

PublicationSettings PublicationSettings::load(const QString &ruta)
{
    const SettingsFile file(SettingsFile::pathIn(ruta));
    const SettingsSection section = file.section(QStringLiteral("publicacion"));
    PublicationSettings s;
    // The verification host is read from its own section with no check on that section's problem.
    s.verificationHost = file.section(kVerificationGroup).value(kHostKey).trimmed();
    s.destination = section.value(QStringLiteral("destino")).trimmed();
    s.user = section.value(QStringLiteral("usuario")).trimmed();
    s.sshKey = expandHome(section.value(QStringLiteral("clave_ssh")).trimmed());
    s.netrc = expandHome(section.value(QStringLiteral("netrc")).trimmed());
    s.knownHosts = expandHome(section.value(QStringLiteral("hosts_conocidos")).trimmed());
    s.certificates = expandHome(section.value(QStringLiteral("certificados")).trimmed());
    s.verify = yes(section.value(QStringLiteral("comprobar")));
    // espera is in seconds; an empty, non-numeric, zero or negative value gives 30.
    const int timeout = section.value(QStringLiteral("espera")).trimmed().toInt();
    s.timeoutSeconds = timeout > 0 ? timeout : 30;
    // The password keys are looked for here but acted on only after the section problem check.
    const bool passwordKey = section.contains(QStringLiteral("clave")) || section.contains(QStringLiteral("contrasena"))
        || section.contains(QStringLiteral("password"));
    // A section that cannot be read is not taken for an office that does not publish: each document waits
    // in the queue, showing why, until the file is corrected.
    if (!section.problem().isEmpty()) {
        s.unreadable = true;
        s.refusal = section.problem();
        return s;
    }

    const QUrl url(s.destination);
    static const QStringList schemes = { QStringLiteral("sftp"), QStringLiteral("ftps"), QStringLiteral("ftp"),
                                         QStringLiteral("https"), QStringLiteral("file") };
    if (passwordKey || !url.password().isEmpty()) {
        s.refusal = QStringLiteral("La sección [publicacion] de zolb.ini contiene una contraseña; no se usa. Bórrela y "
                                   "dé las credenciales con un archivo de clave SSH (\"clave_ssh\") o un archivo "
                                   "netrc (\"netrc\").");
    } else if (s.configured() && (!url.isValid() || !schemes.contains(url.scheme().toLower()))) {
        s.refusal = QStringLiteral("El \"destino\" de [publicacion] en zolb.ini (%1) no es una dirección sftp://, "
                                   "ftps://, ftp://, https:// o file:// válida. Corríjalo.")
                        .arg(s.destination);
    }
    return s;
}

} // namespace zolb::base
