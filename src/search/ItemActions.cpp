#include "search/ItemActions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/TextCodec.h"

namespace kelvo {

namespace {

std::vector<std::string> ItemLinks(const ItemRecord& row, const Endpoints& endpoints) {
    std::vector<std::string> links;
    if (row[kItemId].size() <= 5) return links;
    const std::string& rebateLink = row[kReturnLink];
    if (rebateLink.empty()) {
        links.push_back(endpoints.ItemPageUrl(row[kItemId]));
        return links;
    }
    if (IsWebLink(rebateLink)) links.push_back(rebateLink);
    // A shop-wide rebate leads to the shop first; the item page follows.
    if (row[kReturnRate].size() > 2) links.push_back(endpoints.ItemPageUrl(row[kItemId]));
    return links;
}

std::string ChatLink(const ItemRecord& row) {
    return Endpoints::MessagingLink(Utf8PercentEscape(row[kSellerNick]), row[kItemId]);
}

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether a mimeapps.list names a handler for aliim: links.
bool NamesChatHandler(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    bool inAssociations = false;
    while (std::getline(in, line)) {
        if (line.starts_with('[')) {
            inAssociations = line.starts_with("[Default Applications]") ||
                             line.starts_with("[Added Associations]");
            continue;
        }
        const std::string key = "x-scheme-handler/aliim=";
        if (inAssociations && line.starts_with(key) &&
            line.find_first_not_of(" ;", key.size()) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<std::string> SplitPaths(const std::string& list, const char* fallback) {
    std::vector<std::string> paths;
    std::stringstream in(list.empty() ? fallback : list);
    for (std::string p; std::getline(in, p, ':');) {
        if (!p.empty()) paths.push_back(p);
    }
    return paths;
}

}  // namespace

bool IsWebLink(std::string_view link) {
    return link.starts_with("http://") || link.starts_with("https://");
}

std::vector<std::string> OpenCommandLinks(const ItemRecord& row, int column,
                                          const Endpoints& endpoints, bool messagingInstalled) {
    if (column == kSellerColumn) {
        if (!messagingInstalled) return {};
        return {ChatLink(row)};
    }
    return ItemLinks(row, endpoints);
}

std::vector<std::string> DoubleClickLinks(const ItemRecord& row, int column,
                                          const Endpoints& endpoints, bool messagingInstalled) {
    if (column == kSellerColumn) {
        if (!messagingInstalled || row[kItemId].size() <= 5) return {};
        return {ChatLink(row)};
    }
    return ItemLinks(row, endpoints);
}

bool IsMessagingClientInstalled() { return IsMessagingClientInstalled(FromEnvironment); }

bool IsMessagingClientInstalled(std::string (*environment)(const char* name)) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string programFiles = environment("ProgramFiles");
    if (!programFiles.empty() &&
        fs::exists(fs::path(programFiles) / "AliWangWang" / "WWCmd.exe", error))
        return true;

    std::vector<fs::path> lists;
    const std::string home = environment("HOME");
    std::string configHome = environment("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
    if (!configHome.empty()) lists.emplace_back(fs::path(configHome) / "mimeapps.list");
    for (const std::string& dir : SplitPaths(environment("XDG_CONFIG_DIRS"), "/etc/xdg"))
        lists.emplace_back(fs::path(dir) / "mimeapps.list");
    if (!dataHome.empty()) lists.emplace_back(fs::path(dataHome) / "applications/mimeapps.list");
    for (const std::string& dir :
         SplitPaths(environment("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        lists.emplace_back(fs::path(dir) / "applications/mimeapps.list");
    for (const fs::path& list : lists) {
        if (NamesChatHandler(list)) return true;
    }
    return false;
}

}  // namespace kelvo
