// A fresh, private HOME folder for one test: nothing a test writes through the
// platform's folder mapping reaches a real home folder.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kxtest {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;

private:
    std::string path_;
    std::string oldHome_;
    bool hadHome_ = false;
};

// Fixture form: every test of a suite derived from it runs in its own HOME.
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& home() const { return home_->path(); }
    std::string homeFile(const std::string& relative) const { return home_->file(relative); }

private:
    std::unique_ptr<TempHome> home_;
};

// Writes bytes to a file (creating parent folders); true on success.
bool writeFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void makeFolders(const std::string& path);

} // namespace kxtest
