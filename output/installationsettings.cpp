/*
 * Reads and writes the installation's INI file and checks it before a document may be made. `read`
 * fills each value from the file, falling back to `defaults()` for every key except the QR
 * programs. `resolved` then makes a relative certificate name absolute under the program folder.
 * `load` is lenient and never refuses. `loadDocumentSettings` runs the same read only after a
 * fixed chain of checks, and stops at the first one that fails with an operator message.
 * `writeDefaultsIfMissing` seeds a new file that `loadDocumentSettings` will still refuse, since
 * its host is the example host.
 */
#include "output/installationsettings.h"

#include "output/pdfsigner.h"
#include "output/verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace zolb::output {

namespace {

// Group and key names are shared by the reader, the writer and `loadDocumentSettings`, which also
// quotes the key in its message, so renaming one changes all three.
const QString kVerificationGroup = QStringLiteral("verificacion");
const QString kHostKey = QStringLiteral("host");
const QString kHostWwwKey = QStringLiteral("host_www");

// Keys are written in the order of `ContactSet`'s fields. `readContacts` must use the same five
// names.
void writeContacts(QSettings &ini, const QString &group, const ContactSet &set)
{
    ini.beginGroup(group);
    ini.setValue(QStringLiteral("direccion"), set.address);
    ini.setValue(QStringLiteral("telefono"), set.telephone);
    ini.setValue(QStringLiteral("correo1"), set.email1);
    ini.setValue(QStringLiteral("correo2"), set.email2);
    ini.setValue(QStringLiteral("whatsapp"), set.whatsapp);
    ini.endGroup();
}

// Each key missing from the group takes the matching field of `fallback`, so a partly filled
// section still yields a complete set.
ContactSet readContacts(QSettings &ini, const QString &group, const ContactSet &fallback)
{
    ini.beginGroup(group);
    ContactSet set;
    set.address = ini.value(QStringLiteral("direccion"), fallback.address).toString();
    set.telephone = ini.value(QStringLiteral("telefono"), fallback.telephone).toString();
    set.email1 = ini.value(QStringLiteral("correo1"), fallback.email1).toString();
    set.email2 = ini.value(QStringLiteral("correo2"), fallback.email2).toString();
    set.whatsapp = ini.value(QStringLiteral("whatsapp"), fallback.whatsapp).toString();
    ini.endGroup();
    return set;
}

// The QR programs have no fallback, so a missing key reads as an empty string. The certificate is
// read with its section in the key (`firma/certificado`) rather than through `beginGroup`.
InstallationSettings read(QSettings &ini)
{
    const InstallationSettings fallback = InstallationSettings::defaults();
    InstallationSettings s;
    ini.beginGroup(kVerificationGroup);
    s.verificationHost = ini.value(kHostKey, fallback.verificationHost).toString().trimmed();
    s.verificationHostWww = ini.value(kHostWwwKey, fallback.verificationHostWww).toString().trimmed();
    ini.endGroup();
    s.issueContacts = readContacts(ini, QStringLiteral("contactos_expedicion"), fallback.issueContacts);
    s.reprintContacts = readContacts(ini, QStringLiteral("contactos_reimpresion"), fallback.reprintContacts);
    ini.beginGroup(QStringLiteral("qr"));
    s.encoderProgram = ini.value(QStringLiteral("codificador")).toString();
    s.converterProgram = ini.value(QStringLiteral("conversor")).toString();
    ini.endGroup();
    s.certificateFile = ini.value(QStringLiteral("firma/certificado")).toString().trimmed();
    return s;
}

// A certificate named relative to the program folder is looked for there.
InstallationSettings resolved(InstallationSettings s, const QString &ruta)
{
    if (!s.certificateFile.isEmpty())
        s.certificateFile = QDir(ruta).absoluteFilePath(s.certificateFile);
    return s;
}

} // namespace

// The host here ends with `kExampleHost`, which `loadDocumentSettings` rejects. The defaults can
// therefore fill gaps but never produce a document on their own.
InstallationSettings InstallationSettings::defaults()
{
    InstallationSettings s;
    s.verificationHost = kExampleHost;
    s.verificationHostWww = QStringLiteral("www.") + kExampleHost;
    s.issueContacts = { QStringLiteral("Calle 1 # 1-01"), QStringLiteral("Tel. 601 0000000 Cel 300 0000000"),
                        QStringLiteral("contacto@example.com"), QStringLiteral("gerencia@example.com"),
                        QStringLiteral("300 0000000") };
    s.reprintContacts = { QStringLiteral("Calle 1 # 1-01"), QStringLiteral("Tel. 601 0000000 601 0000001"),
                          QStringLiteral("contacto@example.com"), QStringLiteral("gerencia@example.com"),
                          QStringLiteral("300 0000001") };
    return s;
}

InstallationSettings InstallationSettings::load(const QString &ruta)
{
    QSettings ini(QDir(ruta).filePath(kFileName), QSettings::IniFormat);
    return resolved(read(ini), ruta);
}

bool InstallationSettings::writeDefaultsIfMissing(const QString &ruta)
{
    const QString path = QDir(ruta).filePath(kFileName);
    // An existing file counts as success and is left untouched, even if it is incomplete.
    if (QFileInfo::exists(path))
        return true;
    const InstallationSettings fallback = defaults();
    QSettings ini(path, QSettings::IniFormat); // written whole under a temporary name, then renamed
    // The `[firma]` section is not written, so a seeded file makes `read` return an empty
    // certificate name.
    ini.beginGroup(kVerificationGroup);
    ini.setValue(kHostKey, fallback.verificationHost);
    ini.setValue(kHostWwwKey, fallback.verificationHostWww);
    ini.endGroup();
    writeContacts(ini, QStringLiteral("contactos_expedicion"), fallback.issueContacts);
    writeContacts(ini, QStringLiteral("contactos_reimpresion"), fallback.reprintContacts);
    ini.beginGroup(QStringLiteral("qr"));
    ini.setValue(QStringLiteral("codificador"), QString());
    ini.setValue(QStringLiteral("conversor"), QString());
    ini.endGroup();
    // `sync` forces the write now so that `status()` reports its outcome.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool isPlainHostName(const QString &host)
{
    static const QRegularExpression plain(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]{0,62})(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}))*(?::[0-9]{1,5})?$"));
    return plain.match(host).hasMatch();
}

DocumentSettings loadDocumentSettings(const QString &ruta, QrHost host)
{
    const QString path = QDir(ruta).filePath(InstallationSettings::kFileName);
    const QString shown = QDir::toNativeSeparators(path);
    // The save prints the bare host and the reprint the www form, so each caller is checked only
    // against its own key.
    const QString key = host == QrHost::Save ? kHostKey : kHostWwwKey;
    const QString howTo = QStringLiteral("Escriba en el archivo %1, sección [%2], la clave %3 con el nombre del "
                                         "sitio de verificación de la empresa (por ejemplo %3=%4) y vuelva a "
                                         "intentarlo.")
                              .arg(shown, kVerificationGroup, key,
                                   host == QrHost::Save ? QStringLiteral("verifica.miempresa.com.co")
                                                        : QStringLiteral("www.verifica.miempresa.com.co"));
    DocumentSettings result;
    QFile file(path);
    if (!file.exists()) {
        result.problem = QStringLiteral("No se encontró el archivo de configuración %1.\n").arg(shown) + howTo;
        return result;
    }
    // The file is opened first so that the message can carry the system's reason when it cannot be
    // read. The handle is closed at once and `QSettings` reopens the path itself.
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("No se pudo leer el archivo de configuración %1: %2\n")
                             .arg(shown, file.errorString())
            + howTo;
        return result;
    }
    file.close();
    QSettings ini(path, QSettings::IniFormat);
    // A file that exists but cannot be parsed as INI is reported as damaged.
    if (ini.status() != QSettings::NoError) {
        result.problem = QStringLiteral("El archivo de configuración %1 está dañado.\n").arg(shown) + howTo;
        return result;
    }
    ini.beginGroup(kVerificationGroup);
    const QString named = ini.value(key).toString().trimmed();
    ini.endGroup();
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
    // A stored password blocks the document outright, even when every other value is valid.
    if (ini.contains(QStringLiteral("firma/clave"))) {
        result.problem = QStringLiteral("El archivo %1 guarda la clave del certificado de firma ([firma] clave): "
                                        "bórrela de ahí. El programa la pide al firmar, o la toma de la variable %2.")
                             .arg(shown, QLatin1String(kCertificatePasswordVariable));
        return result;
    }
    // This is reached only after every check has passed, and it reads through the same `QSettings`
    // object.
    result.settings = resolved(read(ini), ruta);
    return result;
}

} // namespace zolb::output
