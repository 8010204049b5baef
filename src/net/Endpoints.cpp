// SPDX-License-Identifier: GPL-3.0-or-later
// Endpoints: reading the host settings and building the services' URLs.
#include "net/Endpoints.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "base/AsciiText.h"

namespace kelvo {
namespace {

constexpr std::string_view kSettingNames[] = {
    Endpoints::kSearchHostVar, Endpoints::kItemHostVar,    Endpoints::kMallItemHostVar,
    Endpoints::kStatusHostVar, Endpoints::kServiceHostVar, Endpoints::kMarketDomainVar,
    Endpoints::kMallDomainVar, Endpoints::kWatchHoursVar};

bool IsSettingName(std::string_view name) {
    for (std::string_view known : kSettingNames)
        if (known == name) return true;
    return false;
}

// Why a host or domain value cannot be used, or empty when it can.
std::string SchemeProblem(std::string_view name, std::string_view value) {
    const std::size_t scheme = value.find("://");
    if (scheme == std::string_view::npos) return {};
    const std::string_view rest = value.substr(scheme + 3);
    return std::string(name) + ": '" + std::string(value) +
           "' has a scheme; write the host alone (like '" +
           std::string(rest.substr(0, rest.find('/'))) + "'); the setting is not used";
}

// Why a setting's value cannot be used, or empty when it can: a host or domain must have no
// scheme; the watch hours must be a whole number in range.
std::string ValueProblem(std::string_view name, std::string_view value) {
    // Every name except the watch hours is a host or domain, so only the scheme check applies to
    // it, and an empty host is accepted.
    if (name != Endpoints::kWatchHoursVar) return SchemeProblem(name, value);
    if (value.empty()) return {};  // the default
    // Four digits at most keep std::stoi from overflowing, and the digit-only test rejects signs
    // and spaces. "12" passes, while "-1", "9000" (over kMaxWatchHours) and "00012" (five
    // characters) are reported.
    if (value.size() <= 4 && std::all_of(value.begin(), value.end(), base::IsAsciiDigit) &&
        std::stoi(std::string(value)) <= Endpoints::kMaxWatchHours)
        return {};
    return std::string(name) + ": '" + std::string(value) +
           "' is not a whole number of hours from 0 to " +
           std::to_string(Endpoints::kMaxWatchHours) + "; the setting is not used";
}

// The value without the quotes around it, as a shell reads 'v' and "v".
std::string_view Unquoted(std::string_view value) {
    // Only a matching pair is removed: "\"v\"" and "'v'" give v, while "'v\"" and a lone quote are
    // kept as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The map's std::less<> lets callers look up with a string_view without building a std::string.
std::map<std::string, std::string, std::less<>> ParseSettings(
    std::string_view text, std::vector<SettingsProblem>* problems) {
    std::map<std::string, std::string, std::less<>> values;
    auto report = [&](int line, std::string message) {
        if (problems) problems->push_back({line, std::move(message)});
    };
    // `number` counts every line, including blank and comment lines, so reported numbers match the
    // file. A final '\n' empties `text` and ends the loop without counting an extra line.
    for (int number = 1; !text.empty(); ++number) {
        std::size_t end = text.find('\n');
        std::string_view line = base::TrimAscii(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        // "export" is stripped only when a space or tab follows it, so a name like "exporter=1"
        // still reaches the name check and is reported as unknown.
        if (line.starts_with("export") && line.size() > 6 && (line[6] == ' ' || line[6] == '\t'))
            line = base::TrimAscii(line.substr(6));
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            report(number, "not a NAME=value line; skipped");
            continue;
        }
        const std::string_view name = base::TrimAscii(line.substr(0, eq));
        if (!IsSettingName(name)) {
            report(number, "unknown setting '" + std::string(name) + "'; skipped");
            continue;
        }
        const std::string_view value = Unquoted(base::TrimAscii(line.substr(eq + 1)));
        if (std::string problem = ValueProblem(name, value); !problem.empty()) {
            report(number, std::move(problem));
            continue;
        }
        // A later valid line overwrites an earlier one. A rejected line leaves any earlier valid
        // value of that name in place.
        values[std::string(name)] = std::string(value);
    }
    return values;
}

// Parts are joined with no separator, so each caller starts its path with '/' or passes "?"
// itself.
std::string HttpUrl(std::string_view host, std::initializer_list<std::string_view> parts) {
    std::string url = "http://";
    url.append(host);
    for (std::string_view p : parts) url.append(p);
    return url;
}

}  // namespace

Endpoints Endpoints::FromSources(
    const std::function<std::optional<std::string>(std::string_view name)>& lookup,
    std::string_view settingsText, std::vector<SettingsProblem>* problems) {
    // File problems are collected first, so they come before environment problems in `problems`;
    // environment problems follow in the order of the read calls below.
    auto settings = ParseSettings(settingsText, problems);
    Endpoints e;
    // The environment's value over the file's; a value with a scheme is not used.
    auto read = [&](std::string_view name, std::string& field) {
        if (std::optional<std::string> v = lookup(name)) {
            const std::string_view value = base::TrimAscii(*v);
            std::string problem = ValueProblem(name, value);
            if (problem.empty()) {
                field = std::string(value);
                return;
            }
            if (problems) problems->push_back({0, "environment variable " + problem});
        }
        // The file's value is reached only when the variable is unset or invalid, and a field with
        // neither keeps its default.
        if (auto it = settings.find(name); it != settings.end()) field = it->second;
    };
    read(kSearchHostVar, e.searchHost);
    read(kItemHostVar, e.itemHost);
    read(kMallItemHostVar, e.mallItemHost);
    read(kStatusHostVar, e.statusHost);
    read(kServiceHostVar, e.serviceHost);
    read(kMarketDomainVar, e.marketDomain);
    read(kMallDomainVar, e.mallDomain);
    // ValueProblem lets through only whole numbers of hours in range, or nothing.
    std::string hours;
    read(kWatchHoursVar, hours);
    // An empty value, from the file or the environment, leaves `hours` empty, so the default of 6
    // stays.
    if (!hours.empty()) e.watchHours = std::stoi(hours);
    return e;
}

std::string Endpoints::SettingsFilePath() {
    // An empty XDG_CONFIG_HOME counts as unset and falls through to HOME.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/kelvo/kelvo.conf";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/kelvo/kelvo.conf";
    return {};
}

Endpoints Endpoints::FromEnvironment() {
    std::string text;
    // A missing or unreadable file leaves `text` empty, so only the environment and defaults
    // apply.
    if (std::string path = SettingsFilePath(); !path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream content;
            content << in.rdbuf();
            text = content.str();
        }
    }
    std::vector<SettingsProblem> problems;
    Endpoints endpoints = FromSources(
        [](std::string_view name) -> std::optional<std::string> {
            const char* v = std::getenv(std::string(name).c_str());
            if (!v) return std::nullopt;
            return std::string(v);
        },
        text, &problems);
    // Each problem once per process: the desktop program reads the settings more than once.
    static std::mutex mutex;
    // Problems are keyed by line number plus message, and the mutex guards this set across
    // threads.
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    for (const SettingsProblem& problem : problems) {
        if (!reported.insert(std::to_string(problem.line) + problem.message).second) continue;
        if (problem.line > 0) {
            // program_invocation_short_name is glibc's name of the running program, and the file
            // path is looked up again at print time.
            std::fprintf(stderr, "%s: %s:%d: %s\n", program_invocation_short_name,
                         SettingsFilePath().c_str(), problem.line, problem.message.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                         problem.message.c_str());
        }
    }
    return endpoints;
}

// Only these four bytes are changed; spaces, other ASCII and GBK bytes pass through as they are.
// "H&M" becomes "H%26M" and "100%" becomes "100%25", so '%' is escaped first of all and decoding
// gives the keyword back.
std::string Endpoints::EscapeKeyword(std::string_view keyword) {
    std::string out;
    out.reserve(keyword.size());
    for (char c : keyword) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '&':
                out += "%26";
                break;
            case '+':
                out += "%2B";
                break;
            case '=':
                out += "%3D";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string Endpoints::FirstSearchUrl(std::string_view keyword) const {
    return HttpUrl(searchHost, {kSearchPath, "?", kFirstSearchQueryPrefix, EscapeKeyword(keyword)});
}

std::string Endpoints::SearchUrl(std::string_view keyword) const {
    return HttpUrl(searchHost, {kSearchPath, "?", kSearchQueryPrefix, EscapeKeyword(keyword)});
}

std::string Endpoints::ItemPageUrl(std::string_view itemId) const {
    // The id is appended without escaping.
    return HttpUrl(itemHost, {kItemPagePath, itemId});
}

std::string Endpoints::MarketItemMarker() const {
    // With the default domain this is "taobao.com/item.htm?".
    return marketDomain + std::string(kItemMarkerSuffix);
}

std::string Endpoints::MallItemMarker() const {
    return mallDomain + std::string(kItemMarkerSuffix);
}

// Only the path is built; the caller supplies the host and the escaped, ';'-joined nicknames.
std::string Endpoints::StatusPath(std::string_view escapedNickList) {
    std::string path(kStatusPathPrefix);
    path.append(escapedNickList);
    return path;
}

std::string Endpoints::MessagingLink(std::string_view escapedNick, std::string_view itemId) {
    std::string link(kMessagingLinkPrefix);
    link.append(escapedNick)
        .append(kMessagingLinkMiddle)
        .append(itemId)
        .append(kMessagingLinkSuffix);
    return link;
}

std::string Endpoints::ServiceUrl(std::string_view path) const {
    // An empty result tells callers there is no service to open or ask.
    if (serviceHost.empty()) return {};
    return HttpUrl(serviceHost, {path});
}

}  // namespace kelvo
