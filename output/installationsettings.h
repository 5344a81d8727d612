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
    QString encoderProgram;      // outside QR encoder; empty: the built-in one
    QString converterProgram;    // outside PNG to JPEG conversion; empty: the built-in one

    static inline const QString kFileName = QStringLiteral("zolb.ini");

    // Reads ruta/zolb.ini; a missing file is written with neutral defaults first.
    static InstallationSettings load(const QString &ruta);
    static InstallationSettings defaults();
};

} // namespace zolb::output
