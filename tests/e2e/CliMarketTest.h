// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for end-to-end runs of kelvo-cli against kelvo-market: a temporary root with a data
// directory that outlives restarts of the marketplace, and kelvo-cli run with its settings.
// Programs that include it define KELVO_CLI_PATH and KELVO_MARKET_PATH.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "market/Catalog.h"
#include "support/ChildProcess.h"
#include "support/MarketProcess.h"
#include "support/TempDir.h"

namespace kelvo::test_support {

class CliMarketTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_root / "data"); }

    // (Re)starts the marketplace with `options` and reads the settings it prints, with `extra`
    // settings after them. The data directory, and so the price history, stays.
    void StartMarket(std::vector<std::string> options = {}, std::vector<std::string> extra = {}) {
        m_market.reset();
        m_market = std::make_unique<MarketProcess>(KELVO_MARKET_PATH, m_root / "state",
                                                   std::move(options));
        ASSERT_TRUE(m_market->Ready()) << "kelvo-market printed no settings";
        m_env = m_market->Environment(m_root / "data");
        m_env.push_back("KELVO_HISTORY=");
        m_env.insert(m_env.end(), extra.begin(), extra.end());
    }

    // kelvo-cli's command line for `arguments`.
    static std::vector<std::string> Command(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KELVO_CLI_PATH);
        return arguments;
    }

    // Runs kelvo-cli with the marketplace's settings, and `env` over them.
    ProcessResult Cli(std::vector<std::string> arguments, std::vector<std::string> env = {}) {
        for (const std::string& setting : m_env) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            if (std::none_of(env.begin(), env.end(),
                             [&](const std::string& e) { return e.starts_with(name); }))
                env.push_back(setting);
        }
        return RunProcess(Command(std::move(arguments)), env, std::chrono::seconds(120));
    }

    TempDir m_temp;  // declared first: it goes after the marketplace has stopped
    const std::filesystem::path& m_root = m_temp.Path();
    const std::string m_keyword = market::DefaultCatalog().Categories()[0].wordUtf8;
    std::vector<std::string> m_env;
    std::unique_ptr<MarketProcess> m_market;
};

}  // namespace kelvo::test_support
