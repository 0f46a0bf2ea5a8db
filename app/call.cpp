// `kvnative list` and `kvnative call`: the symbol table, and one call by
// name as the application makes it, with each argument's variable shown
// after the call.
#include <vector>

#include "app/cli.h"
#include "app/io.h"
#include "app/values.h"

namespace cli {

int list_verb(words args) {
    if (!split_options("list", args, {}).operands.empty()) throw usage_error("list takes no arguments");
    output_file out("-");
    for (const auto& name : host::callable_names()) out.write(name + '\n');
    out.commit();
    return 0;
}

// The words after NAME are its arguments, whatever they begin with.
int call_verb(words all) {
    const std::vector<std::string_view> args = split_options("call", all, {}, true).operands;
    if (args.empty()) throw usage_error("call needs a function name");
    const symbol* function = host::find_callable(args[0]);
    if (!function) throw job_error("unknown function " + std::string(args[0]));

    std::vector<argument_word> parsed;
    for (std::size_t i = 1; i < args.size(); ++i) parsed.push_back(parse_argument(args[i]));
    for (const auto& a : parsed)
        if (a.same_as && (a.same_as > static_cast<int>(parsed.size()) || parsed[a.same_as - 1].same_as))
            throw usage_error("=" + std::to_string(a.same_as) + " names no argument with a value of its own");

    // Each argument with a value of its own is a variable; =K names one again.
    std::vector<value_cell> variables(parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (!parsed[i].same_as) variables[i] = parsed[i].value;
    std::vector<host::argument> call_args;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        value_cell& v = variables[parsed[i].same_as ? parsed[i].same_as - 1 : i];
        call_args.push_back(parsed[i].by_reference ? host::by_reference(v) : host::by_value(v));
    }

    output_file out("-");
    const value_cell result = host::call(*function, call_args);
    call_args.clear();
    out.write(format_value(result) + '\n');
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (!parsed[i].same_as) out.write(std::to_string(i + 1) + ' ' + format_value(variables[i]) + '\n');
    out.commit();
    return 0;
}

}  // namespace cli
