// Reading inputs and writing outputs for the front end's verbs.
#include "app/io.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cli.h"

namespace cli {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view path) {
    throw job_error(std::string(what) + " " + std::string(path) + ": " + std::strerror(errno));
}

}  // namespace

std::string read_all(std::string_view path) {
    input_file in(path);
    std::string all, piece;
    while (!(piece = in.read(1 << 16)).empty()) all += piece;
    return all;
}

input_file::input_file(std::string_view path) : owned_(path != "-"), path_(path) {
    file_ = owned_ ? std::fopen(path_.c_str(), "rb") : stdin;
    if (!file_) fail("cannot open", path);
}

input_file::~input_file() {
    if (owned_) std::fclose(file_);
}

std::string input_file::read(std::size_t n) {
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const std::size_t r = std::fread(bytes.data() + got, 1, n - got, file_);
        got += r;
        if (r == 0) {
            if (std::ferror(file_)) fail("cannot read", path_);
            break;
        }
    }
    bytes.resize(got);
    return bytes;
}

output_file::output_file(std::string_view path) : path_(path) {
    if (path_ == "-") {
        file_ = stdout;
        return;
    }
    temporary_ = path_ + ".XXXXXX";
    const int fd = mkstemp(temporary_.data());
    // The finished file gets the permissions a plain new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    if (fd < 0 || fchmod(fd, 0666 & ~mask) != 0 || !(file_ = fdopen(fd, "wb"))) {
        if (fd >= 0) close(fd);
        fail("cannot create a file beside", path_);
    }
}

output_file::~output_file() {
    if (done_ || file_ == stdout) return;
    std::fclose(file_);
    std::remove(temporary_.c_str());
}

void output_file::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("cannot write", path_);
}

void output_file::commit() {
    if (file_ == stdout) {
        if (std::fflush(stdout) != 0) fail("cannot write", path_);
        done_ = true;
        return;
    }
    const bool closed = std::fclose(file_) == 0;
    done_ = true;
    if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        std::remove(temporary_.c_str());
        errno = e;
        fail("cannot write", path_);
    }
}

}  // namespace cli
