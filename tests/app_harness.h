// Runs the kvnative program as a user would, with given standard input, in a
// scratch folder of the test's own (also its working folder), and gives back
// its exit code and output.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace app_harness {

struct outcome {
    int exit_code = -1;
    std::string out, err;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string shell_word(std::string_view word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A scratch folder, removed with the object.
struct scratch {
    std::filesystem::path dir;
    scratch() {
        std::string t = (std::filesystem::temp_directory_path() / "kvnative-test-XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    ~scratch() { std::filesystem::remove_all(dir); }
    std::filesystem::path operator/(std::string_view name) const { return dir / name; }

    // redirections: shell words put after the harness's own, which they
    // override: "<&-" closes standard input, ">/dev/full" fills the output.
    outcome run(const std::vector<std::string>& args, std::string_view input = {},
                std::string_view redirections = {}) const {
        write_file(dir / ".stdin", input);
        std::string command = "cd ";
        (command += shell_word(dir.string())) += " && ";
        command += shell_word(KVNATIVE_PATH);
        for (const auto& a : args) (command += ' ') += shell_word(a);
        (command += " <") += shell_word((dir / ".stdin").string());
        (command += " >") += shell_word((dir / ".stdout").string());
        (command += " 2>") += shell_word((dir / ".stderr").string());
        (command += ' ') += redirections;
        const int status = std::system(command.c_str());
        outcome o;
        o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = read_file(dir / ".stdout");
        o.err = read_file(dir / ".stderr");
        return o;
    }
};

}  // namespace app_harness
