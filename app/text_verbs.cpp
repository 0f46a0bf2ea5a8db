// `kvnative convert` and `kvnative score`: a text file through KV_PREVOD a
// line at a time, and a text's code-page score from KV_FKOD.
#include <algorithm>
#include <iostream>

#include "app/cli.h"
#include "app/io.h"
#include "host/runtime.h"
#include "text/text.h"

namespace cli {
namespace {

constexpr std::size_t longest_string = string_limit - 1;  // the runtime's longest string

bool has_high_bytes(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// How score's reading reads: the score is 10000 for each byte that only a
// Latin 2 reading makes a letter plus 1 for each that only a Kamenický
// reading does, so the split is in doubt when 10000 of the second kind could
// stand for one of the first among the bytes examined.
std::string reading(std::int32_t score, std::size_t examined) {
    const std::size_t latin2 = static_cast<std::size_t>(score) / 10000, kamenicky = static_cast<std::size_t>(score) % 10000;
    const std::string split = std::to_string(latin2) + " byte(s) are letters only when read as Latin 2, " +
                              std::to_string(kamenicky) + " only when read as Kamenický";
    const std::string count = std::to_string(examined) + " byte(s) examined; ";
    if (latin2 == 0 || latin2 - 1 + kamenicky + 10000 > examined) return count + split + "\n";
    return count + "the score leaves the split in doubt: " + split +
           ", or for each 10000 more of the second kind one fewer of the first\n";
}

}  // namespace

int convert_verb(words args) {
    constexpr option_spec known[] = {{"--table", true}};
    const split_words split = split_options("convert", args, known);
    int table = 0;
    for (const auto& o : split.options)
        if (!parse_whole(o.value, table) || table < 1 || table > 4) throw usage_error("--table takes 1, 2, 3 or 4");
    if (!table) throw usage_error("convert needs --table N");
    if (split.operands.size() > 1) throw usage_error("convert takes at most one file");
    const symbol* prevod = host::find_callable("KV_PREVOD");
    if (!prevod) throw job_error("KV_PREVOD is not in the symbol table");

    input_file in(split.operands.empty() ? std::string_view("-") : split.operands[0]);
    output_file out("-");
    const value_cell number = host::integer(table);
    std::string line;
    bool ended = false;
    std::size_t count = 0, unchanged = 0;
    while (in.read_line(line, longest_string, ended)) {
        ++count;
        // The lines before are written; this one and the rest are not.
        const std::string fault = line.size() > longest_string ? "is longer than " + std::to_string(longest_string) + " bytes"
                                  : line.find('\0') != std::string::npos ? "holds a NUL byte, which would cut it short"
                                                                         : "";
        if (!fault.empty()) {
            out.commit();
            throw job_error(in.name() + ": line " + std::to_string(count) + " " + fault);
        }
        const host::argument call_args[] = {host::by_value(host::string(line)), host::by_value(number)};
        const value_cell result = host::call(*prevod, call_args);
        const std::string_view converted = host::string_bytes(result);
        if (converted == line && has_high_bytes(line)) ++unchanged;
        out.write(converted);
        if (ended) out.write("\n");
    }
    out.commit();
    if (unchanged)
        std::cerr << "kvnative: warning: " << in.name() << ": " << unchanged
                  << " line(s) with bytes from 0x80 up came back unchanged\n";
    return 0;
}

// Only the bytes handed to KV_FKOD are read: a string's worth at most.
int score_verb(words args) {
    const split_words split = split_options("score", args, {});
    if (split.operands.size() > 1) throw usage_error("score takes at most one file");
    input_file in(split.operands.empty() ? std::string_view("-") : split.operands[0], longest_string);
    output_file out("-");
    const std::string text = in.read(longest_string);
    const host::argument call_args[] = {host::by_value(host::string(text))};
    const value_cell result = host::call("KV_FKOD", call_args);
    const std::int32_t score = result.type == type_integer ? result.value.integer : 0;
    out.write(std::to_string(score) + '\n' + reading(score, text::fkod_examined(text)));
    out.commit();
    return 0;
}

}  // namespace cli
