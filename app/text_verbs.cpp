// `kvnative convert` and `kvnative score`: a text file through KV_PREVOD a
// line at a time, and a text's code-page score from KV_FKOD.
#include <charconv>
#include <iostream>
#include <vector>

#include "app/cli.h"
#include "app/io.h"
#include "host/runtime.h"

namespace cli {
namespace {

constexpr std::size_t longest_string = 65534;  // the runtime's strings are shorter than 65535 bytes

bool has_high_bytes(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// Splits text into lines without their LF; whether the last one had one.
std::vector<std::string_view> split_lines(std::string_view text, bool& last_ended) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) break;
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    last_ended = start == text.size();
    if (!last_ended) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

int convert_verb(words args) {
    int table = 0;
    std::string_view path = "-";
    bool have_path = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--table" && i + 1 < args.size()) {
            const std::string_view n = args[++i];
            const auto r = std::from_chars(n.data(), n.data() + n.size(), table);
            if (r.ec != std::errc{} || r.ptr != n.data() + n.size() || table < 1 || table > 4)
                throw usage_error("--table takes 1, 2, 3 or 4");
        } else if (!have_path && (args[i] == "-" || args[i].substr(0, 1) != "-")) {
            path = args[i];
            have_path = true;
        } else {
            throw usage_error("convert: unexpected '" + std::string(args[i]) + "'");
        }
    }
    if (!table) throw usage_error("convert needs --table N");

    const std::string text = read_all(path);
    bool last_ended = true;
    const auto lines = split_lines(text, last_ended);
    // Every line is checked before anything is written, so that an error
    // leaves no partial output behind.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\0') != std::string_view::npos)
            throw job_error("line " + std::to_string(i + 1) + " holds a NUL byte, which would cut it short");
        if (lines[i].size() > longest_string)
            throw job_error("line " + std::to_string(i + 1) + " is longer than " + std::to_string(longest_string) +
                            " bytes");
    }
    const symbol* prevod = host::find_callable("KV_PREVOD");
    if (!prevod) throw job_error("KV_PREVOD is not in the symbol table");
    const value_cell number = host::integer(table);
    std::string out;
    std::size_t unchanged = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const host::argument call_args[] = {host::by_value(host::string(lines[i])), host::by_value(number)};
        const value_cell result = host::call(*prevod, call_args);
        const std::string_view converted = host::string_bytes(result);
        if (converted == lines[i] && has_high_bytes(lines[i])) ++unchanged;
        out += converted;
        if (i + 1 < lines.size() || last_ended) out += '\n';
    }
    std::cout << out << std::flush;
    std::cerr << "kvnative: " << unchanged << " line(s) with bytes from 0x80 up came back unchanged\n";
    return std::cout ? 0 : 1;
}

int score_verb(words args) {
    if (args.size() > 1) throw usage_error("score takes at most one file");
    std::string text = read_all(args.empty() ? std::string_view("-") : args[0]);
    if (text.size() > longest_string) {
        std::cerr << "kvnative: the text is " << text.size() << " bytes, longer than a runtime string; scoring its first "
                  << longest_string << " bytes\n";
        text.resize(longest_string);
    }
    const host::argument call_args[] = {host::by_value(host::string(text))};
    const value_cell result = host::call("KV_FKOD", call_args);
    const std::int32_t score = result.type == type_integer ? result.value.integer : 0;
    std::cout << score << '\n';
    if (text.size() < 10000)
        std::cout << score / 10000 << " byte(s) are letters only when read as Latin 2, " << score % 10000
                  << " only when read as Kamenický\n";
    else
        std::cout << "the text has 10000 bytes or more: the split between Latin 2 and Kamenický letters is no "
                     "longer certain\n";
    return 0;
}

}  // namespace cli
