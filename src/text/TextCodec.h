// SPDX-License-Identifier: GPL-3.0-or-later
// TextCodec: the code-page conversions and URL escaping of Kelvo, plus the two conversions the
// GUI and the terminal need at their edge. Free functions without shared state.
//
// What they promise
// - Text inside Kelvo is GBK (code page 936). The converter is glibc iconv ("GBK", which like
//   code page 936 maps the single byte 0x80 to the euro sign). Every valid GBK text converts
//   exactly and comes back byte for byte (all 21791 assigned double-byte codes are checked by a
//   test).
// - A text ends at its first zero byte, as zero-terminated strings do; bytes after it
//   are ignored by every function here. (PercentDecode's output may hold a zero byte from "%00".)
// - Replacement rule, the same in every direction: whatever cannot be converted becomes one '?'
//   (0x3F), the platform's default replacement character of code page 936.
//     GBK in:   a lead byte (0x81-0xFE) followed by a byte of the trail range (0x40-0x7E,
//               0x80-0xFE) is one character, so an unassigned pair becomes one '?'; any other
//               byte that does not start a valid character (0xFF, a lead byte before a non-trail
//               byte or at the end) becomes one '?' by itself.
//     UTF-8 in: a well-formed sequence that GBK cannot hold becomes one '?'; every byte that does
//               not start a well-formed sequence (overlong forms, encoded surrogates, values above
//               U+10FFFF, stray or cut continuation bytes) becomes one '?' by itself.
// - The conversions behave as if they went through UTF-16. iconv converts GBK <-> UTF-8 directly,
//   which gives the same result because every GBK character lies in the Basic Multilingual Plane.
//   The one place where UTF-16 is observable, the unit count of DecodeQueryText's three-byte test,
//   is computed exactly as UTF-16 counts it (a four-byte UTF-8 sequence is two units).
// - There is no function that copies a text into a new zero-terminated buffer: std::string carries
//   its own length and storage.
//
// Length limits:
// - Utf8PercentEscape: the escaped text is at most kMaxEscapedLength (5119) bytes. A longer one
//   ends after the last whole character whose escape still fits: never inside a "%XX" and never
//   inside a UTF-8 sequence. (The only caller, the seller-status path, is cut to 2048 bytes by
//   HttpSession::GetWithBody anyway.)
// - DecodeQueryText: no 4096-byte working buffer; texts of any length are decoded whole. The
//   decoded text is never longer than its escaped input, so nothing grows beyond what the caller
//   already holds.
//
// Speed: the functions keep one iconv descriptor per thread and direction, and copy ASCII runs
// without calling the converter, so AcpRoundTrip of a whole page costs little more than a copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

inline constexpr char kReplacementChar = '?';
inline constexpr std::size_t kMaxEscapedLength = 5119;

// GBK -> UTF-16 -> GBK. Valid text comes back byte for byte; invalid sequences come back as '?'.
std::string AcpRoundTrip(std::string_view text);

// AcpRoundTrip of a text given in pieces, appended to `out` as the pieces come: the same bytes as
// the round trip of the pieces joined into one text (a character may begin at the end of one
// piece and end in the next), without the joined copy. The pieces hold no zero byte.
class AcpRoundTripper {
public:
    explicit AcpRoundTripper(std::string& out);
    void Append(std::string_view piece);
    // Ends the text: a lead byte left over from the last piece is converted alone.
    void Finish();

private:
    std::string& m_out;
    int m_pendingLead = -1;     // a lead byte that ended the last piece
    std::string m_unconverted;  // without the round-trip table: the text, for the converter
};

// GBK text -> its UTF-8 bytes, each percent-escaped as "%XX" (upper-case hex) except the sixteen
// bytes ! @ # $ & * ( ) = : / ; ? + ' . which are copied. "a b" -> "%61%20%62", 中 -> "%E4%B8%AD".
// At most kMaxEscapedLength bytes (see above). Empty when the converter is unavailable.
std::string Utf8PercentEscape(std::string_view text);

// Decodes "%XX" escapes: a '%' followed by a hex digit takes the next two characters as one byte
// (when the second is not a hex digit, the first alone is the value: "%4G" -> 0x04; all three
// characters are consumed; "%4" at the end gives 0x04). Everything else, '+' and a '%' without a
// hex digit after it included, is copied. Returns false only when there is no input (`in` empty,
// the stand-in for a missing text); `out` is then empty.
bool PercentDecode(std::string_view in, std::string& out);

// Decodes a percent-escaped query value that may be UTF-8 or GBK into GBK: when the decoded bytes
// are valid UTF-8 and every non-ASCII character counts as a three-byte sequence by the unit-count
// test (Chinese text), they are converted from UTF-8 to GBK; otherwise they are taken as GBK
// already. The decoded text ends at a decoded zero byte. Always returns true.
bool DecodeQueryText(std::string_view in, std::string& out);

// The edge conversions for the GUI and the terminal, with the replacement rule above.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Whether `bytes` is well-formed UTF-8 (ASCII included): no overlong forms, surrogates or values
// above U+10FFFF, no cut sequence.
bool IsWellFormedUtf8(std::string_view bytes);

namespace detail {
// AcpRoundTrip without the ASCII fast path: the whole text through the converter in one go.
// Tests and the fuzzer check that both give the same bytes.
std::string AcpRoundTripReference(std::string_view text);
}  // namespace detail

}  // namespace kelvo
