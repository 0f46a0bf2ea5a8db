// The front end's verbs and what they share: a usage error, the verbs' entry
// points, and the runtime options set before any verb runs.
#pragma once

#include <charconv>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A mistake in the command line: one line on standard error, exit code 2.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A failure of the job itself: one line on standard error, exit code 1.
struct job_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using words = std::span<const std::string_view>;

// An option that the program or a verb knows: its name, another name for
// it, and whether it takes the next word as its value.
struct option_spec {
    std::string_view name;
    bool takes_value = false;
    std::string_view alias = {};
};
struct given_option {
    std::string_view name, value;  // the name as option_spec gives it
};
struct split_words {
    std::vector<given_option> options;
    std::vector<std::string_view> operands;
};

// Splits words into options and operands: a word from "-" on is an option,
// "-" alone is an operand, and "--" ends the options. With options_first,
// the first operand ends them too, and it and the words after it are
// operands as given. An unknown option or one without its value is a
// usage_error, which begins with who unless who is empty.
split_words split_options(std::string_view who, words args, std::span<const option_spec> known,
                          bool options_first = false);

// Whole-word number parsing: false unless every character is used.
template <typename T>
bool parse_whole(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc{} && r.ptr == end;
}

// Each verb takes the words after its name; `VERB --help` (or -h) before any
// "--" never reaches it, the front end prints the verb's usage instead.

int list_verb(words args);
int call_verb(words args);
int convert_verb(words args);
int score_verb(words args);
int pack_verb(words args);
int unpack_verb(words args);

}  // namespace cli
