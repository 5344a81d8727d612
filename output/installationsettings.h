#pragma once

#include <QString>

namespace zolb::output {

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
    // without a shell, in the program folder, waited for (30 s at most) and must exit with code 0:
    //   codificador: -o QR.png -s 5 -l H <address>   (Debian's qrencode takes exactly these)
    //   conversor:   QR.png QR.jpg                   (ImageMagick's convert takes exactly these)
    QString encoderProgram;
    QString converterProgram;

    static inline const QString kFileName = QStringLiteral("zolb.ini");

    // Reads ruta/zolb.ini; a missing file is written with neutral defaults first.
    static InstallationSettings load(const QString &ruta);
    static InstallationSettings defaults();
};

} // namespace zolb::output
