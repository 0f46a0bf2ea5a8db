// PK_IMPLODE and PK_EXPLODE: one compression or expansion with the library,
// over a work buffer taken from the runtime for the run alone.
#include "compress/bridge.h"
#include "dcl/dcl.h"
#include "host/extend.h"

std::uint16_t pk_dsize = 0;
std::uint16_t pk_type = 0;

namespace {

static_assert(dcl_implode_work_size <= 0xFFFF && dcl_explode_work_size <= 0xFFFF);
constexpr auto implode_work = static_cast<std::uint16_t>(dcl_implode_work_size);  // 35256
constexpr auto explode_work = static_cast<std::uint16_t>(dcl_explode_work_size);  // 12574

// One run at a time: the library and the bridge keep its state at module level.
bool run_under_way = false;

// A run: marks itself under way and holds the work buffer, taken from the
// runtime (zero-filled) when it starts and given back when it ends. The
// buffer is taken even when the library will refuse the run.
class run {
public:
    explicit run(std::uint16_t size) : size_(size), work_(static_cast<std::uint8_t*>(ext_alloc(size))) {
        run_under_way = true;
    }
    ~run() {
        run_under_way = false;
        ext_free(work_, size_);
    }
    run(const run&) = delete;
    run& operator=(const run&) = delete;
    std::uint8_t* work() const { return work_; }

private:
    std::uint16_t size_;
    std::uint8_t* work_;
};

}  // namespace

// PK_IMPLODE(dictionary size, literal mode): reads both parameters as 16
// bits into pk_dsize and pk_type before the library runs (R_DATA and W_DATA
// do not keep this frame), compresses with them and gives .F. whatever the
// library reports. Called while a run is under way (from R_DATA or W_DATA)
// it runs nothing, takes no memory, changes none of the four values and
// gives .F.
void PK_IMPLODE() {
    if (!run_under_way) {
        pk_dsize = static_cast<std::uint16_t>(param_int(1));
        pk_type = static_cast<std::uint16_t>(param_int(2));
        const run r(implode_work);
        dcl_implode(pk_read_cb, pk_write_cb, r.work(), &pk_type, &pk_dsize);
    }
    return_logical(0);
}

// PK_EXPLODE(): expands, reading no parameter, and gives .F. whatever the
// library reports; from within a run, like PK_IMPLODE, does nothing but
// give .F.
void PK_EXPLODE() {
    if (!run_under_way) {
        const run r(explode_work);
        dcl_explode(pk_read_cb, pk_write_cb, r.work());
    }
    return_logical(0);
}
