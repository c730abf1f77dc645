// The product as an AAX host holds it in the wrapper tests: the plug-in loaded
// through the AAX library linked into the test (or the built bundle), and its
// instances, each in a private HOME.
#pragma once

#include "KxAAXWrapperParameters.h"
#include "KxTestHome.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// The description's component order: mono first, then stereo.
enum class Channels { mono = 0, stereo = 1 };

// [main thread] the product through the library linked into this program.
std::unique_ptr<AAXHostPlugin> loadLinkedProduct();
// [main thread] the product through the bundle the build made.
std::unique_ptr<AAXHostPlugin> loadBundle();
// [main thread] an initialised instance; fails the test when none can be made.
std::unique_ptr<AAXHostInstance> makeInstance(AAXHostPlugin& plugin, Channels channels = Channels::stereo,
                                              const AAXHostSettings& settings = {});
// The wrapper behind an instance of the linked library.
KxAAXWrapperParameters* wrapperOf(AAXHostInstance& instance);
// The state chunk's bytes.
std::vector<unsigned char> stateBytes(AAXHostInstance& instance);

// Stereo buffers for render calls.
struct AudioBlock {
    explicit AudioBlock(int frames, int channels = 2);
    // Copies the signal into every input channel (the buffers stay where they are).
    void setInput(const std::vector<float>& signal);
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> inPointers;
    std::vector<float*> outPointers;
};

// Every test runs in a fresh HOME with the linked product loaded.
class KxAAXWrapperTest : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<AAXHostPlugin> plugin;
};

} // namespace kxtest
