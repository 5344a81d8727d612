#pragma once

#include <QString>
#include <QStringList>

namespace zolb::shell {

// What the command line asks for, read before anything needs a display: help, the version and the
// archive check answer on a machine without one.
struct CommandLine {
    enum class Action {
        Window,       // the program's window
        ArchiveCheck, // --verificar [--reparar], without a window
        Help,         // the usage text on standard output
        Version,
        Refused,      // an option or argument the program does not know: message says which
    };
    Action action = Action::Window;
    QString message;
    bool platformNamed = false; // Qt's -platform option chooses where the window goes
};

// The exit codes of the command line: an answer given, or a command line refused.
inline constexpr int kExitAnswered = 0;
inline constexpr int kExitRefused = 2;

// Reads arguments (the program's name first). Besides its own options the program takes Qt's common
// ones (-platform, -style, -session...), which Qt reads when it starts.
CommandLine readCommandLine(const QStringList &arguments);

// The usage text of "zolb --help", in Spanish.
QString usageText();
// "zolb <version>".
QString versionText();

} // namespace zolb::shell
