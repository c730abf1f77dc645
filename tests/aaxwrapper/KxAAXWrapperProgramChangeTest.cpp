// The "ignorePrgChange" setting as a host sees it: program changes arriving with the
// render calls are dropped while the plug-in object holds the setting, and go to the
// program loader again once it is cleared.
#include "KxAAXWrapperRig.h"
#include "KxUniClient.h"

#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace {

using kxtest::KxAAXWrapperTest;

AAX_CMidiPacket programChange(std::uint32_t timestamp, unsigned char program) {
    AAX_CMidiPacket p{};
    p.mTimestamp = timestamp;
    p.mLength = 2;
    p.mData[0] = 0xC0;
    p.mData[1] = program;
    return p;
}

std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] = kxtest::readFile(entry.path().string());
        }
    }
    return files;
}

} // namespace

TEST_F(KxAAXWrapperTest, ProgramChangesAreIgnoredWhileTheObjectHoldsTheSettingAndTakenAfterwards) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient& object = *kxtest::wrapperOf(*instance)->pluginObject();
    ASSERT_EQ(object.parameters.ignoreProgramChange, 0.0f);
    instance->Transport().playing = true;
    kxtest::AudioBlock block(512);
    instance->Render(block.inPointers.data(), block.outPointers.data(), 512);
    const auto settings = filesBelow(homeFile("Library/Preferences"));

    object.setRegEntryValue(0, 1, false);
    const AAX_CMidiPacket change[] = {programChange(7, 5)};
    for (int call = 0; call < 4; ++call) {
        ASSERT_EQ(instance->Render(block.inPointers.data(), block.outPointers.data(), 512, change), AAX_SUCCESS);
    }
    EXPECT_EQ(object.requestedProgram.load(), -1);
    EXPECT_EQ(object.programLoaderRunning.load(), 0);
    EXPECT_EQ(filesBelow(homeFile("Library/Preferences")), settings) << "the store is left alone";

    object.setRegEntryValue(0, 0, false);
    ASSERT_EQ(instance->Render(block.inPointers.data(), block.outPointers.data(), 512, change), AAX_SUCCESS);
    EXPECT_EQ(object.requestedProgram.load(), 5);
    // No program bank here: the loader finds nothing and ends.
    while (object.programLoaderRunning.load() != 0) {
        std::this_thread::yield();
    }
}
