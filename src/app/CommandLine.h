// SPDX-License-Identifier: GPL-3.0-or-later
// CommandLine: what `kelvo` was asked on its command line, read before the application object
// exists, so that `--help` and `--version` answer without a display and an unknown option is
// refused before any window opens.
//
//   kelvo [--new-instance] [--] [KEYWORD | ITEM-LINK]...
//
// Qt's own options (`-platform NAME`, `-style NAME`, `-reverse`, … with one dash or two) are left
// for the application object, which takes them out of the arguments itself. `--` ends the
// options: what follows is the search, so a keyword that starts with '-' can be searched. The
// words of the search are joined with single spaces.
#pragma once

#include <QString>

namespace kelvo::app {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool newInstance = false;
    QString query;  // the keyword or item link; empty: none
    QString error;  // for Error: what was wrong, naming the argument
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The text `kelvo --help` prints.
QString CommandLineHelp();

}  // namespace kelvo::app
