// Runs of dcl_implode beside and after one another: on several threads at
// once, one started from within another's read or write routine, one after
// another on a thread (whose parser state carries stream positions on from
// run to run), and across the point where those positions are shifted back.
// Each gives exactly the stream it gives alone, whatever its work buffer
// held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "dcl/dcl.h"
#include "dcl/implode_parse.h"
#include "tests/data_file.h"
#include "tests/dcl_harness.h"

namespace {

using dcl_harness::script;

struct job {
    std::string input;
    std::uint16_t type;
    std::uint16_t dsize;
};

// Corpus files of different kinds, each with a mode of its own, so that runs
// that mixed up their tables or pricing would give other streams.
std::vector<job> corpus_jobs() {
    return {{kv_data::read("corpus/text852.txt"), 1, 4096},
            {kv_data::read("corpus/code.bin").substr(0, 60000), 0, 2048},
            {kv_data::read("corpus/faktury.dbf").substr(0, 60000), 1, 1024},
            {kv_data::read("corpus/licences.txt"), 0, 4096}};
}

// The stream of j from a thread's first run: nothing ran before it.
std::string alone(const job& j) {
    std::string stream;
    std::thread([&] { stream = dcl_harness::compress(j.input, j.type, j.dsize); }).join();
    return stream;
}

std::vector<std::string> each_alone(const std::vector<job>& jobs) {
    std::vector<std::string> streams;
    for (const job& j : jobs) streams.push_back(alone(j));
    return streams;
}

// The jobs one after another on this thread, twice over, the first run
// starting at stream position `position` when it is given; each stream
// against the job's own alone.
void expect_each_as_alone(const std::vector<job>& jobs, std::uint32_t position = 0) {
    const std::vector<std::string> streams = each_alone(jobs);
    if (position != 0) {
        const dcl_implode_parse::state_lease lease;  // this thread's state, which the runs below use
        dcl_implode_parse::restart_positions(lease.get(), position);
    }
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < jobs.size(); ++k)
            EXPECT_TRUE(dcl_harness::compress(jobs[k].input, jobs[k].type, jobs[k].dsize) == streams[k])
                << "job " << k << " round " << round << " from " << position;
}

TEST(runs, a_run_after_others_gives_the_stream_it_gives_alone) {
    // Each run follows runs of other data, modes and dictionaries; a short
    // one follows long ones that leave their tables full.
    std::vector<job> jobs = corpus_jobs();
    jobs.push_back({jobs[0].input.substr(0, 300), 1, 4096});
    jobs.push_back({jobs[1].input.substr(0, 5000), 0, 1024});
    expect_each_as_alone(jobs);
}

TEST(runs, what_the_work_buffer_held_before_changes_no_stream) {
    // Data that starts with a run of one byte value, and has more of it
    // later (matched best from the first run's start): a work buffer that
    // held that byte, or any other, gives the stream a zeroed one does.
    for (const char value : {'\0', 'A'}) {
        const std::string run(100, value);
        const std::string input = run + std::string(50, 'B') + run + "tail";
        std::vector<std::string> streams;
        for (const int fill : {0, int{'A'}, 0x55, 0xFF}) {
            script s;
            s.input = input;
            dcl_harness::implode(s, 0, 4096, static_cast<std::uint8_t>(fill));
            streams.push_back(s.output());
        }
        for (std::size_t k = 1; k < streams.size(); ++k)
            EXPECT_TRUE(streams[k] == streams[0]) << "run of " << int{value} << ", buffer fill " << k;
        EXPECT_EQ(dcl_harness::expand(streams[0]), input);
    }
}

TEST(runs, positions_shifted_back_near_the_counters_end_change_no_stream) {
    // First runs of 5 blocks and more whose positions reach the shift at
    // their first block, at a later one, or only in a later run; the runs
    // after them start after the shift.
    constexpr std::uint32_t last = dcl_implode_parse::last_block_position;
    std::vector<job> jobs = corpus_jobs();
    for (const std::uint32_t position : {last + 4096, last + 1, last, last - 3 * 4096 + 7, last - 60000})
        expect_each_as_alone(jobs, position);
}

TEST(runs, four_threads_at_once_each_give_the_stream_they_give_alone) {
    const std::vector<job> jobs = corpus_jobs();
    const std::vector<std::string> streams_alone = each_alone(jobs);

    constexpr int rounds = 3;
    std::vector<std::vector<std::string>> streams(jobs.size());
    std::vector<std::vector<std::string>> expanded(jobs.size());
    std::latch all_ready(static_cast<std::ptrdiff_t>(jobs.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < jobs.size(); ++t) {
        threads.emplace_back([&, t] {
            all_ready.arrive_and_wait();  // start together, so that the runs overlap
            for (int r = 0; r < rounds; ++r) {
                streams[t].push_back(dcl_harness::compress(jobs[t].input, jobs[t].type, jobs[t].dsize));
                expanded[t].push_back(dcl_harness::expand(streams[t].back()));
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 0; t < jobs.size(); ++t) {
        for (int r = 0; r < rounds; ++r) {
            EXPECT_TRUE(streams[t][r] == streams_alone[t]) << "thread " << t << " round " << r;
            EXPECT_TRUE(expanded[t][r] == jobs[t].input) << "thread " << t << " round " << r;
        }
    }
}

TEST(runs, a_run_started_from_a_routine_of_another_gives_both_streams_exactly) {
    const std::vector<job> jobs = corpus_jobs();
    const job& outer_job = jobs[0];
    const job& inner_job = jobs[1];
    const std::string outer_alone = alone(outer_job);
    const std::string inner_alone = alone(inner_job);

    // The inner run starts from the outer one's second read or second write,
    // when the outer run has history in its tables; the outer one delivers
    // in small pieces, so that it has several blocks in flight around it.
    for (const bool from_write : {false, true}) {
        std::string inner_stream;
        const auto nested = [&](std::size_t call) {
            if (call == 1) inner_stream = dcl_harness::compress(inner_job.input, inner_job.type, inner_job.dsize);
        };
        script outer;
        outer.input = outer_job.input;
        outer.max_delivery = 1000;
        (from_write ? outer.on_write : outer.on_read) = nested;
        EXPECT_EQ(dcl_harness::implode(outer, outer_job.type, outer_job.dsize), 0);
        EXPECT_TRUE(outer.output() == outer_alone) << (from_write ? "from write" : "from read");
        EXPECT_TRUE(inner_stream == inner_alone) << (from_write ? "from write" : "from read");
    }
}

}  // namespace
