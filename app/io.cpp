// Reading inputs and writing outputs for the front end's verbs.
#include "app/io.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "app/cleanup.h"
#include "app/cli.h"

namespace cli {
namespace {

// The standard streams that were closed when the program started.
std::array<bool, 3> closed_at_start{};

// Standard output's buffer, in use until the program ends. (Given no buffer,
// the C library would choose its own size.)
char stdout_buffer[io_buffer_size];

[[noreturn]] void fail(std::string_view what, std::string_view path) {
    throw job_error(std::string(what) + " " + std::string(path) + ": " + std::strerror(errno));
}

// Whether the link `name` lives in /proc, whose links (reached as
// /dev/stdout or /dev/fd/N too) lead to open files rather than name them.
bool is_proc_link(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    struct statfs fs;
    return statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The file that path leads to through its symbolic links: path itself when
// it is no link or names nothing; for a link that leads to nothing, the name
// it leads to, where the output is then made. Empty for a link of /proc.
std::string final_target(const std::string& path) {
    std::string name = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        if (is_proc_link(name)) return "";
        std::string to(PATH_MAX, '\0');
        const ssize_t n = readlink(name.c_str(), to.data(), to.size());
        if (n < 0) fail("cannot follow", path);
        to.resize(static_cast<std::size_t>(n));
        const std::size_t slash = name.rfind('/');
        if (!to.empty() && to[0] != '/' && slash != std::string::npos) to.insert(0, name, 0, slash + 1);
        name = to;
    }
    errno = ELOOP;
    fail("cannot follow", path);
}

// A replaced file's owner, group and permission bits on the file taking its
// place, each as far as the process may set it; the set-user and set-group
// bits only with the owner and group they go with.
void keep_owner_and_mode(int fd, const struct stat& replaced) {
    mode_t mode = replaced.st_mode & 07777;
    if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) { /* the group stays the process's */ }
    }
    if (fchmod(fd, mode) != 0) { /* the new file keeps the mode mkstemp gave it (0600) */ }
}

// The permission bits of a plain new file: 0666 less the umask.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool guard_standard_streams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed_at_start[fd] = true;
        const int null = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (null != fd) {
            if (null >= 0) close(null);
            return false;
        }
    }
    return true;
}

input_file::input_file(std::string_view path, std::size_t buffer) : owned_(path != "-"), path_(path), buffer_(buffer) {
    if (!owned_) {
        if (closed_at_start[0]) throw job_error("cannot read -: standard input is closed");
        return;
    }
    fd_ = open(path_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail("cannot open", path);
}

input_file::~input_file() {
    if (owned_) close(fd_);
}

bool input_file::fill() {
    start_ = end_ = 0;
    if (at_end_) return false;
    ssize_t r;
    do r = ::read(fd_, buffer_.data(), buffer_.size());
    while (r < 0 && errno == EINTR);
    if (r < 0) fail("cannot read", path_);
    end_ = static_cast<std::size_t>(r);
    at_end_ = r == 0;
    return !at_end_;
}

std::string input_file::read(std::size_t n) {
    std::string bytes;
    while (bytes.size() < n && (start_ < end_ || fill())) {
        const std::size_t take = std::min(n - bytes.size(), end_ - start_);
        bytes.append(buffer_.data() + start_, take);
        start_ += take;
    }
    return bytes;
}

bool input_file::read_line(std::string& line, std::size_t longest, bool& ended) {
    line.clear();
    ended = false;
    while (start_ < end_ || fill()) {
        const char* from = buffer_.data() + start_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - start_));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - from) : end_ - start_;
        const std::size_t room = longest + 1 - line.size();
        if (length >= room) {
            line.append(from, room);
            start_ += room;
            return true;
        }
        line.append(from, length);
        start_ += length;
        if (lf) {
            ++start_;
            ended = true;
            return true;
        }
    }
    return !line.empty();
}

output_file::output_file(std::string_view path) : path_(path) {
    if (path_ == "-") {
        if (closed_at_start[1]) throw job_error("cannot write -: standard output is closed");
        file_ = stdout;
        std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
        return;
    }
    struct stat st;
    const bool exists = stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        fail("cannot write", path_);
    }
    if (exists && !S_ISREG(st.st_mode) && open_in_place(0, true)) return;
    target_ = final_target(path_);
    // A file reached through a link of /proc is another descriptor's file,
    // which is written where that descriptor would write: at its end.
    if (target_.empty()) {
        if (!open_in_place(O_APPEND, false)) fail("cannot open", path_);
        return;
    }
    open_temporary(exists ? &st : nullptr);
}

// Opens the file that path_ leads to itself, as a shell's > does; false when
// it is to be no regular file and has become one since it was looked at
// (which then takes the temporary way), or when it has no stream.
bool output_file::open_in_place(int flags, bool not_regular) {
    const int fd = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) fail("cannot open", path_);
    struct stat st;
    if (fstat(fd, &st) != 0 || (not_regular && S_ISREG(st.st_mode)) || !(file_ = fdopen(fd, "wb"))) {
        close(fd);
        return false;
    }
    use_buffer();
    return true;
}

void output_file::open_temporary(const struct stat* replaced) {
    temporary_ = target_ + ".XXXXXX";
    int fd;
    {
        const cleanup::signals_held held;
        fd = mkstemp(temporary_.data());
        if (fd >= 0) cleanup::set_pending(temporary_.c_str());
    }
    if (fd < 0) {
        temporary_.clear();
        fail("cannot create a file beside", path_);
    }
    if (replaced)
        keep_owner_and_mode(fd, *replaced);
    else if (fchmod(fd, new_file_mode()) != 0) { /* it keeps the 0600 that mkstemp gave it */ }
    if (!(file_ = fdopen(fd, "wb"))) {
        const int e = errno;
        close(fd);
        drop_temporary();
        errno = e;
        fail("cannot write", path_);
    }
    use_buffer();
}

void output_file::use_buffer() {
    buffer_.resize(io_buffer_size);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

void output_file::drop_temporary() {
    const cleanup::signals_held held;
    unlink(temporary_.c_str());
    cleanup::set_pending(nullptr);
    temporary_.clear();
}

output_file::~output_file() {
    if (file_ && file_ != stdout) std::fclose(file_);
    if (!temporary_.empty()) drop_temporary();
}

void output_file::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("cannot write", path_);
}

void output_file::commit() {
    if (file_ == stdout) {
        if (std::fflush(stdout) != 0) fail("cannot write", path_);
        return;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (temporary_.empty()) {
        if (!closed) fail("cannot write", path_);
        return;
    }
    int e = errno;
    if (closed) {
        const cleanup::signals_held held;
        if (std::rename(temporary_.c_str(), target_.c_str()) == 0) {
            cleanup::set_pending(nullptr);
            temporary_.clear();
            return;
        }
        e = errno;
    }
    drop_temporary();
    errno = e;
    fail("cannot write", path_);
}

}  // namespace cli
