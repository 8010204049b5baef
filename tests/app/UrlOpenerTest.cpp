// SPDX-License-Identifier: GPL-3.0-or-later
// Which application the desktop opens "aliim:" chat links with, over temporary XDG directories,
// and the chat link handed on only when there is one.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/UrlOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace kelvo::app {
namespace {

namespace fs = std::filesystem;

// The MIME type a desktop uses for the "aliim:" scheme, shared by every fixture builder below so
// all files name the same type.
constexpr const char* kChatType = "x-scheme-handler/aliim";

// Builds a minimal application entry whose `extra` lines are appended after Exec, so additions
// such as Hidden=true or MimeType= stay inside the [Desktop Entry] group.
std::string Application(const std::string& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=Chat\nExec=/bin/true %u\n" + extra;
}
// An application that claims the chat type in its own MimeType line, which is the only way such a
// file can be found when no cache or mimeapps list names it.
std::string ListsChat() { return Application(std::string("MimeType=") + kChatType + ";\n"); }
// One group holding one line for the chat type, e.g. List("Default Applications", "chat.desktop;")
// gives "[Default Applications]\nx-scheme-handler/aliim=chat.desktop;\n"; the trailing ";" is
// optional, and some cases omit it.
std::string List(const std::string& group, const std::string& ids) {
    return "[" + group + "]\n" + kChatType + "=" + ids + "\n";
}
// Same shape as a mimeapps list but under the [MIME Cache] group that mimeinfo.cache files use.
std::string Cache(const std::string& ids) { return List("MIME Cache", ids); }

// Four base directories under one temporary root: the user's configuration ("config"), the
// system's ("xdg"), the user's data ("data") and the system's ("usr").
struct Desktop {
    test_support::TempDir root;

    // Configuration and data directories are each listed user first, system second, which sets
    // their priority; `desktops` is empty unless a case needs a desktop-specific list, and the
    // last value is a fixed colon-separated path list.
    DesktopDirectories Directories(std::vector<std::string> desktops = {}) const {
        return {{root.Path() / "config", root.Path() / "xdg"},
                {root.Path() / "data", root.Path() / "usr"},
                std::move(desktops),
                "/usr/bin:/bin"};
    }
    // Creates missing parents first, so nested names like "usr/applications/vendor/chat.desktop"
    // can be written in one call.
    void Write(const std::string& file, const std::string& content) const {
        const fs::path path = root.Path() / file;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
};

TEST(UrlOpenerTest, ChatClientIsFoundAsTheDesktopFindsIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string handler;  // empty: no client
        // Only the "the desktop's own list first" case sets this; with {"kde"},
        // config/kde-mimeapps.list is expected to win over config/mimeapps.list.
        std::vector<std::string> desktops = {};
    };
    // Ordering cases: in "the default before an association", gone.desktop has no file and is
    // skipped, and b.desktop still beats a.desktop even though only a.desktop lists the type
    // itself. In "removed below, not above", the removal sits in the lowest data directory, and
    // the higher data directory's copy still counts.
    const std::vector<Case> cases = {
        {"nothing at all", {}, ""},
        {"only in mimeinfo.cache",
         {{"usr/applications/chat.desktop", Application()},
          {"usr/applications/mimeinfo.cache", Cache("chat.desktop;")}},
         "chat.desktop"},
        {"its own MimeType line, no cache",
         {{"data/applications/chat.desktop", ListsChat()}},
         "chat.desktop"},
        {"Default Applications of the user",
         {{"config/mimeapps.list", List("Default Applications", "chat.desktop;")},
          {"usr/applications/chat.desktop", Application()}},
         "chat.desktop"},
        {"the default before an association",
         {{"xdg/mimeapps.list", List("Default Applications", "gone.desktop;b.desktop")},
          {"usr/applications/a.desktop", ListsChat()},
          {"usr/applications/b.desktop", Application()}},
         "b.desktop"},
        {"the default's desktop file missing",
         {{"config/mimeapps.list", List("Default Applications", "chat.desktop;")}},
         ""},
        {"Added Associations",
         {{"data/applications/mimeapps.list", List("Added Associations", "chat.desktop")},
          {"usr/applications/chat.desktop", Application()}},
         "chat.desktop"},
        {"removed by Removed Associations",
         {{"config/mimeapps.list", List("Removed Associations", "chat.desktop;")},
          {"usr/applications/chat.desktop", ListsChat()},
          {"usr/applications/mimeinfo.cache", Cache("chat.desktop;")}},
         ""},
        {"removed below, not above",
         {{"usr/applications/mimeapps.list", List("Removed Associations", "chat.desktop;")},
          {"usr/applications/chat.desktop", ListsChat()},
          {"data/applications/chat.desktop", ListsChat()}},
         "chat.desktop"},
        {"hidden by the user's own copy",
         {{"data/applications/chat.desktop", Application("Hidden=true\n")},
          {"usr/applications/chat.desktop", ListsChat()}},
         ""},
        {"TryExec program missing",
         {{"usr/applications/chat.desktop",
           ListsChat() + "TryExec=/nonexistent/kelvo-chat-client\n"}},
         ""},
        {"not an application",
         {{"usr/applications/chat.desktop",
           "[Desktop Entry]\nType=Link\nURL=x\nMimeType=x-scheme-handler/aliim;\n"}},
         ""},
        {"cache naming a file that is gone",
         {{"usr/applications/mimeinfo.cache", Cache("chat.desktop;")}},
         ""},
        {"an id from a subdirectory",
         {{"config/mimeapps.list", List("Default Applications", "vendor-chat.desktop")},
          {"usr/applications/vendor/chat.desktop", Application()}},
         "vendor-chat.desktop"},
        {"the desktop's own list first",
         {{"config/kde-mimeapps.list", List("Default Applications", "kde.desktop")},
          {"config/mimeapps.list", List("Default Applications", "other.desktop")},
          {"usr/applications/kde.desktop", Application()},
          {"usr/applications/other.desktop", Application()}},
         "kde.desktop",
         {"kde"}},
        {"another scheme's handler",
         {{"usr/applications/web.desktop",
           Application("MimeType=x-scheme-handler/aliimx;x-scheme-handler/http;\n")}},
         ""},
    };
    // Each case gets a fresh temporary tree, so files from one case never affect the next.
    for (const Case& c : cases) {
        const Desktop desktop;
        for (const auto& [file, content] : c.files) desktop.Write(file, content);
        EXPECT_EQ(SchemeHandler(desktop.Directories(c.desktops), "aliim"), c.handler) << c.name;
    }
}

// The chat link reaches the opener once the worker found a client, read from the environment
// as it was at the click; other links are refused at once.
TEST(UrlOpenerTest, ChatLinkOpensWhenTheDesktopHasAClient) {
    const Desktop desktop;
    desktop.Write("data/applications/chat.desktop", ListsChat());
    // All four XDG variables point into the same tree, because OpenMessagingLink takes its
    // directories from the environment rather than from a DesktopDirectories value.
    test_support::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", (desktop.root.Path() / "config").string());
    environment.Set("XDG_CONFIG_DIRS", (desktop.root.Path() / "xdg").string());
    environment.Set("XDG_DATA_HOME", (desktop.root.Path() / "data").string());
    environment.Set("XDG_DATA_DIRS", (desktop.root.Path() / "usr").string());
    QStringList opened;
    // The collector captures a local list, so it is cleared again at the end before that list goes
    // out of scope.
    SetUrlOpener([&opened](const QString& url) { opened << url; });

    const QString chat = QStringLiteral("aliim:sendmsg?touid=cntaobaoa&gid=12345678");
    // "aliimx:" is refused too, so the scheme must match exactly and not only by prefix.
    EXPECT_FALSE(OpenMessagingLink(QStringLiteral("http://example.com/")));
    EXPECT_FALSE(OpenMessagingLink(QStringLiteral("aliimx:sendmsg")));
    // True is returned before the opener runs; the lookup finishes later, which is why the next
    // check waits.
    EXPECT_TRUE(OpenMessagingLink(chat));
    EXPECT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 30000));
    // The opener is called once, with the link exactly as given.
    EXPECT_EQ(opened, QStringList{chat});
    SetUrlOpener({});
}

}  // namespace
}  // namespace kelvo::app
