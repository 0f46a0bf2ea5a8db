// The command line's words split into options, their values and operands,
// the same way for the program's own options and for every verb's.
#include <algorithm>

#include "app/cli.h"

namespace cli {

// Walks the words once, with i marking the first one not yet consumed. Options are stored under
// their main name, so callers never compare aliases, and the stored views point into the caller's
// words.
split_words split_options(std::string_view who, words args, std::span<const option_spec> known, bool options_first) {
    const std::string prefix = who.empty() ? "" : std::string(who) + ": ";
    split_words split;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string_view w = args[i];
        if (w == "--") {
            ++i;
            break;
        }
        // An empty word counts as an operand here, just as "-" does.
        if (w.size() < 2 || w[0] != '-') {
            if (options_first) break;
            split.operands.push_back(w);
            continue;
        }
        const auto o = std::find_if(known.begin(), known.end(), [&](const option_spec& k) {
            return k.name == w || (!k.alias.empty() && k.alias == w);
        });
        if (o == known.end()) throw usage_error(prefix + "unknown option '" + std::string(w) + "'");
        if (!o->takes_value) {
            split.options.push_back({o->name, {}});
        } else if (i + 1 < args.size()) {
            // The next word is taken unexamined: `--dict --ascii` gives --dict the value
            // "--ascii".
            split.options.push_back({o->name, args[++i]});
        } else {
            throw usage_error(prefix + std::string(o->name) + " needs a value");
        }
    }
    // After "--", i is already past it; after an options_first stop, it is still at that operand.
    split.operands.insert(split.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return split;
}

}  // namespace cli
