#pragma once

namespace zolb::shell {

class MainWindow;

// Tells the main window how to create each screen of the program.
void registerScreens(MainWindow &window);

} // namespace zolb::shell
