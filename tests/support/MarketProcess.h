// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-market as a child process with the settings it prints, the endpoints and the environment
// of a Kelvo program that talks to it (for the end-to-end tests and the benchmarks), and the rows
// of kelvo-cli's JSON output.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/Endpoints.h"
#include "support/ChildProcess.h"

namespace kelvo::test_support {

// kelvo-market (the program at `program`) on loopback, keeping its state in `state`, with
// `options`; stopped when the object goes.
class MarketProcess {
public:
    MarketProcess(const std::string& program, const std::filesystem::path& state,
                  std::vector<std::string> options = {});

    // True once the marketplace printed all its settings ("NAME=value" lines).
    bool Ready() const { return m_settings.size() == kSettingCount; }
    const std::map<std::string, std::string>& Settings() const { return m_settings; }
    std::string Setting(const std::string& name) const;
    // Where an in-process search finds this marketplace.
    Endpoints GetEndpoints() const;

    // The environment of a Kelvo program that talks only to this marketplace: its settings,
    // `dataDirectory` as the data directory, and no proxy.
    std::vector<std::string> Environment(const std::filesystem::path& dataDirectory) const;

private:
    static constexpr std::size_t kSettingCount = 7;
    std::unique_ptr<ChildProcess> m_process;
    std::map<std::string, std::string> m_settings;
};

// The rows of kelvo-cli's --json output, each as its text.
std::vector<std::string> JsonRows(const std::string& json);
// The value of a field in one JSON row: a string's text, a number as written, "" for null, and
// "<missing>" when the row has no such field; the values hold no escaped quotes in the tests'
// data.
std::string JsonField(const std::string& row, const std::string& name);

}  // namespace kelvo::test_support
