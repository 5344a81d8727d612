/*
 * Turns the state of each library opened on first use into a Spanish message for the operator.
 * loaderOf maps each OnDemandLibrary value to a weakly declared loader function.
 * onDemandLibraryProblem calls that loader and reads the soname, package and problem fields it
 * returns. An unresolved weak symbol has a null address, so a library with no loader counts as
 * usable. The list overload asks in the given order and stops at the first problem, so the
 * libraries after it are not asked.
 */
#include "base/ondemandlibrary.h"

// Defined by the loaders generated for the program (packaging/lazylibrary.cmake); weak, so that a build
// that links the libraries as usual, and every test that links them, finds none and needs none.
extern "C" {
// What a loader returns: problem is null when the library can be used, and package may be empty
// when there is no package to name.
struct zolb_lazy_library {
    const char *soname;
    const char *package;
    const char *problem;
};
using ZolbLazyLibrary = const zolb_lazy_library *(void);
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_poppler_qt6;
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_zbar;
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_curl;
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_qt6printsupport;
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_cups;
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_podofo;
__attribute__((weak)) ZolbLazyLibrary zolb_lazy_crypto;
}

namespace zolb::base {

namespace {

// Null both when no loader was linked for the value and for a value outside the enum; callers
// treat both as usable.
ZolbLazyLibrary *loaderOf(OnDemandLibrary library)
{
    switch (library) {
    case OnDemandLibrary::PdfReading:
        return zolb_lazy_poppler_qt6;
    case OnDemandLibrary::QrReading:
        return zolb_lazy_zbar;
    case OnDemandLibrary::Upload:
        return zolb_lazy_curl;
    case OnDemandLibrary::PrintSupport:
        return zolb_lazy_qt6printsupport;
    case OnDemandLibrary::PrintSystem:
        return zolb_lazy_cups;
    case OnDemandLibrary::PdfSigning:
        return zolb_lazy_podofo;
    case OnDemandLibrary::Cryptography:
        return zolb_lazy_crypto;
    }
    return nullptr;
}

} // namespace

QString onDemandLibraryProblem(OnDemandLibrary library)
{
    ZolbLazyLibrary *loader = loaderOf(library);
    // No loader: the library was linked as usual, so there is nothing to check.
    if (!loader)
        return {};
    const zolb_lazy_library *state = loader();
    if (!state->problem)
        return {};
    const QString soname = QString::fromUtf8(state->soname);
    const QString package = QString::fromUtf8(state->package);
    // The problem text is read in the local 8-bit encoding, while soname and package are read as
    // UTF-8.
    const QString why = QString::fromLocal8Bit(state->problem);
    // With no package to name, the only advice left is to reinstall.
    if (package.isEmpty())
        return QStringLiteral("No se pudo abrir la biblioteca %1 (%2). Reinstale el programa.").arg(soname, why);
    return QStringLiteral("No se pudo abrir la biblioteca %1 del paquete %2 (%3). Instale ese paquete "
                          "(apt install %2) o reinstale el programa.")
        .arg(soname, package, why);
}

QString onDemandLibraryProblem(std::initializer_list<OnDemandLibrary> libraries)
{
    for (const OnDemandLibrary library : libraries) {
        if (QString problem = onDemandLibraryProblem(library); !problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace zolb::base
