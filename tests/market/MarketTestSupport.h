// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the local marketplace's tests: a raw HTTP exchange with a loopback port (to see the
// exact bytes a role puts on the wire), the shared temporary directory, splitting replies, and the
// listening sockets a process holds.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/MarketServer.h"
#include "net/HttpSession.h"
#include "support/TempDir.h"

namespace kelvo::test_support {

// One reply as it came over the wire.
struct WireReply {
    bool connected = false;
    std::string raw;   // every byte received until the server closed
    std::string head;  // status line and headers, without the blank line
    int status = 0;    // 0 when no status line arrived
    std::string body;  // after the head; de-chunked when the reply was chunked

    // The first header of this name (case-insensitive), or nullopt.
    std::optional<std::string> Header(std::string_view name) const;
};

// Sends `request` as it stands to 127.0.0.1:`port` and reads until the server closes the
// connection (send "Connection: close"), at most `timeout` long. Only the first reply is parsed.
WireReply Exchange(int port, std::string_view request,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// "Host: 127.0.0.1:<port>\r\n": the Host line a role accepts.
std::string HostLine(int port);

// "GET <target> HTTP/1.1" with the Host line of `port`, the given extra header lines and
// "Connection: close".
std::string GetRequest(int port, std::string_view target, std::string_view extraHeaders = {});

// Exchange(port, GetRequest(port, target, extraHeaders)).
WireReply Get(int port, std::string_view target, std::string_view extraHeaders = {});

// The form token a service page carries in its form, empty when it has none.
std::string FormToken(std::string_view page);

// What Kelvo's HTTP session needs against loopback: no proxy of the environment, short bounds.
HttpOptions LoopbackOptions();

// A marketplace with `options` and its state in `state`, started (a failure fails the test).
std::unique_ptr<market::MarketServer> StartServer(const TempDir& state,
                                                  market::MarketOptions options = {});

// The pieces of `text` between every `sep`, empty ones included.
std::vector<std::string> Split(std::string_view text, char sep);

// "address:port" of every TCP socket in LISTEN state that process `pid` holds ("127.0.0.1:8080",
// "[::]:80"), from /proc.
std::vector<std::string> ListeningSockets(int pid);

}  // namespace kelvo::test_support
