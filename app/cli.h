// The front end's verbs and what they share: a usage error, the verbs' entry
// points, and the runtime options set before any verb runs.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Each verb takes the words after its name; `VERB --help` never reaches it,
// the front end prints the verb's usage instead.

int list_verb(words args);
int call_verb(words args);
int convert_verb(words args);
int score_verb(words args);
int pack_verb(words args);
int unpack_verb(words args);

}  // namespace cli
