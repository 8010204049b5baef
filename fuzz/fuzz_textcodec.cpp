// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the code-page functions with arbitrary bytes: nothing crashes or overflows,
// and the properties the rest of Kelvo relies on hold for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/TextCodec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Every function here is linear; the cap keeps one run far under a second under ASan.
constexpr std::size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) size = kMaxInput;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view text = in.substr(0, in.find('\0'));

    std::string decoded;
    Check(kelvo::PercentDecode(in, decoded) == !in.empty());
    Check(decoded.size() <= text.size());

    std::string query;
    Check(kelvo::DecodeQueryText(in, query));
    Check(query.size() <= text.size());

    // The ASCII fast path gives the bytes of the whole-text conversion, and the result is stable.
    std::string roundTrip = kelvo::AcpRoundTrip(in);
    Check(roundTrip == kelvo::detail::AcpRoundTripReference(in));
    Check(kelvo::AcpRoundTrip(roundTrip) == roundTrip);

    // The escaped text stays within its limit and decodes to a whole-character prefix of the
    // UTF-8 text.
    std::string escaped = kelvo::Utf8PercentEscape(in);
    Check(escaped.size() <= kelvo::kMaxEscapedLength);
    std::string utf8 = kelvo::GbkToUtf8(in);
    std::string unescaped;
    kelvo::PercentDecode(escaped, unescaped);
    Check(utf8.compare(0, unescaped.size(), unescaped) == 0);
    if (escaped.size() + 9 <= kelvo::kMaxEscapedLength) Check(unescaped == utf8);

    // UTF-8 made from GBK comes back as the round trip.
    Check(kelvo::Utf8ToGbk(utf8) == roundTrip);
    kelvo::Utf8ToGbk(in);
    return 0;
}
