#pragma once

#include <QString>

#include <initializer_list>

namespace zolb::base {

// The libraries the program opens on their first use rather than at start (packaging/lazylibrary.cmake).
// One that is not installed must not end the program: each use asks first, and the work that needs it
// is refused with the answer.
enum class OnDemandLibrary {
    PdfReading,   // poppler: reading a document back, a signature's check
    QrReading,    // zbar: reading a QR code
    Upload,       // libcurl: publishing a document
    PrintSupport, // Qt's print support: the installed printers
    PrintSystem,  // CUPS: sending a job to a printer
    PdfSigning,   // PoDoFo: signing a document
    Cryptography, // OpenSSL: the certificate and the signature
};

// Opens the library now if it is not open yet. Empty when it can be used; else a Spanish sentence that
// names the library and the Debian package to install. A library linked as usual is always there.
QString onDemandLibraryProblem(OnDemandLibrary library);
// The first problem of several.
QString onDemandLibraryProblem(std::initializer_list<OnDemandLibrary> libraries);

} // namespace zolb::base
