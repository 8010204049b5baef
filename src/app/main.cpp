// kelvo: the desktop program. `kelvo [--new-instance] [KEYWORD | ITEM-LINK]` opens the window with
// that search, or hands it to the Kelvo already running with the same settings.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/FirstPaintExit.h"
#include "app/MainFrame.h"
#include "app/ShellPlatform.h"
#include "app/TestApp.h"
#include "base/Files.h"
#include "net/NetInit.h"

int main(int argc, char** argv) {
    kelvo::base::FailWritesPastFileSizeLimit();
    kelvo::InitNetwork();            // before any thread exists
    kelvo::app::ChooseQtPlatform();  // before the application object
    kelvo::app::CTestApp app(argc, argv);
    const char* exitAfterPaint = std::getenv("KELVO_EXIT_AFTER_FIRST_PAINT");
    std::unique_ptr<kelvo::app::ExitAfterFirstPaint> paintWatch;  // a switch for timing the start
    if (exitAfterPaint && std::strcmp(exitAfterPaint, "1") == 0)
        paintWatch = std::make_unique<kelvo::app::ExitAfterFirstPaint>(
            [&app]() -> QWidget* { return app.MainFrame(); });
    if (!app.InitInstance()) return app.HandedOff() ? EXIT_SUCCESS : EXIT_FAILURE;
    return app.exec();
}
