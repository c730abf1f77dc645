// What the preset database tests share: a private home whose preset folder is
// "Presets/", the library set up as the product sets it, the shared random
// generator at its start value and no database left in the globals.
#pragma once

#include "KxLIB.h"
#include "KxPresetFixtures.h"
#include "KxPresetStorage.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kxtest {

inline const std::string kNoValidFormat = "\t This is no valid Zelvatrem format!";

class BrowserTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
        KxLIB::randStart = 64523;
        resetPresetStorageGlobals();
        setkeyvalue("presetpath0", presets().c_str());
        makeFolders(presets());
        db.presetExtension = "kxe";
    }
    void TearDown() override {
        resetPresetStorageGlobals();
        TempHomeTest::TearDown();
    }

    std::string presets() const { return home() + "/Presets/"; }
    std::string dbPath() const { return presets() + "db.kx"; }
    // Writes Presets/<relative> with our own preset writer.
    void preset(const std::string& relative, const PresetFileSpec& spec = {}) {
        ASSERT_TRUE(writePresetFile(presets() + relative, spec)) << relative;
    }

    KxPresetStorage db;
};

inline std::vector<uint32_t> wordsOf(const std::string& bytes) {
    std::vector<uint32_t> w((bytes.size() + 3) / 4, 0);
    if (!bytes.empty()) std::memcpy(w.data(), bytes.data(), bytes.size());
    return w;
}

inline std::string bytesOf(const std::vector<uint32_t>& words) {
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

inline uint32_t floatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Files of a folder (names), to show that no temporary file stays behind.
std::vector<std::string> entriesOf(const std::string& folder);

} // namespace kxtest
