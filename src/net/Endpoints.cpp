// Endpoints: reading the host settings and building the services' URLs.
#include "net/Endpoints.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/AsciiText.h"

namespace kelvo {
namespace {

std::map<std::string, std::string, std::less<>> ParseSettings(std::string_view text) {
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = base::TrimAscii(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        values[std::string(base::TrimAscii(line.substr(0, eq)))] =
            std::string(base::TrimAscii(line.substr(eq + 1)));
    }
    return values;
}

std::string HttpUrl(std::string_view host, std::initializer_list<std::string_view> parts) {
    std::string url = "http://";
    url.append(host);
    for (std::string_view p : parts) url.append(p);
    return url;
}

}  // namespace

Endpoints Endpoints::FromSources(
    const std::function<std::optional<std::string>(std::string_view name)>& lookup,
    std::string_view settingsText) {
    auto settings = ParseSettings(settingsText);
    Endpoints e;
    auto read = [&](std::string_view name, std::string& field) {
        if (std::optional<std::string> v = lookup(name)) {
            field = std::string(base::TrimAscii(*v));
        } else if (auto it = settings.find(name); it != settings.end()) {
            field = it->second;
        }
    };
    read(kSearchHostVar, e.searchHost);
    read(kItemHostVar, e.itemHost);
    read(kMallItemHostVar, e.mallItemHost);
    read(kStatusHostVar, e.statusHost);
    read(kServiceHostVar, e.serviceHost);
    read(kMarketDomainVar, e.marketDomain);
    read(kMallDomainVar, e.mallDomain);
    return e;
}

std::string Endpoints::SettingsFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/kelvo/kelvo.conf";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/kelvo/kelvo.conf";
    return {};
}

Endpoints Endpoints::FromEnvironment() {
    std::string text;
    if (std::string path = SettingsFilePath(); !path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream content;
            content << in.rdbuf();
            text = content.str();
        }
    }
    return FromSources(
        [](std::string_view name) -> std::optional<std::string> {
            const char* v = std::getenv(std::string(name).c_str());
            if (!v) return std::nullopt;
            return std::string(v);
        },
        text);
}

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
    return HttpUrl(itemHost, {kItemPagePath, itemId});
}

std::string Endpoints::MarketItemMarker() const {
    return marketDomain + std::string(kItemMarkerSuffix);
}

std::string Endpoints::MallItemMarker() const {
    return mallDomain + std::string(kItemMarkerSuffix);
}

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
    if (serviceHost.empty()) return {};
    return HttpUrl(serviceHost, {path});
}

}  // namespace kelvo
