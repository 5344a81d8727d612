#include "output/installationsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace zolb::output {

namespace {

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

} // namespace

InstallationSettings InstallationSettings::defaults()
{
    InstallationSettings s;
    s.verificationHost = QStringLiteral("verificacion.example.com");
    s.verificationHostWww = QStringLiteral("www.verificacion.example.com");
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
    const QString path = QDir(ruta).filePath(kFileName);
    const InstallationSettings fallback = defaults();
    QSettings ini(path, QSettings::IniFormat);
    if (!QFileInfo::exists(path)) {
        ini.beginGroup(QStringLiteral("verificacion"));
        ini.setValue(QStringLiteral("host"), fallback.verificationHost);
        ini.setValue(QStringLiteral("host_www"), fallback.verificationHostWww);
        ini.endGroup();
        writeContacts(ini, QStringLiteral("contactos_expedicion"), fallback.issueContacts);
        writeContacts(ini, QStringLiteral("contactos_reimpresion"), fallback.reprintContacts);
        ini.beginGroup(QStringLiteral("qr"));
        ini.setValue(QStringLiteral("codificador"), QString());
        ini.setValue(QStringLiteral("conversor"), QString());
        ini.endGroup();
        ini.sync();
    }
    InstallationSettings s;
    ini.beginGroup(QStringLiteral("verificacion"));
    s.verificationHost = ini.value(QStringLiteral("host"), fallback.verificationHost).toString();
    s.verificationHostWww = ini.value(QStringLiteral("host_www"), fallback.verificationHostWww).toString();
    ini.endGroup();
    s.issueContacts = readContacts(ini, QStringLiteral("contactos_expedicion"), fallback.issueContacts);
    s.reprintContacts = readContacts(ini, QStringLiteral("contactos_reimpresion"), fallback.reprintContacts);
    ini.beginGroup(QStringLiteral("qr"));
    s.encoderProgram = ini.value(QStringLiteral("codificador")).toString();
    s.converterProgram = ini.value(QStringLiteral("conversor")).toString();
    ini.endGroup();
    return s;
}

} // namespace zolb::output
