// Files of the front end: a whole input read at once, an input read piece by
// piece, and an output that appears under its name only when complete.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// The whole of a file, or of standard input for "-"; job_error on failure.
std::string read_all(std::string_view path);

// An input read in pieces; "-" is standard input.
class input_file {
public:
    explicit input_file(std::string_view path);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    // Up to n bytes, fewer only at the end of the input (a short read from a
    // pipe is not its end); job_error on a read error.
    std::string read(std::size_t n);

private:
    std::FILE* file_;
    bool owned_;
    std::string path_;
};

// An output written to a temporary file beside its name and renamed when
// committed; dropped when destroyed uncommitted. "-" is standard output.
class output_file {
public:
    explicit output_file(std::string_view path);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    void write(std::string_view bytes);  // job_error on a write error
    void commit();

private:
    std::FILE* file_ = nullptr;
    std::string path_, temporary_;
    bool done_ = false;
};

}  // namespace cli
