// The project's own test data, in tests/data/: the corpus, the fixture
// streams and the list of codes. A file that is missing or cannot be read
// stops the test or benchmark at once with an exception that names it, so
// nothing passes on an empty input.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv_data {

// The path of an existing data file, `relative` to the data folder.
inline std::string path(std::string_view relative) {
    std::string p = std::string(KV_DATA_DIR) + "/" + std::string(relative);
    if (!std::filesystem::is_regular_file(p)) throw std::runtime_error("missing test data file " + p);
    return p;
}

// A data file's bytes, whole.
inline std::string read(std::string_view relative) {
    const std::string p = path(relative);
    std::ifstream in(p, std::ios::binary);
    std::string bytes(std::filesystem::file_size(p), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read test data file " + p);
    return bytes;
}

}  // namespace kv_data
