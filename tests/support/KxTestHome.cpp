/*
 * Redirects HOME to a new temporary folder for an object's lifetime and gives tests small file
 * helpers. The fixture holds one such object between SetUp and TearDown. HOME belongs to the whole
 * process, so overlapping objects must end in reverse order of creation.
 */
#include "KxTestHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace kxtest {

TempHome::TempHome() {
    std::string tmpl = (fs::temp_directory_path() / "kxhome-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = made;
    if (const char* h = std::getenv("HOME")) {
        // Recorded apart from the value, so that an unset HOME is later unset again and not left
        // as an empty string.
        hadHome_ = true;
        oldHome_ = h;
    }
    setenv("HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
    if (hadHome_) {
        setenv("HOME", oldHome_.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempHome::file(const std::string& relative) const { return path_ + "/" + relative; }

// A derived fixture that overrides SetUp must call this first, as home() and homeFile()
// dereference home_.
void TempHomeTest::SetUp() { home_ = std::make_unique<TempHome>(); }
void TempHomeTest::TearDown() { home_.reset(); }

void makeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
}

bool writeFile(const std::string& path, const std::string& bytes) {
    fs::path p(path);
    if (p.has_parent_path()) {
        makeFolders(p.parent_path().string());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// An empty file and an unreadable one both give an empty string; fileExists can tell a missing
// file apart.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace kxtest
