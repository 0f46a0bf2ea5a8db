// The class registry, objects and message send; the registry is also the
// callable __CLASSADD(class handle, message, callable name).
#include <string>
#include <unordered_map>
#include <vector>

#include "host/detail.h"

namespace {

// Keeps classes in a list whose positions give their handles, and sends messages to objects, which
// are arrays stamped with such a handle. Binding looks the callable up at once and stores its
// symbol, so the callable must be registered first. A send goes from the object's handle to its
// class record, then by message key to the symbol, which runs with the object as self.
struct class_record {
    std::string name;
    std::uint16_t instance_variables;
    std::unordered_map<std::string, const symbol*> messages;
};

std::vector<class_record>& classes() {  // handle h is classes()[h - 1]
    static std::vector<class_record> c;
    return c;
}

// Binding and sending both fold names here, so case and anything after the tenth character make no
// difference: recalculate and RECALCULATION both give RECALCULAT.
std::string message_key(std::string_view message) {
    std::string key(message.substr(0, 10));
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return key;
}

// Handle 0, which class_of gives for a value that is not an array, has no record. The pointer must
// not be kept across define_class, whose push_back may move the records.
class_record* record_of(host::class_handle h) {
    auto& c = classes();
    return h >= 1 && h <= c.size() ? &c[h - 1] : nullptr;
}

}  // namespace

namespace host::detail {

// __CLASSADD(class handle, message, callable name): binds the message, .T.
// when the class and the callable exist.
void classadd() {
    // param_int is signed; the cast restores handles above 32767, so 40000 arrives as -25536 and
    // becomes 40000 again.
    const auto h = static_cast<host::class_handle>(param_int(1));
    const char* message = param_string(2);
    const char* callable = param_string(3);
    bool bound = false;
    if (message && callable)
        bound = host::bind_message(h, {message, param_string_length(2)}, {callable, param_string_length(3)});
    return_logical(bound);
}

}  // namespace host::detail

namespace host {

class_handle define_class(std::string_view name, std::uint16_t instance_variables) {
    auto& c = classes();
    // The new size becomes the handle, so it has to fit 16 bits; the last handle is 65535.
    if (c.size() >= 0xFFFF) throw error("too many classes");
    c.push_back({std::string(name), instance_variables, {}});
    return static_cast<class_handle>(c.size());
}

bool bind_message(class_handle cls, std::string_view message, std::string_view callable) {
    class_record* r = record_of(cls);
    const symbol* s = find_callable(callable);
    if (!r || !s) return false;
    r->messages[message_key(message)] = s;
    return true;
}

value_cell make_object(class_handle cls) {
    const class_record* r = record_of(cls);
    if (!r) throw error("unknown class " + std::to_string(cls));
    value_cell obj = array(r->instance_variables);
    static_cast<detail::array_storage*>(obj.value.store)->class_handle = cls;
    return obj;
}

value_cell send(const value_cell& object, std::string_view message, std::span<const argument> args) {
    const class_record* r = record_of(class_of(object));
    if (!r) throw error("message " + message_key(message) + " sent to a value that is not an object");
    const auto it = r->messages.find(message_key(message));
    if (it == r->messages.end()) throw error("class " + r->name + " has no message " + message_key(message));
    // invoke gets the symbol, not the record, so the callable may define classes while it runs.
    return detail::invoke(*it->second, object, args);
}

value_cell send(const value_cell& object, std::string_view message, std::initializer_list<argument> args) {
    return send(object, message, std::span<const argument>(args.begin(), args.size()));
}

}  // namespace host
