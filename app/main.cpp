// kvnative: the command-line front end that plays the application. It
// registers the native functions, sets the runtime options given before the
// verb, and runs the verb.
#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/cleanup.h"
#include "app/cli.h"
#include "app/io.h"
#include "compress/compress.h"
#include "host/runtime.h"
#include "objects/objects.h"
#include "text/text.h"

namespace {

// Turns the command line into one verb call and its outcome into an exit status. Descriptors are
// guarded, clean-up installed and the native functions registered before any verb can run. The
// leading options are then applied in the order given, the verb is looked up in a table, and the
// words after its name go to it unsplit. Failures travel up as exceptions, which become exit code
// 2 for a usage error and 1 for other standard exceptions.
constexpr const char* usage =
    "usage: kvnative [--xsafe] [--memory-limit BYTES] VERB [ARG...]\n"
    "       kvnative --help | --version\n"
    "verbs:\n"
    "  list                          every callable name, one a line\n"
    "  call NAME [ARG...]            call NAME by name and print its result and arguments\n"
    "  convert --table N [FILE]      convert a text a line at a time through KV_PREVOD\n"
    "  score [FILE]                  the code-page score of a text (KV_FKOD)\n"
    "  pack [--dict N] [--ascii] IN OUT   compress through PK_IMPLODE\n"
    "  unpack IN OUT                 expand through PK_EXPLODE\n"
    "options:\n"
    "  --xsafe                       the runtime copies strings passed by value for each call\n"
    "  --memory-limit BYTES          the runtime's memory for native functions' blocks\n"
    "  -h, --help                    this text\n"
    "  --version                     the program's name and version\n"
    "`kvnative VERB --help` tells more of each verb; \"--\" ends the options.\n";

// Options come back under their main name, so `-h` reaches run as `--help` and needs no test of
// its own.
constexpr cli::option_spec program_options[] = {
    {"--help", false, "-h"}, {"--version"}, {"--xsafe"}, {"--memory-limit", true}};

struct verb {
    std::string_view name;
    int (*run)(cli::words);
    const char* usage;
};
constexpr verb verbs[] = {
    {"list", cli::list_verb,
     "usage: kvnative list\nPrints every callable name in the symbol table, one a line, sorted.\n"},
    {"call", cli::call_verb,
     "usage: kvnative call NAME [ARG...]\n"
     "Calls NAME by name and prints its result, then each argument's variable after the call.\n"
     "ARG: 65 (integer), 3.9 (double), c:TEXT, x:HEX (character), m:TEXT, mx:HEX (memo),\n"
     "     d:YYYYMMDD (date), .T., .F., NIL, a:N (array of N NILs), b: (code block),\n"
     "     =K (argument K's variable again, by value); a leading @ passes by reference.\n"},
    {"convert", cli::convert_verb,
     "usage: kvnative convert --table N [FILE]\n"
     "Converts FILE (or standard input) to standard output a line at a time through KV_PREVOD.\n"
     "N: 1 Kamenický to ASCII, 2 Latin 2 to ASCII, 3 Kamenický to Latin 2, 4 Latin 2 to Kamenický.\n"},
    {"score", cli::score_verb,
     "usage: kvnative score [FILE]\n"
     "Prints KV_FKOD's code-page score of FILE (or standard input) and how it reads.\n"},
    {"pack", cli::pack_verb,
     "usage: kvnative pack [--dict 1024|2048|4096] [--ascii] IN OUT\n"
     "Compresses IN into OUT through PK_IMPLODE (default: dictionary 4096, binary mode).\n"
     "\"-\" stands for standard input or output.\n"},
    {"unpack", cli::unpack_verb,
     "usage: kvnative unpack IN OUT\n"
     "Expands the compressed stream IN into OUT through PK_EXPLODE.\n"
     "\"-\" stands for standard input or output.\n"},
};

// Going through output_file makes a failed write or flush a job_error, so help text that could not
// be written ends in exit code 1.
int print(std::string_view text) {
    cli::output_file out("-");
    out.write(text);
    out.commit();
    return 0;
}

int run(const std::vector<std::string_view>& args) {
    // Splitting stops at the verb, which leaves the verb's options to it: `--xsafe pack --ascii a
    // b` gives one option here and the operands pack, --ascii, a, b.
    const auto split = cli::split_options("", args, program_options, true);
    for (const auto& o : split.options) {
        // Returns before later options are applied: `--help --memory-limit 0` prints the help,
        // while `--memory-limit 0 --help` is a usage error. An unknown option has already thrown
        // in the split, wherever it stands.
        if (o.name == "--help") return print(usage);
        if (o.name == "--version") return print("kvnative " KV_VERSION "\n");
        if (o.name == "--xsafe") {
            host::set_xsafe(true);
        } else if (o.name == "--memory-limit") {
            std::size_t bytes = 0;
            // With an unsigned target, "-1", "64k" and a number too large for size_t all fail to
            // parse; only 0 needs its own test.
            if (!cli::parse_whole(o.value, bytes) || bytes == 0)
                throw cli::usage_error("--memory-limit takes a number of bytes above 0");
            host::set_memory_limit(bytes);
        }
    }
    const auto& words = split.operands;
    if (words.empty()) throw cli::usage_error("no verb given (try --help)");
    const auto* v = std::find_if(std::begin(verbs), std::end(verbs), [&](const verb& x) { return x.name == words[0]; });
    if (v == std::end(verbs)) throw cli::usage_error("unknown verb '" + std::string(words[0]) + "' (try --help)");
    // A view into split.operands, which must outlive the verb's run.
    const cli::words rest = cli::words(words).subspan(1);
    // Without a "--" this is the end of rest, so `call NAME --help` prints the usage; `call --
    // NAME --help` passes the word on as an argument.
    const auto options_end = std::find(rest.begin(), rest.end(), std::string_view("--"));
    if (std::find_if(rest.begin(), options_end, [](std::string_view w) { return w == "--help" || w == "-h"; }) !=
        options_end)
        return print(v->usage);
    return v->run(rest);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything opens a file, which could otherwise land on descriptor 0, 1 or 2.
    if (!cli::guard_standard_streams()) {
        std::cerr << "kvnative: cannot open /dev/null for a closed standard stream\n";
        return 1;
    }
    cli::cleanup::install();
    register_text();
    register_compress();
    register_objects();
    try {
        return run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const cli::usage_error& e) {
        // Must stay ahead of the std::exception handler, which would also catch a usage_error and
        // return 1.
        std::cerr << "kvnative: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kvnative: " << e.what() << '\n';
        return 1;
    }
}
