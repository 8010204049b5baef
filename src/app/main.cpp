// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo: the desktop program. `kelvo [--new-instance] [KEYWORD | ITEM-LINK]` opens the window with
// that search, or hands it to the Kelvo already running with the same settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/CommandLine.h"
#include "app/FirstPaintExit.h"
#include "app/MainFrame.h"
#include "app/ShellPlatform.h"
#include "app/StartupActivation.h"
#include "app/TestApp.h"
#include "base/Files.h"
#include "kelvo/Version.h"
#include "net/NetInit.h"

int main(int argc, char** argv) {
    // Help, the version and a mistyped option are answered before anything needs a display.
    const kelvo::app::CommandLine line = kelvo::app::ParseCommandLine(argc, argv);
    switch (line.action) {
        case kelvo::app::CommandLine::Action::Help:
            std::fputs(kelvo::app::CommandLineHelp().toLocal8Bit().constData(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_SUCCESS : EXIT_FAILURE;
        case kelvo::app::CommandLine::Action::Version:
            std::printf("kelvo %s\n", kelvo::kVersion);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_SUCCESS : EXIT_FAILURE;
        case kelvo::app::CommandLine::Action::Error:
            std::fprintf(stderr, "kelvo: %s\nTry 'kelvo --help' for more information.\n",
                         line.error.toLocal8Bit().constData());
            return 2;
        case kelvo::app::CommandLine::Action::Run:
            break;
    }
    // Before the application object (StartupActivation.h says why).
    const kelvo::app::StartupActivation activation = kelvo::app::StartupActivationFromEnvironment();
    kelvo::base::FailWritesPastFileSizeLimit();
    kelvo::InitNetwork();            // before any thread exists
    kelvo::app::ChooseQtPlatform();  // before the application object
    kelvo::app::CTestApp app(argc, argv);
    const char* exitAfterPaint = std::getenv("KELVO_EXIT_AFTER_FIRST_PAINT");
    std::unique_ptr<kelvo::app::ExitAfterFirstPaint> paintWatch;  // a switch for timing the start
    if (exitAfterPaint && std::strcmp(exitAfterPaint, "1") == 0)
        paintWatch = std::make_unique<kelvo::app::ExitAfterFirstPaint>(
            [&app]() -> QWidget* { return app.MainFrame(); });
    if (!app.InitInstance(line, activation)) return app.HandedOff() ? EXIT_SUCCESS : EXIT_FAILURE;
    return app.exec();
}
