// A private HOME for a preset bench: a fresh temporary folder with the library
// set up as the product sets it and "Presets/" as the preset folder; removed
// with everything in it when the bench is done.
#pragma once

#include "KxLIB.h"
#include "KxRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

struct KxBenchPresetHome {
    explicit KxBenchPresetHome(const char* name) {
        std::string pattern = std::string("/tmp/kx-bench-") + name + "XXXXXX";
        root = mkdtemp(pattern.data());
        setenv("HOME", root.c_str(), 1);
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
        presets = root + "/Presets/";
        setkeyvalue("presetpath0", presets.c_str());
    }
    ~KxBenchPresetHome() { std::filesystem::remove_all(root); }
    KxBenchPresetHome(const KxBenchPresetHome&) = delete;
    KxBenchPresetHome& operator=(const KxBenchPresetHome&) = delete;
    std::string root;
    std::string presets; // with its "/" at the end
};
