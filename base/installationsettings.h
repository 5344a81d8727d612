#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zolb::base {

// Every section of zolb.ini is read here, through one reader that keeps each value as the office wrote it.

// The issuing company's contact texts printed in a page footer.
struct ContactSet {
    QString address;   // street address
    QString telephone; // "Tel. ..." line
    QString email1;
    QString email2;
    QString whatsapp;  // number quoted in the verification notice
};

// Which page a document is made for: the issue-time page names [verificacion] host and the issue
// contacts, the reprint page host_www and the reprint contacts.
enum class PageUse { Issue, Reprint };

// Values of one installation, kept in zolb.ini in the program folder.
struct InstallationSettings {
    QString verificationHost;    // bare form, written by the save
    QString verificationHostWww; // www form, written by the reprint
    ContactSet issueContacts;    // issue-time page
    ContactSet reprintContacts;  // reprint page
    // Outside QR programs, [qr] codificador / conversor; empty: the built-in step. A name is looked for
    // in the program folder, then on the search path; an absolute path is taken as is. Each is started
    // without a shell, in a scratch folder of its own, within a time limit, and must exit with code 0:
    //   codificador: -o QR.png -s 5 -l H <address>   (Debian's qrencode takes exactly these)
    //   conversor:   QR.png QR.jpg                   (ImageMagick's convert takes exactly these)
    QString encoderProgram;
    QString converterProgram;
    // [firma] certificado: the office's PKCS#12 certificate, absolute or in the program folder; empty:
    // documents are made unsigned. Its password is never kept here.
    QString certificateFile;

    static inline const QString kFileName = QStringLiteral("zolb.ini");
    // The neutral defaults name this host; a document must never point at it.
    static inline const QString kExampleHost = QStringLiteral("verificacion.example.com");
    // The sections of the two contact sets, and the key of each value in the order of ContactSet's fields.
    static inline const QString kIssueContactsSection = QStringLiteral("contactos_expedicion");
    static inline const QString kReprintContactsSection = QStringLiteral("contactos_reimpresion");
    static inline const QStringList kContactKeys = { QStringLiteral("direccion"), QStringLiteral("telefono"),
                                                     QStringLiteral("correo1"), QStringLiteral("correo2"),
                                                     QStringLiteral("whatsapp") };

    const ContactSet &contacts(PageUse use) const { return use == PageUse::Issue ? issueContacts : reprintContacts; }
    const QString &host(PageUse use) const { return use == PageUse::Issue ? verificationHost : verificationHostWww; }

    // Reads ruta/zolb.ini as it is; what it lacks, or holds in a form that cannot be read, keeps its neutral
    // default. Never writes the file. A document is made only with readForDocument(), which refuses both.
    static InstallationSettings load(const QString &ruta);
    static InstallationSettings defaults();
    // Writes ruta/zolb.ini with the neutral defaults when there is no such file; an existing file is
    // never touched. False when the file could not be written.
    static bool writeDefaultsIfMissing(const QString &ruta);
};

// The settings a document for that page may be made with: zolb.ini must be readable as written, name a
// real verification host and hold the office's own contact set for that page, and keep no password.
// Otherwise the operator's message, which names the file, the section and the key.
struct SettingsForDocument {
    std::optional<InstallationSettings> settings;
    QString problem;
    explicit operator bool() const { return settings.has_value(); }
};
SettingsForDocument readSettingsForDocument(const QString &ruta, PageUse use);

// True for a plain host name (letters, digits, dots and hyphens, an optional :port).
bool isPlainHostName(const QString &host);

// The variable that gives the certificate's password to an unattended run; zolb.ini never holds it.
inline constexpr const char *kCertificatePasswordVariable = "ZOLB_CLAVE_CERTIFICADO";

// [base_de_datos]: where an installation keeps its data, the SQLite file in the program folder (the default)
// or a PostgreSQL server shared by several computers. The password never lives in zolb.ini: PostgreSQL's own
// password file (~/.pgpass or PGPASSFILE) or the environment (PGPASSWORD) gives it.
struct StoreSettings {
    bool server = false; // motor=postgresql
    QString host;
    int port = 5432;
    QString database;
    QString user;

    // "host:port" as messages name the server.
    QString serverName() const;
};
inline constexpr const char *kStoreSection = "base_de_datos";
// None (or no file) means the SQLite file. False with a message for the operator when the section cannot be
// used as written: the local file is never assumed then.
bool readStoreSettings(const QString &ruta, StoreSettings *settings, QString *message);
// Writes the section (without any password), keeping the rest of the file.
bool writeStoreSettings(const QString &ruta, const StoreSettings &settings);

// [publicacion]: where each extract's PDF is copied so the QR code's address finds it. No password is ever
// read from zolb.ini: an SSH key file or a netrc file gives the credentials.
struct PublicationSettings {
    QString destination;   // destino: sftp://, ftps://, ftp://, https:// (WebDAV PUT) or file:// folder
    QString user;          // usuario, when the address names none
    QString sshKey;        // clave_ssh: private key file (its ".pub" beside it, when present, is used too)
    QString netrc;         // netrc: the netrc file with the login of the destination
    QString knownHosts;    // hosts_conocidos: known_hosts of sftp; ~/.ssh/known_hosts when empty
    QString certificates;  // certificados: CA bundle for ftps/https; the system's when empty
    bool verify = false;   // comprobar: fetch https://<host>/zolb/<number>.pdf back and compare
    int timeoutSeconds = 30; // espera: a server silent this long has failed
    QString verificationHost; // [verificacion] host, where the fetch-back looks
    QString refusal;       // a reason the section cannot be used, e.g. a password written in it
    bool unreadable = false; // the section is there but cannot be read as written (refusal says why)

    bool configured() const { return !destination.trimmed().isEmpty() || unreadable; }
    static PublicationSettings load(const QString &ruta);
};

// [vencimientos]: how far ahead the watch of papers looks (dias), and what a paper that does not cover a
// trip does to its issue (al_expedir: advertir, the operator confirms; bloquear, nothing is stored).
enum class LapseOnIssue { Warn, Block };
inline constexpr const char *kWatchSection = "vencimientos";
struct WatchSettings {
    static constexpr int kDefaultDays = 30;
    static constexpr int kMaxDays = 3650;
    int days = kDefaultDays;
    LapseOnIssue onIssue = LapseOnIssue::Warn;
    // A value that cannot be used as written, for the operator: the file, the section, the key and how to
    // write it. The value above is then the default, which the screens say they use; the issue refuses to
    // guess what al_expedir meant.
    QString daysProblem;
    QString onIssueProblem;

    static WatchSettings load(const QString &ruta);
};

} // namespace zolb::base
