/*
 * Tests that an installation's settings file is read back through the program's own readers.
 * Values an office types by hand, and values Qt's settings writer left in older files, must come
 * back exactly or be refused with a message naming the file, the section and the key. It also
 * checks that the first-start defaults file reads through both this reader and Qt's. Example
 * contact values and missing keys must stop only the caller that prints that contact set, and an
 * over-long contact line must be named when the settings are read. Every test writes its own file
 * into a fresh QTemporaryDir: officeFile builds the text, writeFile stores it, and readBack routes
 * the section to the reader that owns it.
 */
#include "base/installationsettings.h"
#include "base/settingsfile.h"
#include "delivery/publisher.h"
#include "document/documentsettings.h"
#include "document/verification.h"
#include "store/serverdatabase.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zolb;
using base::InstallationSettings;
using document::QrHost;

namespace {

// Office means the row's bytes are written raw after "key=". Qt means the key is first dropped
// from the office file and then set through QSettings, so the value is encoded the way Qt's writer
// encodes it.
enum class Writer { Office, Qt };

// An installation's zolb.ini as an office leaves it: its own site and contact sets, and a server store.
const QList<std::pair<QString, QStringList>> kOfficeFile = {
    { QStringLiteral("verificacion"),
      { QStringLiteral("host=verifica.transportes-sabana.co"), QStringLiteral("host_www=www.verifica.transportes-sabana.co") } },
    { QStringLiteral("contactos_expedicion"),
      { QStringLiteral("direccion=Carrera 7 # 45-10"), QStringLiteral("telefono=Tel. 601 7654321 Cel 310 7654321"),
        QStringLiteral("correo1=contacto@transportes-sabana.co"), QStringLiteral("correo2=gerencia@transportes-sabana.co"),
        QStringLiteral("whatsapp=310 7654321") } },
    { QStringLiteral("contactos_reimpresion"),
      { QStringLiteral("direccion=Carrera 7 # 45-10"), QStringLiteral("telefono=Tel. 601 7654321 601 7654322"),
        QStringLiteral("correo1=contacto@transportes-sabana.co"), QStringLiteral("correo2=gerencia@transportes-sabana.co"),
        QStringLiteral("whatsapp=310 7654322") } },
    { QStringLiteral("qr"), { QStringLiteral("codificador="), QStringLiteral("conversor=") } },
    { QStringLiteral("base_de_datos"), { QStringLiteral("motor=postgresql"), QStringLiteral("host=servidor") } },
};

// The office's file with the line of section/key replaced (or dropped when line is null).
QByteArray officeFile(const QString &section, const QString &key, const std::optional<QByteArray> &line)
{
    // Rebuilt section by section in kOfficeFile's order, so the output differs from the baseline
    // only at the requested key.
    QByteArray text;
    // Set once the key has been replaced, dropped or appended. The two checks after the loop use
    // it so the line is never written twice.
    bool placed = false;
    for (const auto &[name, lines] : kOfficeFile) {
        text += '[' + name.toUtf8() + "]\n";
        for (const QString &l : lines) {
            // The match includes the '=', so asking for key "host" in [verificacion] touches
            // "host=..." but not "host_www=...".
            if (name == section && l.startsWith(key + u'=')) {
                placed = true;
                // With no line, the matching entry is simply skipped, which leaves the key absent
                // from the file.
                if (line)
                    text += key.toUtf8() + '=' + *line + '\n';
            } else {
                text += l.toUtf8() + '\n';
            }
        }
        // The section exists but never had this key, so the line is added at the end of that
        // section rather than in a new one.
        if (name == section && !placed && line) {
            text += key.toUtf8() + '=' + *line + '\n';
            placed = true;
        }
    }
    // The section is not in the baseline at all, for example "firma" or "publicacion". It is
    // appended as a new section, so officeFile("firma", "certificado", "x") ends with
    // "[firma]\ncertificado=x\n".
    if (!placed && line)
        text += '[' + section.toUtf8() + "]\n" + key.toUtf8() + '=' + *line + '\n';
    return text;
}

// True only when the file could be opened and every byte was written. Truncate replaces any file
// already in the folder.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// section/key as the program's own reader of that section reads it; nullopt with its message when refused.
std::optional<QString> readBack(const QString &ruta, const QString &section, const QString &key, QString *problem)
{
    // The server store has its own reader. "usuario" maps to user, "base" to database, and any
    // other key, as in the "host" row, to host.
    if (section == QLatin1String("base_de_datos")) {
        base::StoreSettings store;
        if (!base::readStoreSettings(ruta, &store, problem))
            return std::nullopt;
        return key == QLatin1String("usuario") ? store.user : key == QLatin1String("base") ? store.database : store.host;
    }
    // The publication reader reports its message even when it can still read. Only the unreadable
    // flag turns the read into nullopt, and any key other than "destino" returns the user.
    if (section == QLatin1String("publicacion")) {
        const base::PublicationSettings publication = base::PublicationSettings::load(ruta);
        *problem = publication.refusal;
        if (publication.unreadable)
            return std::nullopt;
        return key == QLatin1String("destino") ? publication.destination : publication.user;
    }
    // All other sections go through the full document load. A problem anywhere in the file refuses
    // the whole load, which is why the rest of the file must be readable for a single value to
    // come back.
    const document::DocumentSettings document = document::loadDocumentSettings(ruta, QrHost::Save);
    *problem = document.problem;
    if (!document)
        return std::nullopt;
    // Dereferenced only after the check above, because a refused load carries no settings.
    const InstallationSettings &s = *document.settings;
    if (section == QLatin1String("qr"))
        return key == QLatin1String("codificador") ? s.encoderProgram : s.converterProgram;
    // The certificate comes back as the loader resolved it; the test compares it against the path
    // made absolute inside the folder.
    if (section == QLatin1String("firma"))
        return s.certificateFile;
    // Any section that is not the issue contacts is read as the reprint set.
    const base::ContactSet &set
        = section == InstallationSettings::kIssueContactsSection ? s.issueContacts : s.reprintContacts;
    // Listed in the same order as kContactKeys, so the key's index there picks its field here.
    const QString fields[] = { set.address, set.telephone, set.email1, set.email2, set.whatsapp };
    return fields[InstallationSettings::kContactKeys.indexOf(key)];
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Whatever an office writes after the = comes back exactly, in every section and through each
    // section's own reader, or is refused naming the file, the section and the key. What Qt's settings
    // writer left in older files reads as it did.
    void everyValueComesBackAsWrittenOrIsRefused_data()
    {
        // Each row names one value in one section, how it is written, and what the reader must
        // return.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QByteArray>("line");  // what follows "key=" (Office), or the value Qt writes (Qt)
        QTest::addColumn<QString>("expected"); // null: refused
        // The shared address holds both a comma and an accented letter. It is used by an Office
        // row and a Qt row to show that both writers give the same result.
        const QString issue = QStringLiteral("contactos_expedicion");
        const QString reprint = QStringLiteral("contactos_reimpresion");
        const QString address = QStringLiteral("Calle 26 # 68C-61, Bogotá");

        // A bare comma is what QSettings would treat as a list separator. Written by hand, it must
        // stay part of the text.
        QTest::newRow("a comma") << issue << "direccion" << Writer::Office << address.toUtf8() << address;
        QTest::newRow("a semicolon") << issue << "telefono" << Writer::Office
                                     << QByteArray("Tel. 601 2345678; Cel 310 2345678")
                                     << "Tel. 601 2345678; Cel 310 2345678";
        QTest::newRow("a leading #") << reprint << "direccion" << Writer::Office << QByteArray("# 45-10, Carrera 7")
                                     << "# 45-10, Carrera 7";
        QTest::newRow("quotes inside") << issue << "direccion" << Writer::Office
                                       << QByteArray("Edificio \"El Prado\", local 2") << "Edificio \"El Prado\", local 2";
        QTest::newRow("a quote at the end") << reprint << "correo2" << Writer::Office << QByteArray("ventas \"sur\"")
                                            << "ventas \"sur\"";
        QTest::newRow("accents and eñe") << reprint << "direccion" << Writer::Office
                                         << QStringLiteral("Avenida Boyacá # 12-30, Engativá, Ñuñoa").toUtf8()
                                         << "Avenida Boyacá # 12-30, Engativá, Ñuñoa";
        // Leading and trailing blanks are kept, not trimmed.
        QTest::newRow("blanks at both ends") << issue << "direccion" << Writer::Office << QByteArray("  Calle 26, Bogotá  ")
                                             << "  Calle 26, Bogotá  ";
        QTest::newRow("an equals sign") << issue << "correo2" << Writer::Office << QByteArray("a=b@empresa.co")
                                        << "a=b@empresa.co";
        // An empty QByteArray yields "correo2=" and must read as an empty but non-null string,
        // which the test keeps apart from a refusal.
        QTest::newRow("an empty value") << issue << "correo2" << Writer::Office << QByteArray() << "";
        // A trailing carriage return, as left by a file saved with Windows line ends, is stripped
        // and not kept in the value.
        QTest::newRow("a Windows line end") << issue << "direccion" << Writer::Office << QByteArray("Calle 26, Bogotá\r")
                                            << "Calle 26, Bogotá";
        // A leading '@' marks a typed value in QSettings' format. Here a plain value that happens
        // to start with '@' must come back as written.
        QTest::newRow("an at sign first") << issue << "correo1" << Writer::Office << QByteArray("@transportes_sabana")
                                          << "@transportes_sabana";
        QTest::newRow("a program with a comma and blanks") << "qr" << "codificador" << Writer::Office
                                                           << QByteArray("/opt/qr tools, v2/qrencode")
                                                           << "/opt/qr tools, v2/qrencode";
        // The relative certificate name is expected back resolved inside the test folder (see the
        // comparison at the end of the test).
        QTest::newRow("a certificate with a comma") << "firma" << "certificado" << Writer::Office
                                                    << QByteArray("firmas/empresa, 2024.p12") << "firmas/empresa, 2024.p12";
        // The publication and server-store rows prove the same rules hold through the two readers
        // that are not the document loader.
        QTest::newRow("a publication folder with a comma") << "publicacion" << "destino" << Writer::Office
                                                           << QByteArray("file:///srv/zolb, publicados;2024")
                                                           << "file:///srv/zolb, publicados;2024";
        QTest::newRow("a server user with a semicolon") << "base_de_datos" << "usuario" << Writer::Office
                                                        << QByteArray("zolb;lectura, escritura")
                                                        << "zolb;lectura, escritura";

        // Older files: what Qt's settings writer made of such values.
        QTest::newRow("Qt: a comma, in quotes") << issue << "direccion" << Writer::Qt << address.toUtf8() << address;
        // QSettings quotes a value with blanks at its ends, and the reader must remove those
        // quotes.
        QTest::newRow("Qt: blanks at both ends, in quotes") << reprint << "direccion" << Writer::Qt
                                                            << QByteArray("  Calle 26  ") << "  Calle 26  ";
        // Qt escapes both the quotes and the backslash, and the reader must undo each escape
        // exactly once.
        QTest::newRow("Qt: quotes and a backslash, escaped") << issue << "direccion" << Writer::Qt
                                                             << QByteArray("Edificio \"El Prado\" \\ local 2")
                                                             << "Edificio \"El Prado\" \\ local 2";
        // A value that starts with a quote and holds a comma, quoted by Qt as a whole, must not be
        // confused with a quoted value.
        QTest::newRow("Qt: a quote first, a comma") << issue << "direccion" << Writer::Qt
                                                    << QByteArray("\"El Prado\", local 2") << "\"El Prado\", local 2";
        // Qt doubles a leading '@' so it is not taken for a type marker, and the reader must turn
        // "@@" back into one.
        QTest::newRow("Qt: an at sign first, doubled") << issue << "correo1" << Writer::Qt << QByteArray("@empresa")
                                                       << "@empresa";
        // Qt writes each backslash of a Windows path escaped, unlike the lone backslash an office
        // types in the row that is refused.
        QTest::newRow("Qt: a Windows path") << "firma" << "certificado" << Writer::Qt
                                            << QByteArray("C:\\firmas\\empresa.p12") << "C:\\firmas\\empresa.p12";
        // Semicolon and equals inside a value that Qt quoted.
        QTest::newRow("Qt: semicolon and equals, in quotes") << "publicacion" << "usuario" << Writer::Qt
                                                             << QByteArray("zolb;a=b") << "zolb;a=b";
        QTest::newRow("Qt: a server user with a comma") << "base_de_datos" << "usuario" << Writer::Qt
                                                        << QByteArray("zolb, lectura") << "zolb, lectura";

        // What no reading can give back as written is refused, never guessed at.
        QTest::newRow("a lone backslash") << "qr" << "codificador" << Writer::Office
                                          << QByteArray("C:\\qr\\qrencode.exe") << QString();
        // An opening quote with no closing quote is refused.
        QTest::newRow("a quote left open") << issue << "direccion" << Writer::Office << QByteArray("\"Calle 26, Bogotá")
                                           << QString();
        // Text after the closing quote is refused.
        QTest::newRow("text after the closing quote") << reprint << "direccion" << Writer::Office
                                                      << QByteArray("\"Edificio\" Calle 5") << QString();
        // A raw tab character in the value is refused.
        QTest::newRow("a tab") << issue << "telefono" << Writer::Office << QByteArray("Tel.\t601 2345678") << QString();
        // A byte that is not valid UTF-8.
        QTest::newRow("not UTF-8") << issue << "direccion" << Writer::Office << QByteArray("Bogot\xe1") << QString();
        // Qt's typed-value syntax typed by hand is refused, not turned into a byte array.
        QTest::newRow("a typed value of Qt's") << issue << "direccion" << Writer::Office
                                               << QByteArray("@ByteArray(Calle 26)") << QString();
        // The lone-backslash rule also holds in the server store's reader.
        QTest::newRow("a server host with a lone backslash") << "base_de_datos" << "host" << Writer::Office
                                                             << QByteArray("servidor\\zolb") << QString();
        // The UTF-8 rule also holds in the publication reader.
        QTest::newRow("a publication folder not UTF-8") << "publicacion" << "destino" << Writer::Office
                                                        << QByteArray("file:///srv/publicaci\xf3n") << QString();
    }
    void everyValueComesBackAsWrittenOrIsRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(Writer, writer);
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        // A fresh folder per row, removed when the row ends, so no row sees another row's file.
        QTemporaryDir ruta;
        const QString path = ruta.filePath(InstallationSettings::kFileName);
        if (writer == Writer::Office) {
            QVERIFY(writeFile(path, officeFile(section, key, line)));
        } else {
            // The key is removed first, so the only line for it is the one QSettings adds.
            QVERIFY(writeFile(path, officeFile(section, key, std::nullopt)));
            QSettings ini(path, QSettings::IniFormat);
            // The bytes are decoded as UTF-8 so Qt receives the text the Office rows expect back.
            ini.setValue(section + u'/' + key, QString::fromUtf8(line));
            // sync writes to disk, and the status check makes sure the file was really written
            // before it is read back.
            ini.sync();
            QCOMPARE(ini.status(), QSettings::NoError);
        }

        QString problem;
        const std::optional<QString> read = readBack(ruta.path(), section, key, &problem);
        // A null expected value means this row must be refused.
        if (expected.isNull()) {
            // If the value wrongly came back, the failure message shows it.
            QVERIFY2(!read, qPrintable(read.value_or(QString())));
            // The operator is told where: the file, the section and the key.
            QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
            QVERIFY2(problem.contains(QStringLiteral("sección [%1], el valor de la clave %2 ").arg(section, key)),
                     qPrintable(problem));
            return;
        }
        QVERIFY2(read, qPrintable(problem));
        // For [firma] the reader returns a path made absolute against the folder, so the expected
        // value is resolved the same way.
        QCOMPARE(*read, section == QLatin1String("firma") ? QDir(ruta.path()).absoluteFilePath(expected) : expected);
    }

    // The file a first start writes reads back as the neutral defaults, through this reader and Qt's.
    void theDefaultsFileReadsBack()
    {
        QTemporaryDir ruta;
        // Writes the defaults file into the empty folder and reports whether it succeeded.
        QVERIFY(InstallationSettings::writeDefaultsIfMissing(ruta.path()));
        // The program's own file reader must accept the defaults file without a problem.
        const base::SettingsFile file(base::SettingsFile::pathIn(ruta.path()));
        QCOMPARE(file.state(), base::SettingsFile::State::Read);
        const InstallationSettings defaults = InstallationSettings::defaults();
        // Qt's reader opens the same file, to show the defaults stay readable by QSettings too.
        QSettings qt(file.path(), QSettings::IniFormat);
        for (const QString &section : { InstallationSettings::kIssueContactsSection,
                                        InstallationSettings::kReprintContactsSection }) {
            const base::ContactSet &set = section == InstallationSettings::kIssueContactsSection
                ? defaults.issueContacts
                : defaults.reprintContacts;
            const QStringList values = { set.address, set.telephone, set.email1, set.email2, set.whatsapp };
            const base::SettingsSection read = file.section(section);
            QVERIFY(read.problem().isEmpty());
            // k indexes the field list and kContactKeys together, so the two must stay in the same
            // order.
            for (int k = 0; k < values.size(); ++k) {
                const QString &key = InstallationSettings::kContactKeys.at(k);
                QCOMPARE(read.value(key), values.at(k));
                QCOMPARE(qt.value(section + u'/' + key).toString(), values.at(k));
            }
        }
        // The verification host is checked through the program's reader and host_www through Qt's.
        // The qr line only checks that the key is present.
        QCOMPARE(file.section(QStringLiteral("verificacion")).value(QStringLiteral("host")), defaults.verificationHost);
        QCOMPARE(qt.value(QStringLiteral("verificacion/host_www")).toString(), defaults.verificationHostWww);
        QVERIFY(file.section(QStringLiteral("qr")).contains(QStringLiteral("codificador")));
    }

    // The example contact values are treated like the example site: neither a save nor a reprint prints
    // them, and the message names the key to set. A key left out would print the example too.
    void exampleContactsStopTheDocument_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("line"); // "NONE": the key is left out
        QTest::addColumn<QrHost>("host");
        QTest::addColumn<QString>("expected");
        // Each row puts one example value into one set and loads as the caller that prints that
        // set.
        QTest::newRow("the example address, on the save")
            << "contactos_expedicion" << "direccion" << QByteArray("Calle 1 # 1-01") << QrHost::Save
            << "tiene todavía el valor de ejemplo (Calle 1 # 1-01)";
        QTest::newRow("the example e-mail, on the reprint")
            << "contactos_reimpresion" << "correo1" << QByteArray("contacto@example.com") << QrHost::Reprint
            << "tiene todavía el valor de ejemplo (contacto@example.com)";
        QTest::newRow("the example WhatsApp, on the save")
            << "contactos_expedicion" << "whatsapp" << QByteArray("300 0000000") << QrHost::Save
            << "tiene todavía el valor de ejemplo (300 0000000)";
        // Only the common part of the message is matched here, not the example value.
        QTest::newRow("the example telephones of the other set")
            << "contactos_reimpresion" << "telefono" << QByteArray("Tel. 601 0000000 Cel 300 0000000")
            << QrHost::Reprint << "tiene todavía el valor de ejemplo";
        // Dropping the key must also stop the load, with a message naming the missing key.
        QTest::newRow("a key left out") << "contactos_reimpresion" << "telefono" << QByteArray("NONE")
                                        << QrHost::Reprint << "falta la clave telefono";
    }
    void exampleContactsStopTheDocument()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, line);
        QFETCH(QrHost, host);
        QFETCH(QString, expected);
        QTemporaryDir ruta;
        const QString path = ruta.filePath(InstallationSettings::kFileName);
        // "NONE" becomes nullopt, so officeFile leaves the key out of the section.
        QVERIFY(writeFile(path, officeFile(section, key, line == "NONE" ? std::nullopt : std::optional(line))));

        const document::DocumentSettings settings = document::loadDocumentSettings(ruta.path(), host);
        QVERIFY(!settings);
        QVERIFY2(settings.problem.contains(expected), qPrintable(settings.problem));
        // The message must join the native path and the section as "path, sección [section]".
        QVERIFY2(settings.problem.contains(QStringLiteral("%1, sección [%2]").arg(QDir::toNativeSeparators(path), section)),
                 qPrintable(settings.problem));
        QVERIFY2(settings.problem.contains(QStringLiteral("clave %1").arg(key)), qPrintable(settings.problem));
        // The other caller prints the other set: that one still serves.
        QVERIFY(document::loadDocumentSettings(ruta.path(), host == QrHost::Save ? QrHost::Reprint : QrHost::Save));
    }

    // A fresh installation's file names what to set first, whichever key it is.
    void aFreshFileStopsTheSaveAtItsContacts()
    {
        QTemporaryDir ruta;
        QVERIFY(InstallationSettings::writeDefaultsIfMissing(ruta.path()));
        // The temporary QSettings is destroyed at the end of this statement, and its destructor
        // writes the change to disk before the load below reads the file. Setting the verification
        // host moves past the example site, so the load stops at the contacts.
        QSettings(base::SettingsFile::pathIn(ruta.path()), QSettings::IniFormat)
            .setValue(QStringLiteral("verificacion/host"), QStringLiteral("verifica.miempresa.co"));
        const document::DocumentSettings settings = document::loadDocumentSettings(ruta.path(), QrHost::Save);
        QVERIFY(!settings);
        // The first contact key of the issue set is the one named.
        QVERIFY2(settings.problem.contains(QStringLiteral("sección [contactos_expedicion], la clave direccion tiene "
                                                          "todavía el valor de ejemplo")),
                 qPrintable(settings.problem));
    }

    // Both contact sets are measured against their page's footer when the settings are read, whichever
    // page the caller draws: a line too long is named by its key before any page is drawn.
    void aContactLineTooLongForEitherFooterIsNamedWhenRead_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QrHost>("host");
        QTest::addColumn<QString>("expected");
        // The reprint set is refused on a save and the issue set on a reprint, so both sets are
        // measured whichever caller loads.
        QTest::newRow("reprint e-mail, on a reprint")
            << "contactos_reimpresion" << "correo1" << QrHost::Reprint
            << "La línea 3 de contacto del pie de página ([contactos_reimpresion] correo1 en zolb.ini) es demasiado "
               "larga para la hoja: acórtela.";
        QTest::newRow("reprint e-mail, on a save")
            << "contactos_reimpresion" << "correo1" << QrHost::Save
            << "La línea 3 de contacto del pie de página ([contactos_reimpresion] correo1 en zolb.ini) es demasiado "
               "larga para la hoja: acórtela.";
        QTest::newRow("issue address, on a reprint")
            << "contactos_expedicion" << "direccion" << QrHost::Reprint
            << "La línea 1 de contacto del pie de página ([contactos_expedicion] direccion en zolb.ini) es demasiado "
               "larga para la hoja: acórtela.";
        // For the WhatsApp key only the end of the message is fixed. It carries no footer line
        // number, just the section and the key.
        QTest::newRow("reprint WhatsApp in the notice")
            << "contactos_reimpresion" << "whatsapp" << QrHost::Save
            << "([contactos_reimpresion] whatsapp) es demasiado larga para la hoja: acórtela.";
    }
    void aContactLineTooLongForEitherFooterIsNamedWhenRead()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QrHost, host);
        QFETCH(QString, expected);
        QTemporaryDir ruta;
        // The WhatsApp value is 12 bytes repeated 40 times, which is 480 bytes. The other keys get
        // a 69-byte address repeated twice, which is 138 bytes. Both are meant to be too long for
        // any footer line.
        const QByteArray tooLong = key == QLatin1String("whatsapp")
            ? QByteArray("310 7654322 ").repeated(40)
            : QByteArray("contabilidad.tesoreria.y.cartera@transportesespecialeslasabana.com.co").repeated(2);
        QVERIFY(writeFile(ruta.filePath(InstallationSettings::kFileName), officeFile(section, key, tooLong)));

        const document::DocumentSettings settings = document::loadDocumentSettings(ruta.path(), host);
        QVERIFY(!settings);
        // Matching the end of the message checks the full sentence that names the line and the
        // key.
        QVERIFY2(settings.problem.endsWith(expected), qPrintable(settings.problem));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the test class declares Q_OBJECT
// in this source file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
