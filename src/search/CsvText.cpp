// SPDX-License-Identifier: GPL-3.0-or-later
// CSV fields and records.
#include "search/CsvText.h"

namespace kelvo {

namespace {

// A plain decimal number: an optional sign, digits and at most one ".".
bool IsPlainNumber(std::string_view text) {
    // One leading sign is dropped; at least one digit is required, so "-", "+" or "." alone are
    // not numbers, and "1.2.3" fails on its second dot.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    bool digit = false, dot = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool StartsAFormula(std::string_view text) {
    if (text.empty()) return false;
    const char c = text.front();
    // Example: "-12.5" stays as it is, while "-A1" or "=1+1" gets a leading apostrophe so a
    // spreadsheet shows it as text.
    return (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') &&
           !IsPlainNumber(text);
}

// `utf8` behind the formula guard, with every control character other than tab, CR and LF shown
// as kControlPlaceholder.
std::string GuardedText(std::string_view utf8) {
    std::string text = StartsAFormula(utf8) ? "'" : "";
    text += WithoutControls(utf8, "\t\r\n");
    return text;
}

}  // namespace

std::string WithoutControls(std::string_view utf8, std::string_view keep) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // C0 controls and DEL are replaced unless listed in `keep`; GuardedText passes tab, CR and
        // LF.
        if ((c < 0x20 || c == 0x7F) && keep.find(static_cast<char>(c)) == std::string_view::npos) {
            text += kControlPlaceholder;
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            text += kControlPlaceholder;  // U+0080 to U+009F, two bytes in UTF-8
            ++i;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

std::string CsvField(std::string_view utf8) {
    const std::string text = GuardedText(utf8);
    // The guard is applied first, so a prefixed apostrophe lands inside the quotes; embedded
    // quotes are doubled, e.g. a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string TabField(std::string_view utf8) {
    const std::string text = GuardedText(utf8);
    std::string field;
    field.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CRLF: one space
        // Tabs and lone CR or LF become spaces so the value cannot split a tab-separated row or
        // column.
        field += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    }
    return field;
}

std::string CsvRecord(const std::vector<std::string>& utf8Fields) {
    std::string record;
    for (std::size_t i = 0; i < utf8Fields.size(); ++i) {
        if (i) record += ',';
        record += CsvField(utf8Fields[i]);
    }
    // Each record ends in CRLF; an empty field list yields just the line end.
    record += "\r\n";
    return record;
}

}  // namespace kelvo
