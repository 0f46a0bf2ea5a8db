// The buffer exchange between the compression library and the application:
// the read and write routines, which enter R_DATA and W_DATA, and PK_SETBUF,
// PK_GETBUF and PK_GETSIZE, which those functions call while they run.
#include <algorithm>
#include <cstring>

#include "compress/bridge.h"
#include "compress/compress.h"
#include "host/extend.h"

std::uint16_t pk_len = 0;
std::uint8_t* pk_buf = nullptr;

namespace {

// The application functions, bound when the program is built and entered
// through the runtime, never looked up by name.
constexpr symbol r_data_entry{"R_DATA", R_DATA};
constexpr symbol w_data_entry{"W_DATA", W_DATA};

enum class callback : std::uint8_t { none, read, write };

// Which routine is running and how many bytes its read asked for: what
// keeps PK_SETBUF inside the library's buffer and PK_GETBUF off a buffer
// that is gone.
struct exchange {
    callback active = callback::none;
    std::uint16_t wanted = 0;
};
exchange under_way;

// Marks a routine as running for as long as it lives; gives back the
// marking it found, so a routine run from inside another leaves it intact.
class running_callback {
public:
    running_callback(callback kind, std::uint16_t wanted) : outer_(under_way) { under_way = {kind, wanted}; }
    ~running_callback() { under_way = outer_; }
    running_callback(const running_callback&) = delete;
    running_callback& operator=(const running_callback&) = delete;

private:
    exchange outer_;
};

// Records the library's buffer and count and runs the application function.
void hand_over(callback kind, const symbol& function, std::uint8_t* buffer, std::uint16_t count) {
    pk_len = count;
    pk_buf = buffer;
    const running_callback mark(kind, count);
    enter_application(function);
}

}  // namespace

// The count left in pk_len by R_DATA (the number wanted when it set none);
// PK_SETBUF keeps it within the request. The count pointer is not written.
std::uint16_t pk_read_cb(std::uint8_t* buffer, std::uint16_t* count) {
    hand_over(callback::read, r_data_entry, buffer, *count);
    return pk_len;
}

void pk_write_cb(std::uint8_t* buffer, std::uint16_t* count) {
    hand_over(callback::write, w_data_entry, buffer, *count);
}

// PK_SETBUF(data [, count]): copies c bytes from the start of data to the
// start of the library's buffer and records c in pk_len, where c is the
// smallest of the count (parameter 2 as 16 bits whenever two or more
// parameters were passed, NIL and non-numbers giving 0; else the count left
// in pk_len), the data's length (0 when it is not a string) and the size of
// the read under way. Outside R_DATA it copies nothing and changes nothing.
// Gives NIL.
void PK_SETBUF() {
    if (under_way.active != callback::read) return;
    const std::uint16_t count = param_info(0) >= 2 ? static_cast<std::uint16_t>(param_int(2)) : pk_len;
    const std::uint16_t c = std::min({count, param_string_length(1), under_way.wanted});
    if (c > 0) std::memcpy(pk_buf, param_string(1), c);
    pk_len = c;
}

// PK_GETBUF(): a string of exactly pk_len bytes from the library's buffer,
// NULs kept; the empty string when no routine is running or pk_len is 0.
// Parameters are ignored.
void PK_GETBUF() {
    if (under_way.active == callback::none || pk_len == 0) {
        return_counted_string("", 0);
        return;
    }
    return_counted_string(reinterpret_cast<const char*>(pk_buf), pk_len);
}

// PK_GETSIZE(): pk_len as an integer (16 bits taken as signed), at any time;
// after a run it still gives the last count. Parameters are ignored.
void PK_GETSIZE() { return_int(static_cast<std::int16_t>(pk_len)); }
