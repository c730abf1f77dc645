// Option menus at their largest: opening (measuring every text, placing,
// drawing and closing) a list of 1024 entries in the 770 x 525 editor frame
// (target under 20 ms), and scanning a preset folder of 128 bank folders of
// 2,000 files each into a menu with one submenu per bank (target under
// 100 ms). The folder tree is written once into a temporary folder and
// removed at exit.
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "KxFrame.h"
#include "KxOptionMenu.h"
#include "KxScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_OpenAndDrawA1024EntryList(benchmark::State& state) {
    KxFrame frame(CRect(0, 0, 770, 525), nullptr, nullptr, nullptr, nullptr, nullptr);
    CFontDesc* font = new CFontDesc("Arial", 10);
    auto* menu = new KxOptionMenu(CRect(100, 100, 220, 116), nullptr, 1, &frame, nullptr, 0);
    menu->font = font;
    for (int i = 0; i < 1024; ++i) menu->addEntry(("Preset number " + std::to_string(i)).c_str());
    frame.addView(menu);
    for (auto _ : state) {
        CPoint at(100, 100);
        menu->open(nullptr, at, nullptr, false);
        menu->drawOpen(frame.getBackBuffer());
        menu->close();
    }
    font->forget();
}
BENCHMARK(BM_OpenAndDrawA1024EntryList)->Unit(benchmark::kMillisecond);

struct BankTree {
    BankTree() {
        for (int b = 0; b < 128; ++b) {
            const std::string bank = root + "/Bank " + std::to_string(b);
            std::filesystem::create_directory(bank);
            for (int f = 0; f < 2000; ++f) {
                std::FILE* file = std::fopen((bank + "/Preset " + std::to_string(f) + ".kxe").c_str(), "wb");
                if (file != nullptr) std::fclose(file);
            }
        }
    }
    kxtest::ScratchFolder folder{"kx-bench-banks"};
    std::string root = folder.path();
};

void BM_ScanA128BankPresetFolder(benchmark::State& state) {
    static BankTree tree;
    KxFrame frame(CRect(0, 0, 770, 525), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* menu = new KxOptionMenu(CRect(100, 100, 220, 116), nullptr, 1, &frame, nullptr, 0x1E8);
    frame.addView(menu);
    for (auto _ : state) menu->ScanFolder(tree.root.c_str(), "kxe", 0, true);
    state.counters["banks"] = menu->getNbEntries() - menu->getFirstValidIndex();
    state.counters["entries per bank"] = menu->getSubMenu(2) != nullptr ? menu->getSubMenu(2)->getNbEntries() : 0;
}
BENCHMARK(BM_ScanA128BankPresetFolder)->Unit(benchmark::kMillisecond);

} // namespace
