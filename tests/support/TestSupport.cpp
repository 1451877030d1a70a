/*
 * Gives tests throwaway directories, paths into the source tree and whole-file reads and writes
 * that throw when a file cannot be opened.
 */
#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test binaries apart and the counter keeps directories within
    // one process apart.
    _path = std::filesystem::temp_directory_path() /
            ("punchrun-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left files behind.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away permissions, which would block the removal. The error codes keep
    // the destructor from throwing.
    std::filesystem::permissions(_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(_path, ec);
}

std::string SourceRoot() { return PUNCHRUN_SOURCE_DIR; }

std::string FixturePath(const std::string& relative) { return SourceRoot() + "/tests/fixtures/" + relative; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << text;
}

}  // namespace TestSupport
