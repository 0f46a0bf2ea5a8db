// The front end as a Unix tool: the kinds of output it writes into, no
// temporary file left by a signal or by error 5304, write errors, closed
// standard streams, and the command-line conventions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "tests/app_harness.h"
#include "tests/data_file.h"

namespace {

using app_harness::read_file;
using app_harness::scratch;
using app_harness::write_file;

// The names in the scratch folder, the harness's own files left out.
std::set<std::string> names_in(const scratch& s) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(s.dir)) {
        const std::string name = entry.path().filename().string();
        // The signal test relies on this filter: it waits for a second name beside out to learn
        // that the temporary file exists.
        if (name[0] != '.') names.insert(name);
    }
    return names;
}

mode_t mode_of(const std::filesystem::path& p) {
    // lstat does not follow a symbolic link, so a link that was replaced by a regular file shows
    // up as such. If the call fails, the mode returned is 0, which matches no file type.
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

// What pack and unpack write, and what they are given.
struct job {
    // in is the path given to the program; expected holds the bytes the output must receive.
    std::string verb, in, expected;
};
std::vector<job> jobs(const scratch& s) {
    const std::string text = kv_data::path("corpus/licences.txt");
    // The expected stream for pack comes from the program itself writing to standard output, so
    // the tests compare one kind of output with another. For unpack the expected bytes come from a
    // fixture.
    return {{"pack", text, s.run({"pack", text, "-"}).out},
            {"unpack", kv_data::path("streams/records-binary-4096.pkc"), kv_data::read("streams/records.bin")}};
}

// One kind of OUT: how it is made in the scratch folder before the run, and
// what must hold after a run that wrote `expected` into it.
struct output_kind {
    const char* name;
    // Creating a device node takes root; the test is skipped for other users.
    bool needs_root;
    // Runs before the program, so out already exists in every kind but new_file.
    std::function<void(const scratch&)> make;
    std::function<void(const scratch&, const std::string& expected, const app_harness::outcome&)> check;
};

// A device, FIFO or link must still be what it was after the run, and a regular file must keep its
// permissions. Each check also lists the folder, so a leftover temporary file fails it.
const output_kind output_kinds[] = {
    {"device", true, [](const scratch& s) { ASSERT_EQ(mknod((s / "out").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0); },
     [](const scratch& s, const std::string&, const app_harness::outcome& o) {
         EXPECT_EQ(o.exit_code, 0) << o.err;
         struct stat st {};
         ASSERT_EQ(lstat((s / "out").c_str(), &st), 0);
         // Renaming a finished file over out would turn the node into a regular file; type and
         // device number together show that it was written in place.
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         EXPECT_EQ(st.st_rdev, makedev(1, 3));
         EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
     }},
    {"full_device", true,
     [](const scratch& s) { ASSERT_EQ(mknod((s / "out").c_str(), S_IFCHR | 0644, makedev(1, 7)), 0); },
     [](const scratch& s, const std::string&, const app_harness::outcome& o) {
         EXPECT_EQ(o.exit_code, 1);
         // The message uses the name as given on the command line, not the full path.
         EXPECT_EQ(o.err, "kvnative: cannot write out: No space left on device\n");
         EXPECT_TRUE(S_ISCHR(mode_of(s / "out")));
         EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
     }},
    {"fifo", false, [](const scratch& s) { ASSERT_EQ(mkfifo((s / "out").c_str(), 0644), 0); },
     [](const scratch& s, const std::string&, const app_harness::outcome& o) {
         EXPECT_EQ(o.exit_code, 0) << o.err;
         EXPECT_TRUE(S_ISFIFO(mode_of(s / "out")));
         EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
     }},
    {"symlink", false,
     [](const scratch& s) {
         write_file(s / "target", "old bytes");
         // The link's target is relative and resolves inside the scratch folder, where target
         // holds old bytes that must be replaced through the link.
         std::filesystem::create_symlink("target", s / "out");
     },
     [](const scratch& s, const std::string& expected, const app_harness::outcome& o) {
         EXPECT_EQ(o.exit_code, 0) << o.err;
         EXPECT_TRUE(S_ISLNK(mode_of(s / "out")));
         EXPECT_EQ(std::filesystem::read_symlink(s / "out"), "target");
         EXPECT_TRUE(read_file(s / "target") == expected);
         EXPECT_EQ(names_in(s), (std::set<std::string>{"out", "target"}));
     }},
    {"mode_600", false,
     [](const scratch& s) {
         write_file(s / "out", "old bytes");
         // 0600 is narrower than what a new file normally gets, so an output created afresh with
         // default permissions would be noticed.
         ASSERT_EQ(chmod((s / "out").c_str(), 0600), 0);
     },
     [](const scratch& s, const std::string& expected, const app_harness::outcome& o) {
         EXPECT_EQ(o.exit_code, 0) << o.err;
         EXPECT_EQ(mode_of(s / "out") & 07777, 0600u);
         EXPECT_TRUE(read_file(s / "out") == expected);
         EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
     }},
    {"new_file", false, [](const scratch&) {},
     [](const scratch& s, const std::string& expected, const app_harness::outcome& o) {
         EXPECT_EQ(o.exit_code, 0) << o.err;
         // The mask can only be read by setting it, so it is set to 0 and put back at once. The
         // program inherits the same mask: with 022 a new file gets 0666 & ~022, which is 0644.
         const mode_t mask = umask(0);
         umask(mask);
         EXPECT_EQ(mode_of(s / "out") & 07777, 0666u & ~mask);
         EXPECT_TRUE(read_file(s / "out") == expected);
         EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
     }},
};

// GoogleTest finds this by the argument's type and prints the name instead of the struct's raw
// bytes.
void PrintTo(const output_kind& kind, std::ostream* os) { *os << kind.name; }

class app_output : public ::testing::TestWithParam<output_kind> {};

TEST_P(app_output, pack_and_unpack_write_into_the_kind_of_out) {
    const output_kind& kind = GetParam();
    if (kind.needs_root && geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    // The expected streams are made in a folder of their own, so that run leaves nothing in the
    // folder under test.
    scratch reference;
    for (const auto& j : jobs(reference)) {
        scratch s;
        kind.make(s);
        // A FIFO's reader takes the stream as it comes; a writer of the test's
        // own holds the FIFO open until the run is over, so the reader sees
        // its end then, whether or not the run opened it.
        std::string got;
        int reader = -1, holder = -1;
        std::thread drain;
        if (std::filesystem::is_fifo(s / "out")) {
            // The order matters. Opening a FIFO for reading without blocking succeeds with no
            // writer present, whereas opening it for writing without blocking fails until there is
            // a reader.
            reader = open((s / "out").c_str(), O_RDONLY | O_NONBLOCK);
            holder = open((s / "out").c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            ASSERT_GE(holder, 0);
            // Clears O_NONBLOCK again. Otherwise a read from the still empty FIFO would return -1
            // and end the loop before the program had written anything.
            fcntl(reader, F_SETFL, 0);
            // Reads while the program runs: a FIFO holds a limited amount, so with nobody reading,
            // a long output would block the program and the run would never return.
            drain = std::thread([&] {
                char buf[1 << 16];
                for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
            });
        }
        const auto o = s.run({j.verb, j.in, "out"});
        if (drain.joinable()) {
            // The holder closes first, because read returns 0 only when no writer is left; joining
            // before that would wait forever. After the join, got belongs to this thread alone.
            close(holder);
            drain.join();
            close(reader);
            EXPECT_TRUE(got == j.expected) << j.verb << ": the reader got " << got.size() << " bytes";
        }
        kind.check(s, j.expected, o);
    }
}

// The kind's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(kinds, app_output, ::testing::ValuesIn(output_kinds),
                         [](const auto& info) { return std::string(info.param.name); });

// /proc/self/fd/1 (what /dev/stdout leads to) names no file of its own: the
// output goes where descriptor 1 writes, here at the end of a log.
TEST(app_output_link, a_link_of_proc_is_written_where_its_descriptor_writes) {
    scratch s;
    for (const auto& j : jobs(s)) {
        write_file(s / "log", "start\n");
        // The redirection comes after the harness's own and replaces it. The shell has already
        // changed into the scratch folder, so log is the file written above.
        const auto o = s.run({j.verb, j.in, "/proc/self/fd/1"}, "", ">>log");
        EXPECT_EQ(o.exit_code, 0) << o.err;
        // The first line survives only if the program neither truncates nor replaces the file
        // behind the descriptor.
        EXPECT_TRUE(read_file(s / "log") == "start\n" + j.expected) << j.verb;
        EXPECT_EQ(names_in(s), std::set<std::string>{"log"});
    }
}

// A pack reading from a pipe that the test keeps open waits for its input
// with its temporary file made; the signal comes then.
TEST(app_signals, a_signal_during_pack_removes_the_temporary_file_and_exits_128_plus_its_number) {
    // The program is spawned directly because the harness's run returns only once the program has
    // ended, which leaves no moment to send a signal.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        scratch s;
        write_file(s / "out", "old bytes");
        int in[2];
        ASSERT_EQ(pipe(in), 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], 0);
        // The child must not hold the writing end of its own input, or it could never see the end
        // of it.
        posix_spawn_file_actions_addclose(&files, in[1]);
        // Standard error goes to a dot file, which names_in leaves out of its count.
        posix_spawn_file_actions_addopen(&files, 2, (s / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The signals get their default action in the child, whatever this
        // process was started with.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigemptyset(&none);
        for (int s2 : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s2);
        // Filling the two sets has no effect by itself; the flags set below make the spawn apply
        // them. The empty mask also makes sure that none of the signals is blocked in the child.
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const std::string out = (s / "out").string();
        // The spawn function takes pointers to non-const characters, hence the casts. The array
        // points into out, which must outlive the call.
        char* argv[] = {const_cast<char*>(KVNATIVE_PATH), const_cast<char*>("pack"), const_cast<char*>("-"),
                        const_cast<char*>(out.c_str()), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, KVNATIVE_PATH, &files, &attr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        close(in[0]);
        const std::string text = kv_data::read("corpus/licences.txt");
        // The writing end stays open after this, so pack sees a pause and not the end of its
        // input.
        ASSERT_EQ(write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));

        // Once the temporary file is there, the run waits for more input.
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is running, so the loop stops either at
        // the second name in the folder or when the child has ended early. The assertion after it
        // tells the two apart.
        pid_t ended = 0;
        while (names_in(s).size() < 2 && (ended = waitpid(pid, &status, WNOHANG)) == 0) std::this_thread::yield();
        ASSERT_EQ(ended, 0) << "the run ended before its signal: " << read_file(s / ".stderr");
        kill(pid, sig);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Closed only after the child is gone: an end of input before the signal took effect could
        // let pack finish normally and replace out.
        close(in[1]);
        // The program must catch the signal and exit by itself; a process killed by the signal
        // would not count as exited.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig;
        // SIGHUP is 1, SIGINT 2 and SIGTERM 15, giving 129, 130 and 143.
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
        // The old content survives because an unfinished pack must not touch the existing output.
        EXPECT_EQ(read_file(s / "out"), "old bytes");
    }
}

TEST(app_signals, error_5304_removes_the_temporary_file_and_keeps_its_line) {
    // The callable is the one whose name must open the error line, showing which call ran out of
    // memory.
    const struct {
        std::string verb, in, callable;
    } cases[] = {
        {"pack", kv_data::path("corpus/licences.txt"), "PK_IMPLODE"},
        {"unpack", kv_data::path("streams/aiai.pkc"), "PK_EXPLODE"},
    };
    for (const auto& c : cases) {
        scratch s;
        write_file(s / "out", "old bytes");
        const auto o = s.run({"--memory-limit", "1000", c.verb, c.in, "out"});
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.err, c.callable + "(0) Neopraviteľná chyba 5304: Nedostatok konvenčnej pamäti\n");
        EXPECT_EQ(names_in(s), std::set<std::string>{"out"});
        EXPECT_EQ(read_file(s / "out"), "old bytes");
    }
}

TEST(app_write_errors, every_verb_writing_to_a_full_device_fails_and_says_so) {
    // Writes to /dev/full fail for lack of space, so every case here must end in a write error.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string text = kv_data::read("corpus/text852.txt");
    const std::string stream = kv_data::read("streams/records-binary-4096.pkc");
    // Some of these outputs are only a few bytes, which may sit in a buffer until the program
    // ends; a failure at that late write has to be reported as well.
    const struct {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"list"}, ""},
        {{"call", "KV_CHR", "65"}, ""},
        {{"convert", "--table", "4"}, text},
        {{"score"}, text},
        {{"pack", "-", "-"}, text},
        {{"unpack", "-", "-"}, stream},
        {{"--help"}, ""},
        {{"pack", "--help"}, ""},
        {{"--version"}, ""},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run(c.args, c.input, ">/dev/full");
        EXPECT_EQ(o.exit_code, 1) << c.args[0];
        EXPECT_EQ(o.err, "kvnative: cannot write -: No space left on device\n") << c.args[0];
    }
}

TEST(app_streams, closed_standard_streams_are_never_our_files_and_refused_as_dash) {
    const std::string in = kv_data::path("corpus/licences.txt");
    // A file opened while descriptor 0 or 1 is closed receives that free number. In the last case
    // the program's own files could therefore land there and be mistaken for a standard stream,
    // yet the pack must succeed.
    const struct {
        std::vector<std::string> args;
        const char* redirections;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"pack", "-", "out"}, "<&-", 1, "kvnative: cannot read -: standard input is closed\n"},
        {{"unpack", "-", "out"}, "<&-", 1, "kvnative: cannot read -: standard input is closed\n"},
        {{"pack", in, "-"}, ">&-", 1, "kvnative: cannot write -: standard output is closed\n"},
        {{"list"}, ">&-", 1, "kvnative: cannot write -: standard output is closed\n"},
        {{"pack", in, "out"}, "<&- >&-", 0, ""},
    };
    for (const auto& c : cases) {
        scratch s;
        const auto o = s.run(c.args, "", c.redirections);
        EXPECT_EQ(o.exit_code, c.exit_code) << c.args[0] << " " << c.redirections;
        EXPECT_EQ(o.err, c.err);
        if (c.exit_code == 0) {
            EXPECT_TRUE(s.run({"unpack", "out", "-"}).out == read_file(in));
        } else {
            // A refused run must leave neither out nor a temporary file.
            EXPECT_TRUE(names_in(s).empty());
        }
    }
}

TEST(app_conventions, version_short_help_double_dash_and_missing_values) {
    scratch s;
    // Three bytes, LF included, which is the count the score case expects; the leading dash makes
    // the name look like an option unless -- comes first.
    write_file(s / "-x.txt", "\x80\x41\n");
    const std::string help = s.run({"--help"}).out;
    const std::string pack_help = s.run({"pack", "--help"}).out;
    // The order of the cases matters, since they share one folder and one unpacks the file that
    // the case before it packed.
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string out, err;
    } cases[] = {
        {{"-h"}, 0, help, ""},
        {{"pack", "-h"}, 0, pack_help, ""},
        {{"convert", "--table", "3", "--", "-x.txt"}, 0, "\xac\x41\n", ""},
        {{"score", "--", "-x.txt"}, 0,
         "1\n3 byte(s) examined; 0 byte(s) are letters only when read as Latin 2, 1 only when read as Kamenický\n", ""},
        {{"pack", "--", "-x.txt", "-h"}, 0, "", ""},  // into a file named -h, which the next case expands
        {{"unpack", "--", "-h", "-"}, 0, "\x80\x41\n", ""},
        {{"--", "call", "--", "KV_CHR", "-191"}, 0, "C x:41\n1 N -191\n", ""},
        {{"--memory-limit"}, 2, "", "kvnative: --memory-limit needs a value\n"},
        {{"convert", "--table"}, 2, "", "kvnative: convert: --table needs a value\n"},
        {{"pack", "--dict"}, 2, "", "kvnative: pack: --dict needs a value\n"},
        {{"pack", "--fast", "a", "b"}, 2, "", "kvnative: pack: unknown option '--fast'\n"},
    };
    // In the KV_CHR case -191 is taken modulo 256, which is 65, the letter A, printed as x:41. The
    // second -- keeps the negative number from being read as an option.
    for (const auto& c : cases) {
        const auto o = s.run(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(o.out, c.out) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(o.err, c.err);
    }
    const auto version = s.run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // regex_match has to cover the whole output, so anything before the name or after the single
    // LF fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("kvnative [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

}  // namespace
