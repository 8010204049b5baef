// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MarketProcess.h"

#include <chrono>

namespace kelvo::test_support {

// Reads "NAME=value" lines until kSettingCount distinct names are held. It gives up on a line
// without '=', on 30 seconds without a line or on the end of output, leaving Ready() false. A
// repeated name overwrites and does not add to the count.
MarketProcess::MarketProcess(const std::string& program, const std::filesystem::path& state,
                             std::vector<std::string> options) {
    std::vector<std::string> argv = {program, "--state", state.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    m_process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{});
    while (m_process->Started() && m_settings.size() < kSettingCount) {
        const std::optional<std::string> line = m_process->ReadLine(std::chrono::seconds(30));
        if (!line) return;
        const std::size_t eq = line->find('=');
        if (eq == std::string::npos) return;
        m_settings[line->substr(0, eq)] = line->substr(eq + 1);
    }
}

std::string MarketProcess::Setting(const std::string& name) const {
    const auto it = m_settings.find(name);
    return it == m_settings.end() ? std::string() : it->second;
}

// Endpoints takes each setting by name from the printed settings, and a name that was not printed
// comes back as nullopt.
Endpoints MarketProcess::GetEndpoints() const {
    return Endpoints::FromSources(
        [this](std::string_view name) -> std::optional<std::string> {
            const auto it = m_settings.find(std::string(name));
            if (it == m_settings.end()) return std::nullopt;
            return it->second;
        },
        "");
}

std::vector<std::string> MarketProcess::Environment(
    const std::filesystem::path& dataDirectory) const {
    std::vector<std::string> env;
    for (const auto& [name, value] : m_settings) env.push_back(name + "=" + value);
    // ChildProcess replaces variables of the same name, so these empty proxy values hide the
    // test's own proxies.
    env.push_back("KELVO_DATA_DIR=" + dataDirectory.string());
    // Everything goes to loopback: no proxy of the environment may take it elsewhere.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.push_back(std::string(name) + "=");
    env.push_back("no_proxy=*");
    return env;
}

// A row starts at a line feed followed by two spaces and '{' and runs up to the first '}', which
// is left out. This holds for the two-space indented output with flat rows and no '}' inside
// values.
std::vector<std::string> JsonRows(const std::string& json) {
    std::vector<std::string> rows;
    std::size_t at = 0;
    while ((at = json.find("\n  {", at)) != std::string::npos) {
        const std::size_t end = json.find('}', at);
        rows.push_back(json.substr(at, end - at));
        at = end;
    }
    return rows;
}

// For example, in `"paid": 64.00, "title": "x"` the field "paid" gives "64.00" and "title" gives
// "x"; escapes inside a string are returned as written.
std::string JsonField(const std::string& row, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const std::size_t at = row.find(key);
    if (at == std::string::npos) return "<missing>";
    std::size_t from = at + key.size();
    if (from < row.size() && row[from] != '"') {  // a number, or null
        const std::size_t to = row.find_first_of(",}", from);
        const std::string value = row.substr(from, to - from);
        return value == "null" ? std::string() : value;
    }
    ++from;
    std::size_t to = from;
    while (to < row.size() && (row[to] != '"' || row[to - 1] == '\\')) ++to;
    return row.substr(from, to - from);
}

}  // namespace kelvo::test_support
