// Files of the front end: the standard streams guarded at start, an input
// read through a buffer in pieces or in lines, and an output that is written
// in place when it is a device, a FIFO or a socket, and otherwise appears
// under its name only when complete.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace cli {

// Inputs are read and outputs written through buffers of this size.
inline constexpr std::size_t io_buffer_size = 1 << 16;

// Descriptors 0, 1 and 2 that are closed at start get /dev/null opened on
// them, in the mode that makes their use fail, so that no file of the
// program's own takes their place; "-" then stands for no stream and is
// refused. False when /dev/null cannot be opened.
bool guard_standard_streams();

// An input read in pieces or lines through a buffer of `buffer` bytes; "-"
// is standard input. No more is read from the file than the buffer holds
// beyond what has been taken.
class input_file {
public:
    explicit input_file(std::string_view path, std::size_t buffer = io_buffer_size);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    // Up to n bytes, fewer only at the end of the input (a short read from a
    // pipe is not its end); job_error on a read error.
    std::string read(std::size_t n);
    // The next line into line, without its LF; false at the end of the
    // input. ended tells whether an LF ended the line. A line longer than
    // longest comes back cut at longest + 1 bytes, the rest left unread.
    bool read_line(std::string& line, std::size_t longest, bool& ended);
    const std::string& name() const { return path_; }

private:
    bool fill();  // false at the end of the input

    int fd_ = 0;
    bool owned_, at_end_ = false;
    std::string path_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;  // the bytes of buffer_ not yet taken
};

// An output; "-" is standard output. An existing device, FIFO or socket is
// opened and written in place, and so is a file reached through a link of
// /proc (/dev/stdout, /dev/fd/N), at its end. Otherwise the bytes go to a temporary file
// beside the file the name leads to (through any symbolic links), which
// gets the replaced file's permissions (and owner and group where the
// process may set them) or those of a new file, and is renamed over it when
// committed and removed when destroyed uncommitted.
class output_file {
public:
    explicit output_file(std::string_view path);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    void write(std::string_view bytes);  // job_error on a write error
    void commit();                       // job_error when the last bytes cannot be written

private:
    bool open_in_place(int flags, bool not_regular);
    void open_temporary(const struct stat* replaced);
    void use_buffer();
    void drop_temporary();

    std::vector<char> buffer_;  // the stream's buffer, outliving its fclose
    std::FILE* file_ = nullptr;
    std::string path_, target_, temporary_;  // temporary_: empty when none exists
};

}  // namespace cli
