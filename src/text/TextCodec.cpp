// SPDX-License-Identifier: GPL-3.0-or-later
// TextCodec: GBK <-> UTF-8 over glibc iconv with the replacement rule of TextCodec.h, URL escaping
// and the query-text decoder.
#include "text/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace kelvo {
namespace {

enum class Encoding { Gbk, Utf8 };

// One iconv descriptor. Descriptors carry conversion state, so each thread keeps its own.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

Converter& GbkToUtf8Converter() {
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

Converter& Utf8ToGbkConverter() {
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

std::string_view UpToZero(std::string_view text) {
    std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Bytes taken by the GBK character at p: a lead byte with a trail-range byte after it is one
// (possibly unassigned) character of two bytes; everything else is one byte.
std::size_t GbkCharLength(const unsigned char* p, std::size_t left) {
    return (left >= 2 && IsGbkLead(p[0]) && IsGbkTrail(p[1])) ? 2 : 1;
}

// Length of the well-formed UTF-8 sequence at p (Unicode table 3-7), or 0 when there is none.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left) {
    unsigned char c = p[0];
    auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < left && p[i] >= lo && p[i] <= hi;
    };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Appends the conversion of `in` to `out`, replacing what cannot be converted by one '?' per
// character (see TextCodec.h). False when the converter is unavailable.
bool Convert(Converter& converter, Encoding from, std::string_view in, std::string& out) {
    if (!converter.IsOpen()) return false;
    iconv_t cd = converter.Get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (errno != EILSEQ && errno != EINVAL) return false;
        // The character at src cannot be converted: one '?' for it, then go on after it.
        const auto* p = reinterpret_cast<const unsigned char*>(src);
        std::size_t skip = 1;
        if (from == Encoding::Gbk) {
            skip = GbkCharLength(p, left);
        } else if (std::size_t n = Utf8SequenceLength(p, left); n > 0) {
            skip = n;
        }
        out.push_back(kReplacementChar);
        src += skip;
        left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// Converts `text` run by run: ASCII runs are copied (both encodings hold ASCII as itself), each
// non-ASCII run goes through `convertRun`. A run ends only where a character ends and an ASCII
// byte follows, so the result equals the conversion of the whole text in one go.
template <typename ConvertRun>
bool ConvertByRuns(std::string_view text, Encoding from, std::string& out, ConvertRun convertRun) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && b[j] < 0x80) ++j;
        out.append(text.data() + i, j - i);
        if (j == n) break;
        std::size_t k = j;
        while (k < n && b[k] >= 0x80) {
            k += from == Encoding::Gbk ? GbkCharLength(b + k, n - k) : 1;
        }
        if (!convertRun(text.substr(j, k - j), out)) return false;
        i = k;
    }
    return true;
}

bool GbkToUtf8Into(std::string_view gbk, std::string& out) {
    return ConvertByRuns(gbk, Encoding::Gbk, out, [](std::string_view run, std::string& o) {
        return Convert(GbkToUtf8Converter(), Encoding::Gbk, run, o);
    });
}

bool Utf8ToGbkInto(std::string_view utf8, std::string& out) {
    return ConvertByRuns(utf8, Encoding::Utf8, out, [](std::string_view run, std::string& o) {
        return Convert(Utf8ToGbkConverter(), Encoding::Utf8, run, o);
    });
}

// UTF-16 units of `utf8` plus one for the terminator, as MultiByteToWideChar counts them with the
// validity test on; 0 when the text is not well-formed UTF-8.
std::size_t Utf16UnitsWithTerminator(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t left = utf8.size();
    std::size_t units = 1;
    while (left > 0) {
        std::size_t n = Utf8SequenceLength(p, left);
        if (n == 0) return 0;
        units += n == 4 ? 2 : 1;
        p += n;
        left -= n;
    }
    return units;
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsKeptUnescaped(unsigned char c) {
    switch (c) {
        case '!':
        case '@':
        case '#':
        case '$':
        case '&':
        case '*':
        case '(':
        case ')':
        case '=':
        case ':':
        case '/':
        case ';':
        case '?':
        case '+':
        case '\'':
        case '.':
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {

// The round trip of every GBK character, worked out with the converter itself, a row at a time
// when a text first needs it: entry (lead << 8 | trail) for a double-byte character, entry b for
// a single byte of 0x80 or more. A value below 0x100 is one byte (the replacement character for
// what does not survive), kByConverter a character that goes through the converter alone, any
// other value of 0x8000 or more two bytes. (A whole page uses about half the rows; building all
// of them costs as much as a page's scrape.)
constexpr std::uint16_t kByConverter = 0xFFFF;  // 0xFF is never a GBK byte

class RoundTripTable {
public:
    RoundTripTable() { m_ok = BuildRow(0); }
    // False when the converter cannot do GBK at all.
    bool Ok() const { return m_ok; }
    // The entry of `code`, its row built first when needed.
    std::uint16_t Result(unsigned code) {
        Ensure(code);
        return m_result[code];
    }
    // Whether `code` comes back as it was (nearly every character does).
    bool Same(unsigned code) {
        Ensure(code);
        return (m_same[code >> 6] >> (code & 63)) & 1;
    }

private:
    void Ensure(unsigned code) {
        const unsigned row = code >> 8;
        if (row != 0) std::call_once(m_built[row], [&] { BuildRow(row); });
    }
    // Row 0 holds the single bytes 0x80-0xFF, row `lead` the pairs with that lead byte. Every
    // candidate character on a line of its own, converted in one go each way; the line feeds
    // survive both conversions, so line i holds the round trip of candidate i.
    bool BuildRow(unsigned row) {
        std::vector<std::uint16_t> codes;
        if (row == 0) {
            for (unsigned b = 0x80; b <= 0xFF; ++b) codes.push_back(static_cast<std::uint16_t>(b));
        } else {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (IsGbkTrail(static_cast<unsigned char>(trail)))
                    codes.push_back(static_cast<std::uint16_t>(row << 8 | trail));
            }
        }
        std::string all;
        for (std::uint16_t code : codes) {
            if (code > 0xFF) all.push_back(static_cast<char>(code >> 8));
            all.push_back(static_cast<char>(code & 0xFF));
            all.push_back('\n');
        }
        std::string utf8, back;
        const bool converted = Convert(GbkToUtf8Converter(), Encoding::Gbk, all, utf8) &&
                               Convert(Utf8ToGbkConverter(), Encoding::Utf8, utf8, back);
        std::size_t at = 0;
        for (std::uint16_t code : codes) {
            const std::size_t lf = converted ? back.find('\n', at) : std::string::npos;
            if (lf == std::string::npos) {
                m_result[code] = kByConverter;
                continue;
            }
            const std::string_view line(back.data() + at, lf - at);
            at = lf + 1;
            if (line.size() == 1) {
                m_result[code] = static_cast<unsigned char>(line[0]);
            } else if (line.size() == 2) {
                m_result[code] = static_cast<std::uint16_t>(
                    static_cast<unsigned char>(line[0]) << 8 | static_cast<unsigned char>(line[1]));
            } else {
                m_result[code] = kByConverter;  // comes back longer than a table entry holds
            }
            if (m_result[code] == code) m_same[code >> 6] |= std::uint64_t{1} << (code & 63);
        }
        return converted;
    }

    std::vector<std::uint16_t> m_result = std::vector<std::uint16_t>(0x10000, kReplacementChar);
    // One bit per entry: the character comes back as it was. 8 KB that stay in the processor's
    // nearest cache while a page goes by, where the whole table does not. A row's words are its
    // own, so rows can be built on several threads at once.
    std::vector<std::uint64_t> m_same = std::vector<std::uint64_t>(0x10000 / 64);
    bool m_ok = false;
    std::once_flag m_built[256];
};

RoundTripTable& GbkRoundTrip() {
    static RoundTripTable table;
    return table;
}

}  // namespace

namespace {

// The length of the run of ASCII bytes at the start of [p, end): eight bytes at a time.
std::size_t AsciiRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    while (end - q >= 8) {
        std::uint64_t word;
        std::memcpy(&word, q, 8);
        if (word & 0x8080808080808080ull) break;
        q += 8;
    }
    while (q < end && *q < 0x80) ++q;
    return static_cast<std::size_t>(q - p);
}

// Appends the round trip of the character `code` (its bytes at `bytes`) as the table says.
void AppendRoundTrip(RoundTripTable& table, unsigned code, const unsigned char* bytes,
                     std::string& out) {
    const std::uint16_t r = table.Result(code);
    if (r == kByConverter) {
        out += detail::AcpRoundTripReference(
            std::string_view(reinterpret_cast<const char*>(bytes), code > 0xFF ? 2 : 1));
        return;
    }
    if (r > 0xFF) out.push_back(static_cast<char>(r >> 8));
    out.push_back(static_cast<char>(r & 0xFF));
}

}  // namespace

AcpRoundTripper::AcpRoundTripper(std::string& out) : m_out(out) {}

void AcpRoundTripper::Append(std::string_view piece) {
    RoundTripTable& table = GbkRoundTrip();
    if (!table.Ok()) {  // no table: the converter takes the whole text at the end
        m_unconverted.append(piece);
        return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(piece.data());
    const unsigned char* const end = b + piece.size();
    if (m_pendingLead >= 0 && b < end) {  // a character begun at the end of the last piece
        const unsigned char pair[2] = {static_cast<unsigned char>(m_pendingLead), *b};
        m_pendingLead = -1;
        if (IsGbkTrail(*b)) {
            AppendRoundTrip(table, pair[0] << 8 | pair[1], pair, m_out);
            ++b;
        } else {
            AppendRoundTrip(table, pair[0], pair, m_out);
        }
    }
    // Characters that come back as they were are copied in runs, with the ASCII between them.
    const unsigned char* copied = b;  // the bytes before this are in m_out
    auto copy = [&](const unsigned char* to) {
        m_out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(to - copied));
        copied = to;
    };
    while (b < end) {
        b += AsciiRun(b, end);
        if (b == end) break;
        if (end - b == 1 && IsGbkLead(*b)) {  // its second byte may come with the next piece
            copy(b);
            m_pendingLead = *b;
            copied = ++b;
            break;
        }
        const std::size_t length = GbkCharLength(b, static_cast<std::size_t>(end - b));
        const unsigned code = length == 2 ? (b[0] << 8 | b[1]) : b[0];
        if (!table.Same(code)) {
            copy(b);
            AppendRoundTrip(table, code, b, m_out);
            copied = b + length;
        }
        b += length;
    }
    copy(b);
}

void AcpRoundTripper::Finish() {
    if (m_pendingLead >= 0) {
        const unsigned char lead = static_cast<unsigned char>(m_pendingLead);
        AppendRoundTrip(GbkRoundTrip(), lead, &lead, m_out);
        m_pendingLead = -1;
    }
    if (!m_unconverted.empty()) {
        m_out += detail::AcpRoundTripReference(m_unconverted);
        m_unconverted.clear();
    }
}

std::string AcpRoundTrip(std::string_view text) {
    text = UpToZero(text);
    std::string out;
    out.reserve(text.size());
    AcpRoundTripper roundTrip(out);
    roundTrip.Append(text);
    roundTrip.Finish();
    return out;
}

std::string Utf8PercentEscape(std::string_view text) {
    std::string utf8;
    if (!GbkToUtf8Into(UpToZero(text), utf8)) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min(utf8.size() * 3, kMaxEscapedLength));
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t left = utf8.size();
    while (left > 0) {
        // One whole character at a time, so a cut at the limit never splits one.
        std::size_t n = Utf8SequenceLength(p, left);
        if (n == 0) n = 1;  // cannot happen: the converter writes well-formed UTF-8
        std::size_t escaped = 0;
        for (std::size_t i = 0; i < n; ++i) escaped += IsKeptUnescaped(p[i]) ? 1 : 3;
        if (out.size() + escaped > kMaxEscapedLength) break;
        for (std::size_t i = 0; i < n; ++i) {
            if (IsKeptUnescaped(p[i])) {
                out.push_back(static_cast<char>(p[i]));
            } else {
                out.push_back('%');
                out.push_back(kHex[p[i] >> 4]);
                out.push_back(kHex[p[i] & 0x0F]);
            }
        }
        p += n;
        left -= n;
    }
    return out;
}

bool PercentDecode(std::string_view in, std::string& out) {
    if (in.empty()) {
        out.clear();
        return false;
    }
    in = UpToZero(in);
    std::string decoded;  // `in` may view `out`
    decoded.reserve(in.size());
    const auto* b = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        int high = (b[i] == '%' && i + 1 < n) ? HexValue(b[i + 1]) : -1;
        if (high < 0) {
            decoded.push_back(static_cast<char>(b[i]));
            ++i;
            continue;
        }
        int low = i + 2 < n ? HexValue(b[i + 2]) : -1;
        decoded.push_back(static_cast<char>(low < 0 ? high : high * 16 + low));
        i += 3;
    }
    out = std::move(decoded);
    return true;
}

bool DecodeQueryText(std::string_view in, std::string& out) {
    std::string decoded;
    PercentDecode(in, decoded);
    decoded.resize(UpToZero(decoded).size());
    std::size_t len = decoded.size();
    std::size_t high = 0;
    for (unsigned char c : decoded) high += c >= 0x80;
    std::size_t units = Utf16UnitsWithTerminator(decoded);
    if (units > 0 && high % 3 == 0 && units == len - high * 2 / 3 + 1) {
        std::string gbk;
        if (Utf8ToGbkInto(decoded, gbk)) {
            out = std::move(gbk);
            return true;
        }
    }
    out = std::move(decoded);
    return true;
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    return GbkToUtf8Into(UpToZero(gbk), out) ? out : std::string();
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    return Utf8ToGbkInto(UpToZero(utf8), out) ? out : std::string();
}

bool IsWellFormedUtf8(std::string_view bytes) { return Utf16UnitsWithTerminator(bytes) > 0; }

namespace detail {

std::string AcpRoundTripReference(std::string_view text) {
    text = UpToZero(text);
    std::string utf8;
    std::string out;
    if (!Convert(GbkToUtf8Converter(), Encoding::Gbk, text, utf8)) return {};
    if (!Convert(Utf8ToGbkConverter(), Encoding::Utf8, utf8, out)) return {};
    return out;
}

}  // namespace detail
}  // namespace kelvo
