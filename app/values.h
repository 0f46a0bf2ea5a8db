// The argument syntax of `kvnative call`: words that make runtime values, and
// values printed back in the same syntax behind their type letter.
#pragma once

#include <string>
#include <string_view>

#include "host/runtime.h"

namespace cli {

// One argument word: its value, or the number of the argument whose
// variable it names again (=K), and whether it goes by reference (@).
struct argument_word {
    value_cell value;
    int same_as = 0;  // K of =K, else 0
    bool by_reference = false;
};

// Throws usage_error for a word that is none of the forms.
argument_word parse_argument(std::string_view word);

// A value as its type letter, a space and the argument syntax: `C x:ac41`.
std::string format_value(const value_cell& v);

}  // namespace cli
