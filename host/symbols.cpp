// The symbol table: callable names, upper case with 10 significant
// characters, and calls by name.
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "host/detail.h"

namespace {

// Maps folded callable names to symbols and runs callables by name. A call folds the name, finds
// the symbol and hands it to detail::invoke with NIL as self. Entries are not erased here and map
// nodes stay put when the table grows, so a symbol pointer given out remains valid.
constexpr std::size_t significant = 10;

// The name as the table keeps it: upper case, cut to 10 characters.
std::string key_of(std::string_view name) {
    std::string key(name.substr(0, significant));
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return key;
}

struct entry {
    std::unique_ptr<std::string> name;  // stable storage for symbol::name
    symbol sym;
};

void add(std::unordered_map<std::string, entry>& t, std::string_view name, native_fn fn) {
    std::string key = key_of(name);
    auto& e = t[key];
    // Registering a name again rewrites its entry in place, so symbol pointers already held, such
    // as those in message bindings, run the new function. The old string dies here, which is why
    // sym.name must be set again right after.
    e.name = std::make_unique<std::string>(key);
    e.sym = {*e.name, fn};
}

// Built on first use, so a registration made during static initialisation elsewhere still finds a
// ready table.
std::unordered_map<std::string, entry>& table() {
    static std::unordered_map<std::string, entry> t = [] {
        std::unordered_map<std::string, entry> init;
        add(init, "__CLASSADD", host::detail::classadd);
        return init;
    }();
    return t;
}

}  // namespace

namespace host {

void register_callable(std::string_view name, native_fn fn) { add(table(), name, fn); }

const symbol* find_callable(std::string_view name) {
    const auto& t = table();
    const auto it = t.find(key_of(name));
    return it == t.end() ? nullptr : &it->second.sym;
}

std::vector<std::string> callable_names() {
    std::vector<std::string> names;
    // The map has no useful order of its own, hence the sort below.
    for (const auto& [key, e] : table()) names.push_back(key);
    std::sort(names.begin(), names.end());
    return names;
}

value_cell call(const symbol& function, std::span<const argument> args) {
    return detail::invoke(function, value_cell{}, args);
}

value_cell call(std::string_view name, std::span<const argument> args) {
    const symbol* s = find_callable(name);
    if (!s) throw error("unknown function " + key_of(name));
    return call(*s, args);
}

value_cell call(std::string_view name, std::initializer_list<argument> args) {
    return call(name, std::span<const argument>(args.begin(), args.size()));
}

}  // namespace host
