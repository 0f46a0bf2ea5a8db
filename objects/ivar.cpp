// ivar_fetch and ivar_assign: the element copy of a getter and the element
// store of a setter, over the current call frame.
#include "objects/ivar.h"

#include "host/extend.h"

namespace {

constexpr std::uint16_t any_type = 0xFFFF;  // accepts every element, NIL too

value_cell* self_cell() { return frame_base() + 1; }

// Parameter 1's own cell, or the variable it designates when it was passed
// by reference: a reference must never be stored into an object, where it
// would outlive the variable.
value_cell* first_parameter() {
    value_cell* c = frame_base() + 2;
    return c->is_reference() ? c->value.ref : c;
}

}  // namespace

void ivar_fetch(std::uint16_t n) { array_fetch(self_cell(), n, any_type, return_cell()); }

void ivar_assign(std::uint16_t n) {
    // Without an argument frame cell 2 is not part of this frame: assign NIL.
    value_cell none;
    value_cell* value = param_count() > 0 ? first_parameter() : &none;
    value_cell* self = self_cell();
    if (self->is_array()) array_store(self, n, value);
    // Taken after the store, which turns a stored memo into character.
    *return_cell() = *value;
}
