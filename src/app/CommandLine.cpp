// SPDX-License-Identifier: GPL-3.0-or-later
// CommandLine: Kelvo's own options, Qt's options passed through, and the search words.
#include "app/CommandLine.h"

#include <QStringList>

#include <string_view>

namespace kelvo::app {

namespace {

// Qt's options that take a value (`-style fusion` or `-style=fusion`) and those that take none.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon",     "qwindowtitle",       "session",       "style",   "stylesheet",
    "display",         "geometry",           "title",         "name",    "qmljsdebugger",
};
// Options that take no value; a flag written with "=value" ("-reverse=1") is refused below as
// unknown rather than accepted.
constexpr std::string_view kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// Linear search of a fixed array, with the array's length taken from its type, so either list can
// grow without touching this.
template <std::size_t N>
bool Contains(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

}  // namespace

// Walks argv from index 1 and collects every non-option as a search word; help, version and any
// error return at once, so later arguments are never read. Qt's options are only stepped over, not
// stored: `kelvo -style fusion foo bar` skips "fusion" with its option and yields the query "foo
// bar".
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    QStringList words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is too short to be an option and counts as a word, as does everything after
        // "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            words.push_back(QString::fromLocal8Bit(argv[i]));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (arg == "--new-instance") {
            line.newInstance = true;
        } else {
            // Qt's options, with one dash or two; "-name=value" carries its value.
            std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
            const std::size_t equals = name.find('=');
            const bool inlineValue = equals != std::string_view::npos;
            if (inlineValue) name = name.substr(0, equals);
            if (Contains(kQtOptionsWithValue, name)) {
                // Without "=value" the option takes the next argument by advancing i past it. With
                // argc 2 and "-style" alone, i becomes 2, which is not below argc, and argv[i - 1]
                // names "-style" in the error.
                if (!inlineValue && ++i >= argc) {
                    line.action = CommandLine::Action::Error;
                    line.error = QStringLiteral("option '%1' needs a value")
                                     .arg(QString::fromLocal8Bit(argv[i - 1]));
                    return line;
                }
            } else if (inlineValue || !Contains(kQtFlags, name)) {
                line.action = CommandLine::Action::Error;
                line.error =
                    QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(argv[i]));
                return line;
            }
        }
    }
    // Words are joined with single spaces; with no words the query stays empty.
    line.query = words.join(QLatin1Char(' '));
    return line;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: kelvo [--new-instance] [--] [KEYWORD | ITEM-LINK]\n"
        "\n"
        "Kelvo searches the marketplace for a keyword or an item link and shows every listing\n"
        "with its price, shipping, cash-back and seller. Without a search it opens an empty\n"
        "window. While Kelvo is open, `kelvo TEXT` hands TEXT to the open window.\n"
        "\n"
        "Options:\n"
        "  --new-instance  open a window of its own, even when Kelvo is already open\n"
        "  --              end of options: what follows is the search, even if it starts with '-'\n"
        "  -h, --help      show this help and exit\n"
        "  --version       show the version and exit\n"
        "\n"
        "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are accepted too.\n"
        "Settings: see kelvo-cli --help and $XDG_CONFIG_HOME/kelvo/kelvo.conf.\n");
}

}  // namespace kelvo::app
