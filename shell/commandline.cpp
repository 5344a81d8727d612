/*
 * Reads the program's arguments in passes. A help option anywhere wins over everything. A version
 * option comes next. Only then is each argument checked in order: it must be one of the program's
 * own options, a Qt option (its value is skipped), or the line is refused. The result is one
 * action, plus a message when refused and whether Qt's platform option was seen.
 */
#include "shell/commandline.h"

#include "base/programfolder.h"

#include <array>

namespace zolb::shell {

namespace {

const QString kFolder = QStringLiteral("--ruta");
const QString kCheck = QStringLiteral("--verificar");
const QString kRepair = QStringLiteral("--reparar");

// Qt's common options: the first ones take a value, as the next argument or after '='.
constexpr std::array kQtOptionsWithValue { "style", "stylesheet", "platform", "platformpluginpath", "platformtheme",
                                           "plugin", "qmljsdebugger", "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle", "session", "display", "geometry" };
constexpr std::array kQtFlags { "reverse", "widgetcount" };

// Qt takes its options with one dash or two.
QString qtOptionName(const QString &argument)
{
    // Either dash form gives the same name: "-style=x" and "--style=x" both give "style". Without
    // '=', indexOf returns -1 and left(-1) keeps the whole name.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(u'='));
}

// How many arguments a Qt option takes up, 0 when it is not one of Qt's.
int qtOptionLength(const QStringList &arguments, int i)
{
    const QString &argument = arguments.at(i);
    const QString name = qtOptionName(argument);
    for (const char *flag : kQtFlags) {
        // A flag written with '=', such as "-reverse=1", is not taken as the flag. It gets 0 and
        // the caller refuses it as unknown.
        if (name == QLatin1String(flag) && !argument.contains(u'='))
            return 1;
    }
    // An option with a value uses two arguments when the value follows separately: "-style Fusion"
    // gives 2. "-style=Fusion", or "-style" as the last argument, gives 1.
    for (const char *option : kQtOptionsWithValue) {
        if (name == QLatin1String(option))
            return argument.contains(u'=') || i + 1 >= arguments.size() ? 1 : 2;
    }
    return 0;
}

// The reason comes first, then the hint to run "--help".
CommandLine refused(const QString &why)
{
    return { CommandLine::Action::Refused,
             QStringLiteral("zolb: %1\nEscriba \"zolb --help\" para ver las opciones.").arg(why) };
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    // Help is looked for across all arguments first, so "zolb --foo --help" prints the help
    // instead of refusing "--foo".
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return { CommandLine::Action::Help, {} };
    }
    // Version likewise wins over any error, but loses to help.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            return { CommandLine::Action::Version, {} };
    }
    bool check = false;
    bool repair = false;
    bool platformNamed = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == kCheck) {
            check = true;
        } else if (argument == kRepair) {
            repair = true;
        } else if (argument == kFolder) {
            // The folder must follow as an argument not starting with "--". It is then skipped, so
            // its value is never read as an option.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
                return refused(base::missingFolderMessage());
            ++i;
        } else if (argument.startsWith(kFolder + u'=')) {
            // "--ruta=" with nothing after the sign is refused the same way as a missing folder.
            if (argument.size() == kFolder.size() + 1)
                return refused(base::missingFolderMessage());
        } else if (const int length = argument.startsWith(u'-') ? qtOptionLength(arguments, i) : 0; length > 0) {
            platformNamed = platformNamed || qtOptionName(argument) == QLatin1String("platform");
            // The loop's own ++i passes the option, and this skips its value. With "-style Fusion"
            // at i=2, length 2 leaves i at 3 and the loop goes on at 4.
            i += length - 1;
        } else if (argument.startsWith(u'-')) {
            return refused(QStringLiteral("opción desconocida \"%1\".").arg(argument));
        } else {
            return refused(QStringLiteral("argumento inesperado \"%1\": el programa no abre archivos.").arg(argument));
        }
    }
    // Checked after the loop, so "--reparar --verificar" in either order is accepted.
    if (repair && !check)
        return refused(QStringLiteral("--reparar va junto con --verificar: zolb --verificar --reparar."));
    // "--verificar" chooses the check without a window; otherwise the window opens. Repair itself
    // is read again later from the arguments.
    return { check ? CommandLine::Action::ArchiveCheck : CommandLine::Action::Window, {}, platformNamed };
}

QString usageText()
{
    return QStringLiteral(
        "Uso: zolb [--ruta CARPETA] [--verificar [--reparar]]\n"
        "Expide y guarda los extractos de contrato (ZOLB) del transporte especial de pasajeros.\n"
        "Sin opciones abre la ventana del programa.\n"
        "\n"
        "Opciones:\n"
        "  --ruta CARPETA   usa los datos de CARPETA (también --ruta=CARPETA o la variable ZOLB_RUTA);\n"
        "                   si no, los de ~/.local/share/zolb\n"
        "  --verificar      revisa, sin ventana, el documento PDF de cada extracto guardado y el registro\n"
        "                   de actos\n"
        "  --reparar        con --verificar, rehace los documentos defectuosos o ausentes; si zolb.ini\n"
        "                   nombra un certificado, su clave va en la variable ZOLB_CLAVE_CERTIFICADO\n"
        "  -h, --help       muestra esta ayuda y termina\n"
        "  -v, --version    muestra la versión y termina\n"
        "\n"
        "Admite también las opciones comunes de Qt (-platform, -style, -session...).\n"
        "\n"
        "Códigos de salida: 0 correcto; 1 la verificación halló documentos defectuosos o ausentes;\n"
        "2 no se pudo hacer lo pedido (opción desconocida, carpeta o base de datos inutilizable, sin pantalla\n"
        "para la ventana).\n");
}

QString versionText()
{
    // ZOLB_VERSION is a C string given to the build.
    return QStringLiteral("zolb %1").arg(QLatin1String(ZOLB_VERSION));
}

} // namespace zolb::shell
