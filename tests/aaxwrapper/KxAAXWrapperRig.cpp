/*
 * Loads the product, makes instances of it and gives the wrapper tests access to the wrapper, the
 * state bytes and render buffers. The loaders and makeInstance record a test failure with the
 * host's error text but still return the empty pointer, so callers have to assert on the result
 * before using it.
 */
#include "KxAAXWrapperRig.h"

#include "AAX_CACFEffectParameters.h"
#include "KxAAXDescription.h"
#include "KxAAXWrapper.h"
#include "host/AAXHostLinked.h"

#include <algorithm>

namespace kxtest {

std::unique_ptr<AAXHostPlugin> loadLinkedProduct() {
    std::string error;
    auto loaded = AAXHostPlugin::Create(AAXHostLinkedEntryPoints(), &error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
}

std::unique_ptr<AAXHostPlugin> loadBundle() {
    std::string error;
    auto loaded = AAXHostPlugin::Load(KX_ZELVATREM_BUNDLE, &error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
}

std::unique_ptr<AAXHostInstance> makeInstance(AAXHostPlugin& plugin, Channels channels,
                                              const AAXHostSettings& settings) {
    std::string error;
    auto instance = AAXHostInstance::Create(plugin, 0, static_cast<std::size_t>(channels), settings, &error);
    EXPECT_TRUE(instance) << error;
    return instance;
}

KxAAXWrapperParameters* wrapperOf(AAXHostInstance& instance) {
    // Two steps down: from the host's effect to the library's handle class, then from the effect
    // inside it to the wrapper. Either cast failing gives a null result.
    auto* handle = dynamic_cast<AAX_CACFEffectParameters*>(&instance.Effect());
    return handle != nullptr ? dynamic_cast<KxAAXWrapperParameters*>(handle->Effect()) : nullptr;
}

std::vector<unsigned char> stateBytes(AAXHostInstance& instance) {
    std::vector<unsigned char> bytes;
    EXPECT_EQ(instance.ChunkBytes(KxAAXDescription::kProductID, bytes), AAX_SUCCESS);
    return bytes;
}

AudioBlock::AudioBlock(int frames, int channels)
    : in(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames), 0.0f)),
      out(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames), 0.0f)) {
    // The pointers are taken once the vectors have their final size; resizing a channel later
    // would leave them dangling.
    for (int c = 0; c < channels; ++c) {
        inPointers.push_back(in[static_cast<std::size_t>(c)].data());
        outPointers.push_back(out[static_cast<std::size_t>(c)].data());
    }
}

void AudioBlock::setInput(const std::vector<float>& signal) {
    for (auto& channel : in) {
        // Copies the shorter of the two lengths, so a short signal leaves the channel's tail as it
        // was.
        std::copy_n(signal.begin(), std::min(signal.size(), channel.size()), channel.begin());
    }
}

void KxAAXWrapperTest::SetUp() {
    TempHomeTest::SetUp();
    plugin = loadLinkedProduct();
    ASSERT_TRUE(plugin);
}

void KxAAXWrapperTest::TearDown() {
    // The plug-in goes before the base class ends the test's home; instances are locals of the
    // test body and are already gone by then.
    plugin.reset();
    TempHomeTest::TearDown();
}

} // namespace kxtest
