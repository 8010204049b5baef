// SPDX-License-Identifier: GPL-3.0-or-later
// UrlOpener: links to the desktop's handler, through one replaceable opener, and the lookup of
// the application the desktop opens a link scheme with.
#include "app/UrlOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThreadPool>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace kelvo::app {

namespace {

namespace fs = std::filesystem;

// The messaging client's link scheme.
constexpr std::string_view kChatScheme = "aliim";
// A desktop file, mimeapps.list or mimeinfo.cache longer than this is not read: the largest
// mimeinfo.cache of a full desktop is a few hundred KiB.
constexpr std::streamsize kMaxDesktopFileBytes = 4 << 20;

UrlOpenerFunction& Opener() {
    static UrlOpenerFunction opener;
    return opener;
}

bool Open(const QString& url) {
    if (Opener()) {
        Opener()(url);
        return true;
    }
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

// Whether `url` starts with "<scheme>:", in any case.
bool HasScheme(const QString& url, std::string_view scheme) {
    const auto length = static_cast<qsizetype>(scheme.size());
    return url.size() > length && url[length] == u':' &&
           url.startsWith(QLatin1StringView(scheme.data(), length), Qt::CaseInsensitive);
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Split(std::string_view list, char separator) {
    std::vector<std::string> parts;
    while (!list.empty()) {
        const auto end = std::min(list.find(separator), list.size());
        const std::string_view part = Trim(list.substr(0, end));
        if (!part.empty()) parts.emplace_back(part);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return parts;
}

// The groups of a desktop-style key file ("[Group]" lines, then "key=value" lines); empty when
// it is missing, unreadable or too long. A key given twice keeps its first value.
using KeyFile = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

KeyFile ReadKeyFile(const fs::path& file) {
    KeyFile groups;
    std::ifstream in(file, std::ios::binary);
    std::string content(static_cast<std::size_t>(kMaxDesktopFileBytes) + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.gcount() > kMaxDesktopFileBytes) return groups;
    content.resize(static_cast<std::size_t>(in.gcount()));
    std::map<std::string, std::string>* group = nullptr;
    std::string_view rest = content;
    while (!rest.empty()) {
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = &groups[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        const auto equals = line.find('=');
        if (group && equals != std::string_view::npos)
            group->emplace(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return groups;
}

std::string_view Value(const KeyFile& file, std::string_view group, std::string_view key) {
    const auto g = file.find(group);
    if (g == file.end()) return {};
    const auto entry = g->second.find(std::string(key));
    return entry == g->second.end() ? std::string_view{} : std::string_view(entry->second);
}

// Whether `program` (a path, or a name looked for in `path`) can be run.
bool ProgramExists(const std::string& program, const std::string& path) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    for (const std::string& dir : Split(path, ':'))
        if (access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// The desktop files under one applications directory by desktop file id: the path below the
// directory with "/" turned into "-" ("vendor/chat.desktop" is "vendor-chat.desktop").
std::map<std::string, fs::path> DesktopFiles(const fs::path& applications) {
    std::map<std::string, fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(
             applications, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().extension() != ".desktop" || !it->is_regular_file(error)) continue;
        std::string id = it->path().lexically_relative(applications).generic_string();
        std::replace(id.begin(), id.end(), '/', '-');
        files.emplace(std::move(id), it->path());
    }
    return files;
}

// The desktop's applications, read once each, for one lookup.
class Applications {
public:
    Applications(const DesktopDirectories& directories, const std::vector<fs::path>& dataLevels)
        : m_path(directories.path) {
        for (const fs::path& level : dataLevels) {
            m_levels.push_back(DesktopFiles(level));
            // A file in an earlier directory hides those of the same id in later ones.
            for (const auto& [id, file] : m_levels.back()) m_visible.emplace(id, file);
        }
    }

    // The desktop files of the data directory `level` (an index into dataLevels).
    const std::map<std::string, fs::path>& Level(std::size_t level) const {
        return m_levels[level];
    }

    bool Installed(const std::string& id) {
        const auto file = m_visible.find(id);
        if (file == m_visible.end()) return false;
        const KeyFile& entry = Read(file->second);
        const auto value = [&entry](std::string_view key) {
            return Value(entry, "Desktop Entry", key);
        };
        if (value("Type") != "Application" || value("Hidden") == "true") return false;
        if (value("Exec").empty() && value("DBusActivatable") != "true") return false;
        const std::string_view tryExec = value("TryExec");
        return tryExec.empty() || ProgramExists(std::string(tryExec), m_path);
    }

    // Whether the application file lists `type` in its MimeType line.
    bool Lists(const fs::path& file, std::string_view type) {
        const std::vector<std::string> types =
            Split(Value(Read(file), "Desktop Entry", "MimeType"), ';');
        return std::find(types.begin(), types.end(), type) != types.end();
    }

private:
    const KeyFile& Read(const fs::path& file) {
        auto known = m_read.find(file);
        if (known == m_read.end()) known = m_read.emplace(file, ReadKeyFile(file)).first;
        return known->second;
    }

    std::string m_path;
    std::vector<std::map<std::string, fs::path>> m_levels;
    std::map<std::string, fs::path> m_visible;
    std::map<fs::path, KeyFile> m_read;
};

// The absolute paths of a list such as $XDG_DATA_DIRS ("a:b"), or `fallback` when it is unset or
// empty; a relative path is no base directory.
std::vector<fs::path> BaseDirectories(const char* variable, const char* fallback) {
    std::string list = Environment(variable);
    if (list.empty()) list = fallback;
    std::vector<fs::path> directories;
    for (const std::string& dir : Split(list, ':'))
        if (fs::path(dir).is_absolute()) directories.emplace_back(dir);
    return directories;
}

}  // namespace

void SetUrlOpener(UrlOpenerFunction opener) { Opener() = std::move(opener); }

bool OpenWebLink(const QString& url) {
    if (!HasScheme(url, "http") && !HasScheme(url, "https")) return false;
    return Open(url);
}

bool OpenMessagingLink(const QString& url) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!HasScheme(url, kChatScheme) || !application) return false;
    // The lookup reads the desktop's application files, hundreds of them on a full desktop. The
    // environment is read here, on the UI thread, where it may change; the application waits for
    // the pool's work before it goes, so the answer always finds it.
    QThreadPool::globalInstance()->start(
        [directories = DesktopDirectories::FromEnvironment(), url, application] {
            if (SchemeHandler(directories, kChatScheme).empty()) return;
            QMetaObject::invokeMethod(
                application, [url] { Open(url); }, Qt::QueuedConnection);
        });
    return true;
}

DesktopDirectories DesktopDirectories::FromEnvironment() {
    DesktopDirectories directories;
    const std::string home = Environment("HOME");
    const auto userDirectory = [&home](const char* variable,
                                       const char* underHome) -> std::vector<fs::path> {
        const fs::path own = Environment(variable);
        if (own.is_absolute()) return {own};
        if (!home.empty()) return {fs::path(home) / underHome};
        return {};
    };
    directories.configDirs = userDirectory("XDG_CONFIG_HOME", ".config");
    for (fs::path& dir : BaseDirectories("XDG_CONFIG_DIRS", "/etc/xdg"))
        directories.configDirs.push_back(std::move(dir));
    directories.dataDirs = userDirectory("XDG_DATA_HOME", ".local/share");
    for (fs::path& dir : BaseDirectories("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        directories.dataDirs.push_back(std::move(dir));
    for (std::string desktop : Split(Environment("XDG_CURRENT_DESKTOP"), ':')) {
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        directories.desktops.push_back(std::move(desktop));
    }
    directories.path = Environment("PATH");
    return directories;
}

std::string SchemeHandler(const DesktopDirectories& directories, std::string_view scheme) {
    const std::string type = "x-scheme-handler/" + std::string(scheme);
    // Every directory in order of precedence; a data directory keeps its applications (and its
    // mimeapps.list) in "applications".
    struct Level {
        fs::path dir;
        bool data;
    };
    std::vector<Level> levels;
    std::vector<fs::path> dataLevels;
    for (const fs::path& dir : directories.configDirs) levels.push_back({dir, false});
    for (const fs::path& dir : directories.dataDirs) {
        levels.push_back({dir / "applications", true});
        dataLevels.push_back(dir / "applications");
    }
    std::vector<std::vector<KeyFile>> lists;  // per level: the desktops' own lists, then the common
    for (const Level& level : levels) {
        std::vector<KeyFile>& own = lists.emplace_back();
        for (const std::string& desktop : directories.desktops)
            own.push_back(ReadKeyFile(level.dir / (desktop + "-mimeapps.list")));
        own.push_back(ReadKeyFile(level.dir / "mimeapps.list"));
    }
    Applications applications(directories, dataLevels);

    // The default: the first installed application a [Default Applications] line names.
    for (const std::vector<KeyFile>& own : lists)
        for (const KeyFile& list : own)
            for (const std::string& id : Split(Value(list, "Default Applications", type), ';'))
                if (applications.Installed(id)) return id;

    // Else the most preferred association. An association removed in one directory, and any
    // application of an earlier data directory, stays out of the later directories.
    std::set<std::string> excluded;
    std::size_t dataLevel = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        for (const KeyFile& list : lists[i]) {
            for (const std::string& id : Split(Value(list, "Added Associations", type), ';'))
                if (!excluded.contains(id) && applications.Installed(id)) return id;
            for (const std::string& id : Split(Value(list, "Removed Associations", type), ';'))
                excluded.insert(id);
        }
        if (!levels[i].data) continue;
        const std::map<std::string, fs::path>& files = applications.Level(dataLevel++);
        // The directory's mimeinfo.cache first, then the applications whose own MimeType line
        // names the type (a cache that was not brought up to date misses them).
        std::vector<std::string> associated;
        for (const std::string& id :
             Split(Value(ReadKeyFile(levels[i].dir / "mimeinfo.cache"), "MIME Cache", type), ';'))
            if (files.contains(id)) associated.push_back(id);
        for (const auto& [id, file] : files)
            if (applications.Lists(file, type)) associated.push_back(id);
        for (const std::string& id : associated)
            if (!excluded.contains(id) && applications.Installed(id)) return id;
        for (const auto& [id, file] : files) excluded.insert(id);
    }
    return {};
}

}  // namespace kelvo::app
