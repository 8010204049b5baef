// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-market: runs the bundled local marketplace and Kelvo web service on 127.0.0.1 until
// SIGINT or SIGTERM, after printing the settings that point Kelvo at it, one NAME=value per line:
//
//   env $(kelvo-market --state ~/.local/state/kelvo-market | head -n 7) kelvo-cli search ...
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "kelvo/Version.h"
#include "market/MarketServer.h"

namespace {

constexpr const char* kUsage =
    "usage: kelvo-market --state DIR [--port-base N] [--data-file FILE] [--data-stamp STAMP]\n"
    "                    [--fault ROLE=FAULT]... [--price ITEM-ID=PRICE]...\n"
    "       kelvo-market --version\n"
    "\n"
    "Serves the local marketplace (search, item, mall item and seller-status hosts) and the\n"
    "Kelvo web service on 127.0.0.1, prints the KELVO_* settings that point Kelvo at them and\n"
    "runs until interrupted.\n"
    "\n"
    "  --state DIR         where the service keeps what is submitted on its pages\n"
    "  --port-base N       listen on ports N to N+4 (search, item, mall, status, service);\n"
    "                      free ports are picked when absent\n"
    "  --data-file FILE    publish FILE as the rules data file (default: the built-in one)\n"
    "  --data-stamp STAMP  its version, 12 digits YYYYMMDDhhmm (default: 201203150000)\n"
    "  --fault ROLE=FAULT  make a role misbehave; ROLE: search, item, mall, status, service;\n"
    "                      FAULT: slow, drop, chunked, 404, err, gzip, captcha (repeatable)\n"
    "  --price ID=PRICE    show catalog item ID at PRICE yuan (\"19.9\") on every page\n"
    "                      (repeatable)\n";

// With an error, the message and the usage text go to stderr and the exit status is 2. With
// nullptr, as for --help, the usage goes to stdout and the status is 0.
int Usage(const char* error) {
    if (error) std::fprintf(stderr, "kelvo-market: %s\n", error);
    std::fputs(kUsage, error ? stderr : stdout);
    return error ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kelvo::market;
    MarketOptions options;
    // Every option except --help, -h and --version takes the next argument as its value, and i is
    // advanced past that value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(nullptr);
        if (arg == "--version") {
            std::printf("kelvo-market %s\n", kelvo::kVersion);
            return 0;
        }
        // For example, "kelvo-market --state" on its own stops with "missing value after --state".
        if (i + 1 >= argc) return Usage(("missing value after " + std::string(arg)).c_str());
        const std::string_view value = argv[++i];
        if (arg == "--state") {
            options.stateDir = value;
        } else if (arg == "--port-base") {
            // The whole value must be consumed. For "80x", end stops short and the value is
            // rejected. An overflow sets ec, and zero or a negative number is caught by the <= 0
            // test.
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), options.portBase);
            if (ec != std::errc() || end != value.data() + value.size() || options.portBase <= 0)
                return Usage("--port-base needs a port number");
        } else if (arg == "--data-file") {
            options.dataFile = value;
        } else if (arg == "--data-stamp") {
            options.dataStamp = value;
        } else if (arg == "--fault") {
            Role role;
            Fault fault;
            if (!ParseFaultOption(value, role, fault))
                return Usage(("unknown fault " + std::string(value)).c_str());
            // Faults for one role are OR-ed together, so repeating --fault for the same role adds
            // faults rather than replacing them.
            options.faults[static_cast<std::size_t>(role)] |= fault;
        } else if (arg == "--price") {
            std::string id, price;
            if (!ParsePriceOption(value, id, price))
                return Usage(("--price needs ITEM-ID=PRICE, not " + std::string(value)).c_str());
            options.prices.emplace_back(std::move(id), std::move(price));
        } else {
            return Usage(("unknown option " + std::string(arg)).c_str());
        }
    }
    // This check runs after the loop, so --state may appear anywhere among the options.
    if (options.stateDir.empty()) return Usage("--state DIR is required");

    // The signals are taken by sigwait below; every thread the server starts inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // If any thread left these signals unblocked, a process-directed SIGINT or SIGTERM could be
    // delivered there. Its default action would end the process before server.Stop runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    MarketServer server(options);
    if (!server.Start()) {
        std::fprintf(stderr, "kelvo-market: %s\n", server.Error().c_str());
        return 1;
    }
    // Settings are printed only after Start succeeds. The flush matters when stdout is a pipe, as
    // with head in the example above, because output to a pipe is fully buffered.
    for (const auto& [name, value] : server.Settings())
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    std::fflush(stdout);

    int signal = 0;
    // sigwait returns 0 once one of the two signals is pending and stores its number. Any error
    // return just waits again.
    while (sigwait(&stopSignals, &signal) != 0) {
    }
    // Either signal leads to a Stop and an exit status of 0.
    server.Stop();
    return 0;
}
