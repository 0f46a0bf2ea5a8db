// What the front end removes when the program ends before its job is done:
// the temporary file of the output under way. SIGINT, SIGTERM and SIGHUP
// remove it and end the program with 128 + the signal's number; the
// runtime's unrecoverable error removes it before the runtime's line.
#pragma once

#include <csignal>

namespace cli::cleanup {

// Sets the signal handlers (a signal ignored at start stays ignored) and the
// runtime's clean-up.
void install();

// Holds the three signals back while it lives, so that a temporary file and
// the path the handler removes change together.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t old_;
};

// The temporary file to remove, or null for none; set with signals held.
// The path must stay valid until it is replaced.
void set_pending(const char* path);

}  // namespace cli::cleanup
