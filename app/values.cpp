// Argument words to runtime values and back: `65`, `3.9`, `c:TEXT`,
// `x:HEX`, `m:TEXT`, `mx:HEX`, `d:YYYYMMDD`, `.T.`, `.F.`, `NIL`, `a:N`,
// `b:`, `=K` and a leading `@`.
#include "app/values.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "app/cli.h"

namespace cli {
namespace {

// Turns command-line words into runtime value cells and prints cells back in the same notation.
// parse_argument takes off a leading `@`, settles `=K` itself and hands what is left to
// parse_value, which chooses by exact word or prefix and tries a number last. Each refusal here
// goes through one throwing function that quotes the word, by then without its `@`. Dates pass
// through a pair of inverse calendar conversions, which also serve to detect impossible days.
// format_value goes the other way and puts the type letter in front.
[[noreturn]] void bad(std::string_view word, std::string_view why) {
    throw usage_error("bad argument '" + std::string(word) + "': " + std::string(why));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the whole word only for the error text; the digits come in `hex`. Each pair makes one
// byte, high digit first: `c3` gives 12 * 16 + 3 = 195. No digits give an empty string.
std::string from_hex(std::string_view word, std::string_view hex) {
    if (hex.size() % 2) bad(word, "odd number of hex digits");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) bad(word, "not a hex digit");
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

// Dates are day numbers counted as the runtime counts them (the Julian day
// number); civil dates convert through days since 1970-01-01.
constexpr std::int32_t julian_1970 = 2440588;

// Counts years from March, so a leap day falls at the end of its year and January and February
// belong to the year before. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe
// 135080; 4 * 146097 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; yoe then
    // stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0 and February month 11. The -3 works through unsigned wraparound, and
    // (153 * month + 2) / 5 gives the days before that month: 0, 31, 61 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil: finds the 400-year era, the year within it, then the March-based
// month and day. January and February get their year back at the end through `m <= 2`.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

value_cell parse_date(std::string_view word, std::string_view digits) {
    if (digits.empty()) return host::date(0);  // the blank date
    unsigned ymd = 0;
    if (digits.size() != 8 || !parse_whole(digits, ymd)) bad(word, "a date is d:YYYYMMDD");
    const unsigned y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
    std::int64_t yy;
    unsigned mm, dd;
    // The round trip exposes days the month doesn't have: 20230230 comes back as 2 March 2023, so
    // month and day differ and the word is refused.
    civil_from_days(days_from_civil(y, m, d), yy, mm, dd);
    if (m < 1 || m > 12 || yy != y || mm != m || dd != d) bad(word, "no such date");
    return host::date(static_cast<std::int32_t>(days_from_civil(y, m, d) + julian_1970));
}

value_cell parse_number(std::string_view word) {
    std::int64_t whole = 0;
    if (parse_whole(word, whole)) {
        // Whole numbers that fit 32 bits become integers; larger ones become doubles, so
        // 3000000000 is stored as a double.
        if (whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max())
            return host::integer(static_cast<std::int32_t>(whole));
        return host::number(static_cast<double>(whole));
    }
    double d = 0;
    // The point is required, so a form such as `1e5` is refused while `1.0e5` may be read as a
    // double.
    if (word.find('.') != std::string_view::npos && parse_whole(word, d)) return host::number(d);
    bad(word, "not a value (see kvnative call --help)");
}

// Text after `c:` and `m:` is taken as it stands, so `c:NIL` is a string and not nil. `b:` must
// match in full; with anything behind it the word falls through to parse_number.
value_cell parse_value(std::string_view word) {
    auto rest = [&](std::string_view prefix) { return word.substr(prefix.size()); };
    auto starts = [&](std::string_view prefix) { return word.substr(0, prefix.size()) == prefix; };
    if (word == "NIL") return host::nil();
    if (word == ".T." || word == ".t.") return host::logical(true);
    if (word == ".F." || word == ".f.") return host::logical(false);
    if (starts("c:")) return host::string(rest("c:"));
    if (starts("x:")) return host::string(from_hex(word, rest("x:")));
    if (starts("m:")) return host::memo(rest("m:"));
    if (starts("mx:")) return host::memo(from_hex(word, rest("mx:")));
    if (starts("d:")) return parse_date(word, rest("d:"));
    if (word == "b:") return host::block();
    if (starts("a:")) {
        unsigned n = 0;
        // The limit keeps the cast to 16 bits below from losing anything.
        if (!parse_whole(rest("a:"), n) || n > 0xFFFF) bad(word, "an array is a:N with N from 0 to 65535");
        return host::array(static_cast<std::uint16_t>(n));
    }
    return parse_number(word);
}

std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    // The bytes are read as unsigned so that those from 0x80 up give indexes 0 to 15; 0xac splits
    // into 10 and 12, `ac`.
    for (unsigned char b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

// The shortest text that reads back exactly, always with a decimal point.
std::string format_double(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".ni") != std::string::npos) return s;  // has a point, or inf / nan
    const std::size_t e = s.find('e');
    // The point goes before an exponent if there is one: `65` becomes `65.0` and `1e+30` becomes
    // `1.0e+30`. Without it parse_number would read `65` back as an integer.
    s.insert(e == std::string::npos ? s.size() : e, ".0");
    return s;
}

std::string format_date(std::int32_t day) {
    // Day 0 is the blank date and prints as the bare prefix, which parse_date turns back into 0.
    if (day == 0) return "d:";
    std::int64_t y;
    unsigned m, d;
    // Widened before the subtraction, which could overflow 32 bits for a very negative day.
    civil_from_days(static_cast<std::int64_t>(day) - julian_1970, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "d:%04lld%02u%02u", static_cast<long long>(y), m, d);
    return buf;
}

}  // namespace

argument_word parse_argument(std::string_view word) {
    argument_word a;
    // The `@` comes off first, so `@=2` sets both by_reference and same_as.
    if (!word.empty() && word[0] == '@') {
        a.by_reference = true;
        word.remove_prefix(1);
    }
    if (!word.empty() && word[0] == '=') {
        // Only the lower bound is checked here; whether argument K exists is not known at this
        // point.
        if (!parse_whole(word.substr(1), a.same_as) || a.same_as < 1) bad(word, "=K names argument K, from 1");
        return a;
    }
    a.value = parse_value(word);
    return a;
}

std::string format_value(const value_cell& v) {
    switch (v.type) {
        case type_nil: return "U NIL";
        case type_integer: return "N " + std::to_string(v.value.integer);
        case type_double: return "N " + format_double(v.value.number);
        case type_date: return "D " + format_date(v.value.date);
        case type_logical: return v.value.logical ? "L .T." : "L .F.";
        // Strings print as hex whatever they hold, so `c:A` comes back as `C x:41`.
        case type_character: return "C x:" + to_hex(host::string_bytes(v));
        case type_memo: return "M mx:" + to_hex(host::string_bytes(v));
        case type_block: return "B b:";
        case type_array:
            // Arrays and objects share one cell type, and having a class tells them apart. Only
            // the element count is printed, not the elements.
            return std::string(host::class_of(v) ? "O" : "A") + " a:" + std::to_string(host::element_count(v));
        default: return "U NIL";
    }
}

}  // namespace cli
