// `kvnative pack` and `kvnative unpack`, and the application functions
// R_DATA and W_DATA that the bridge calls back: as the application's own
// archive functions do, R_DATA hands the input over through PK_SETBUF and
// W_DATA takes each piece of output through PK_GETBUF.
#include <iostream>
#include <optional>
#include <vector>

#include "app/cli.h"
#include "app/io.h"
#include "compress/compress.h"
#include "host/runtime.h"

namespace cli {
namespace {

// The files of the pack or unpack under way; none while `call` runs.
struct archive_job {
    input_file& in;
    output_file& out;
    std::string pending;  // input read ahead, handed over before the rest
    std::size_t writes = 0;
    std::optional<std::string> failure;  // the first I/O error of the run
};
archive_job* job = nullptr;

std::size_t size_wanted() {
    const value_cell n = host::call("PK_GETSIZE");
    return n.type == type_integer && n.value.integer > 0 ? static_cast<std::size_t>(n.value.integer) : 0;
}

void hand_over(std::string_view bytes) {
    const host::argument args[] = {host::by_value(host::string(bytes)),
                                   host::by_value(host::integer(static_cast<std::int32_t>(bytes.size())))};
    host::call("PK_SETBUF", args);
}

// The next n bytes of the job's input, the read-ahead first.
std::string next_input(std::size_t n) {
    std::string bytes = job->pending.substr(0, n);
    job->pending.erase(0, bytes.size());
    if (bytes.size() < n) bytes += job->in.read(n - bytes.size());
    return bytes;
}

// The stream an empty input compresses to: the library refuses it for its
// length, but it stands for an empty file.
bool is_empty_stream(std::string_view s) {
    return s.size() == 4 && (s[0] == 0 || s[0] == 1) && s[1] >= 4 && s[1] <= 6 && s[2] == 0x01 &&
           static_cast<unsigned char>(s[3]) == 0xFF;
}

}  // namespace

}  // namespace cli

void R_DATA() {
    using namespace cli;
    const std::size_t n = size_wanted();
    if (!job) {
        std::cerr << "R_DATA " << n << '\n';
        hand_over("");
        return;
    }
    std::string bytes;
    if (!job->failure) {
        try {
            bytes = next_input(n);
        } catch (const job_error& e) {
            job->failure = e.what();  // ends the input; reported after the run
        }
    }
    hand_over(bytes);
}

void W_DATA() {
    using namespace cli;
    const std::size_t n = size_wanted();
    const value_cell piece = host::call("PK_GETBUF");
    if (!job) {
        std::cerr << "W_DATA " << n << '\n';
        return;
    }
    ++job->writes;
    if (job->failure) return;
    try {
        job->out.write(host::string_bytes(piece));
    } catch (const job_error& e) {
        job->failure = e.what();
    }
}

namespace cli {
namespace {

// Runs one PK_IMPLODE or PK_EXPLODE over the job's files.
void run(archive_job& j, std::string_view callable, std::span<const host::argument> args) {
    job = &j;
    try {
        host::call(callable, args);
    } catch (...) {
        job = nullptr;
        throw;
    }
    job = nullptr;
    if (j.failure) throw job_error(*j.failure);
}

}  // namespace

int pack_verb(words args) {
    constexpr option_spec known[] = {{"--dict", true}, {"--ascii"}};
    const split_words split = split_options("pack", args, known);
    int dict = 4096, ascii = 0;
    for (const auto& o : split.options) {
        if (o.name == "--ascii") {
            ascii = 1;
        } else if (!parse_whole(o.value, dict) || (dict != 1024 && dict != 2048 && dict != 4096)) {
            throw usage_error("--dict takes 1024, 2048 or 4096");
        }
    }
    const auto& files = split.operands;
    if (files.size() != 2) throw usage_error("pack needs IN and OUT");
    input_file in(files[0]);
    output_file out(files[1]);
    archive_job j{in, out, {}, 0, {}};
    const host::argument call_args[] = {host::by_value(host::integer(dict)), host::by_value(host::integer(ascii))};
    run(j, "PK_IMPLODE", call_args);
    if (j.writes == 0) throw job_error("cannot pack " + std::string(files[0]) + ": the library wrote no stream");
    out.commit();
    return 0;
}

int unpack_verb(words args) {
    const std::vector<std::string_view> files = split_options("unpack", args, {}).operands;
    if (files.size() != 2) throw usage_error("unpack needs IN and OUT");
    input_file in(files[0]);
    output_file out(files[1]);
    archive_job j{in, out, {}, 0, {}};
    j.pending = in.read(5);
    if (is_empty_stream(j.pending)) {
        out.commit();
        return 0;
    }
    run(j, "PK_EXPLODE", {});
    // An accepted stream always reaches W_DATA, at least with its last piece.
    if (j.writes == 0) throw job_error(std::string(files[0]) + " is not a compressed stream that the library accepts");
    out.commit();
    return 0;
}

}  // namespace cli
