#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zolb::output {

enum class QrHost;

// The issuing company's contact texts printed in a page footer.
struct ContactSet {
    QString address;   // street address
    QString telephone; // "Tel. ..." line
    QString email1;
    QString email2;
    QString whatsapp;  // number quoted in the verification notice
};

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

    // Reads ruta/zolb.ini as it is; what it lacks, or holds in a form that cannot be read, keeps its neutral
    // default. Never writes the file. A document is made only with loadDocumentSettings(), which refuses both.
    static InstallationSettings load(const QString &ruta);
    static InstallationSettings defaults();
    // Writes ruta/zolb.ini with the neutral defaults when there is no such file; an existing file is
    // never touched. False when the file could not be written.
    static bool writeDefaultsIfMissing(const QString &ruta);
};

// The settings a document may be made with: zolb.ini must be readable as written, name a real verification
// host and hold the office's own contact set for that caller, and both contact sets must fit their page's
// footer. Otherwise the operator's message, which names the file, the section and the key.
struct DocumentSettings {
    std::optional<InstallationSettings> settings;
    QString problem;
    explicit operator bool() const { return settings.has_value(); }
};
DocumentSettings loadDocumentSettings(const QString &ruta, QrHost host);

// True for a plain host name (letters, digits, dots and hyphens, an optional :port).
bool isPlainHostName(const QString &host);

} // namespace zolb::output
