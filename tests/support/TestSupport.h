#pragma once
// Helpers shared by every test binary.
#include <filesystem>
#include <string>

namespace TestSupport {

// A fresh directory under the system's temporary folder, removed with everything in it when
// the value goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return _path; }
    std::string operator/(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

// Absolute path of a file under tests/fixtures/.
std::string FixturePath(const std::string& relative);
// Absolute path of the repository root (the shipped content lives in <root>/content).
std::string SourceRoot();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace TestSupport
