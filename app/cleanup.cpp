// Removal of the pending temporary file on SIGINT, SIGTERM, SIGHUP and on the
// runtime's unrecoverable error. The handler does only what is safe in a
// signal handler: unlink a path built beforehand, then _exit.
#include "app/cleanup.h"

#include <unistd.h>

#include "host/runtime.h"

namespace cli::cleanup {
namespace {

constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};

// Changed only while the signals are held, so the handler never sees a path
// whose file is being made or renamed.
const char* volatile pending = nullptr;

void remove_pending() {
    if (const char* p = pending) unlink(p);
    pending = nullptr;
}

extern "C" void on_signal(int signo) {
    if (const char* p = pending) unlink(p);
    _exit(128 + signo);
}

sigset_t held_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals) sigaddset(&set, s);
    return set;
}

}  // namespace

void install() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_mask = held_set();
    for (int s : signals) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
    }
    host::set_unrecoverable_cleanup(remove_pending);
}

signals_held::signals_held() {
    const sigset_t set = held_set();
    sigprocmask(SIG_BLOCK, &set, &old_);
}

signals_held::~signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void set_pending(const char* path) { pending = path; }

}  // namespace cli::cleanup
