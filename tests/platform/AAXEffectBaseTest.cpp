/*
 * Exercises the effect base classes directly, with a host controller or with none. TwoParameters
 * registers its parameters and packets during Initialize; a changed value marks its packet dirty,
 * and GenerateCoefficients posts the dirty packets to the controller's ports, where the tests read
 * their bytes and counts. The chunk tests move state between effects as plain payload bytes, with
 * chunkOf and setChunk adding and removing the header. The last two tests use the description
 * classes alone and check which registrations are refused and how properties are kept.
 */
#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CCollection.h"
#include "AAX_CControlChunk.h"
#include "AAX_CEffectParameters.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_SPlugInChunk.h"
#include "host/AAXHostController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Serves as a render procedure by its address alone: the description test registers it and later
// compares the stored pointer.
void noProcess(void* const[], const void*) {}
AAX_CEffectParameters* noParameters() { return nullptr; }

// An effect with two parameters, a value packet on port 0 and a generated
// packet on port 1.
class TwoParameters : public AAX_CEffectParameters {
public:
    // Reached through Initialize, so a test must call that before it touches a parameter. The
    // order of the two AddParameter calls is also the order of the entries in the control chunk.
    AAX_Result EffectInit() override {
        mParameterManager.AddParameter(new AAX_CParameter<float>(
            "0", "Level", 0.5f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f), AAX_CNumberDisplayDelegate<float>()));
        mParameterManager.AddParameter(new AAX_CParameter<bool>(
            "1", "On", false, AAX_CBinaryTaperDelegate<bool>(), AAX_CBinaryDisplayDelegate<bool>("Off", "On")));
        // This packet bears the identifier of the "On" parameter and has no generator, so port 0
        // receives that parameter's value: 0 for off, 1 for on.
        mPacketDispatcher.RegisterPacket("1", 0);
        mPacketDispatcher.RegisterPacket("count", 1, this, &TwoParameters::Count);
        return AAX_SUCCESS;
    }
    // Writes a running number as the packet's content, so the word on port 1 tells how many times
    // the generator has run, not just that something arrived.
    AAX_Result Count(AAX_CPacket& packet) {
        packet.SetSize(4);
        *packet.GetPtr<std::int32_t>() = ++generated;
        return AAX_SUCCESS;
    }
    // No parameter is called "count", so a value change does not mark this packet; after the first
    // delivery a test has to do it here.
    void DirtyCount() { mPacketDispatcher.SetDirty("count"); }
    std::int32_t generated = 0;
};

// Copies the word out with memcpy, so the port's storage needs no particular alignment. The port
// must have been added with at least four bytes.
std::int32_t portWord(const AAXHostController& host, AAX_CFieldIndex port) {
    std::int32_t word = 0;
    std::memcpy(&word, host.PortData(port), 4);
    return word;
}

// Returns the payload of the control chunk without its header, so the states of two effects
// compare directly. When GetChunk fails the vector still has the announced size but its content
// means nothing, so callers look at the result first.
std::vector<unsigned char> chunkOf(AAX_CEffectParameters& effect, AAX_Result* result) {
    std::uint32_t size = 0;
    *result = effect.GetChunkSize(AAX_CControlChunk::kID, &size);
    std::vector<unsigned char> block(AAX_PlugInChunkAllocationSize(size));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
    // GetChunk compares this field with the size it needs and refuses a mismatch, so it has to be
    // set before the call.
    chunk->fSize = static_cast<std::int32_t>(size);
    if (*result == AAX_SUCCESS) {
        *result = effect.GetChunk(AAX_CControlChunk::kID, chunk);
    }
    return std::vector<unsigned char>(block.data() + kAAX_PlugInChunkHeaderSize,
                                      block.data() + kAAX_PlugInChunkHeaderSize + size);
}

// Puts a header in front of the bytes and hands the block to SetChunk. The block starts zeroed and
// only the size is filled in, so the chunk's identity travels in the id argument alone.
AAX_Result setChunk(AAX_CEffectParameters& effect, AAX_CTypeID id, const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> block(AAX_PlugInChunkAllocationSize(bytes.size()));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
    chunk->fSize = static_cast<std::int32_t>(bytes.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) {
        std::memcpy(block.data() + kAAX_PlugInChunkHeaderSize, bytes.data(), bytes.size());
    }
    return effect.SetChunk(id, chunk);
}

} // namespace

TEST(AAXEffectParameters, UpdateStoresCountsAndDirtiesOnlyRealChanges) {
    AAXHostController host(AAXHostSettings{});
    // Four bytes match what both packets carry: a 32-bit word each.
    host.AddPort(0, 4);
    host.AddPort(1, 4);
    TwoParameters effect;
    ASSERT_EQ(effect.Initialize(&host), AAX_SUCCESS);
    EXPECT_EQ(effect.Controller(), &host);
    EXPECT_EQ(effect.Transport(), &host.Transport());

    // An unknown identifier is refused and leaves the change count alone, which is still 1 after
    // the one real change below.
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("9", 0.5, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    // Both packets are dirty from registration.
    EXPECT_EQ(effect.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_EQ(host.PacketCount(0), 1u);
    EXPECT_EQ(host.PacketCount(1), 1u);
    // The parameter starts off, so its word is 0, while the generator's first run wrote 1.
    EXPECT_EQ(portWord(host, 0), 0);
    EXPECT_EQ(portWord(host, 1), 1);

    // The parameter is a switch, so 0.8 turns it on and 0.9 finds it on already. With the
    // unchanged 0.5 of "0", three updates make one change.
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("1", 0.8, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("1", 0.9, AAX_eUpdateSource_Parameter), AAX_SUCCESS); // still on
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("0", 0.5, AAX_eUpdateSource_Parameter), AAX_SUCCESS); // same
    // Starts at a value no count can have, so a call that stored nothing would show.
    std::int32_t changes = -1;
    effect.GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 1);
    effect.GenerateCoefficients();
    EXPECT_EQ(host.PacketCount(0), 2u);
    EXPECT_EQ(portWord(host, 0), 1);
    EXPECT_EQ(host.PacketCount(1), 1u); // not dirty again
    effect.DirtyCount();
    effect.GenerateCoefficients();
    EXPECT_EQ(portWord(host, 1), 2);
    double value = 0.0;
    effect.GetParameterNormalizedValue("1", &value);
    // The value reads back as the switch's position, 1.0, not as the 0.8 that was sent.
    EXPECT_EQ(value, 1.0);
}

TEST(AAXEffectParameters, WithoutAHostThereIsNoTransportAndNoPacketDelivery) {
    TwoParameters effect;
    ASSERT_EQ(effect.Initialize(nullptr), AAX_SUCCESS);
    EXPECT_EQ(effect.Controller(), nullptr);
    EXPECT_EQ(effect.Transport(), nullptr);
    // The call fails before any generator runs, which the untouched counter confirms.
    EXPECT_EQ(effect.GenerateCoefficients(), AAX_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(effect.generated, 0);
}

// Port 0 is left out, so the packet "1" has nowhere to go. The dispatcher must carry on to port 1
// and still return the error, or one missing port would silence the packets after it.
TEST(AAXEffectParameters, ThePacketOfAMissingPortIsReportedAndTheOthersArrive) {
    AAXHostController host(AAXHostSettings{});
    host.AddPort(1, 4);
    TwoParameters effect;
    effect.Initialize(&host);
    EXPECT_EQ(effect.GenerateCoefficients(), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(host.PacketCount(1), 1u);
}

TEST(AAXEffectParameters, AutomationGoesThroughTheHostAndUnknownIdentifiersAreRefused) {
    AAXHostController host(AAXHostSettings{});
    TwoParameters effect;
    effect.Initialize(&host);
    EXPECT_EQ(effect.TouchParameter("0"), AAX_SUCCESS);
    EXPECT_EQ(effect.SetParameterNormalizedValue("0", 0.25), AAX_SUCCESS);
    EXPECT_EQ(effect.ReleaseParameter("0"), AAX_SUCCESS);
    EXPECT_EQ(effect.SetParameterNormalizedValue("x", 0.25), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect.TouchParameter("x"), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect.ReleaseParameter("x"), AAX_ERROR_INVALID_PARAMETER_ID);
    // The three refused calls on "x" leave no trace in the log, and the accepted ones stand in the
    // order touch, set, release.
    EXPECT_EQ(host.AutomationTexts(), (std::vector<std::string>{"touch 0", "set 0 0.25", "release 0"}));
    AAX_CString bypass;
    effect.GetMasterBypassParameter(&bypass);
    EXPECT_STREQ(bypass.Get(), AAX_CEffectParameters::kMasterBypassID);
}

TEST(AAXEffectParameters, ControlChunkRestoresEveryParameter) {
    TwoParameters saved;
    saved.Initialize(nullptr);
    // Both values differ from the defaults, 0.5 and off, so a restore that did nothing could not
    // pass. 0.125 is exact in float and in double.
    saved.UpdateParameterNormalizedValue("0", 0.125, AAX_eUpdateSource_Parameter);
    saved.UpdateParameterNormalizedValue("1", 1.0, AAX_eUpdateSource_Parameter);
    std::int32_t count = 0;
    AAX_CTypeID id = 0;
    saved.GetNumberOfChunks(&count);
    saved.GetChunkIDFromIndex(0, &id);
    EXPECT_EQ(count, 1);
    // Spelled out rather than taken from kID, so a changed constant fails here instead of making
    // stored state unreadable.
    EXPECT_EQ(id, AAX_FourCC('e', 'l', 'c', 'k'));
    EXPECT_EQ(saved.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    AAX_Result result = AAX_ERROR_UNIMPLEMENTED;
    const std::vector<unsigned char> bytes = chunkOf(saved, &result);
    ASSERT_EQ(result, AAX_SUCCESS);
    // version, count, then "0" and "1" with their values
    ASSERT_EQ(bytes.size(), 8u + 2u * (4u + 1u + 8u));

    TwoParameters restored;
    restored.Initialize(nullptr);
    EXPECT_EQ(setChunk(restored, AAX_CControlChunk::kID, bytes), AAX_SUCCESS);
    double value = 0.0;
    restored.GetParameterNormalizedValue("0", &value);
    EXPECT_EQ(value, 0.125);
    restored.GetParameterNormalizedValue("1", &value);
    EXPECT_EQ(value, 1.0);
    // Saving again must give identical bytes, which also proves the order and the encoding stable.
    EXPECT_EQ(chunkOf(restored, &result), bytes);
}

TEST(AAXEffectParameters, UnknownChunksAndTooSmallChunkAreasAreRefused) {
    TwoParameters effect;
    effect.Initialize(nullptr);
    // Starts at 99 so that the zero below is seen to be written by the refusing call.
    std::uint32_t size = 99;
    EXPECT_EQ(effect.GetChunkSize(AAX_FourCC('k', 'x', 'z', 'e'), &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    AAX_SPlugInChunk chunk{};
    // Two parameters need 34 bytes, so 8 is too small. The refusal must come before anything is
    // written, since no payload area follows this header.
    chunk.fSize = 8;
    EXPECT_EQ(effect.GetChunk(AAX_CControlChunk::kID, &chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(effect.GetChunk(AAX_FourCC('a', 'b', 'c', 'd'), &chunk), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(effect.SetChunk(AAX_FourCC('a', 'b', 'c', 'd'), &chunk), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(effect.SetChunk(AAX_CControlChunk::kID, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AAXEffectParameters, HostileControlChunksChangeNothing) {
    TwoParameters source;
    source.Initialize(nullptr);
    AAX_Result result = AAX_SUCCESS;
    const std::vector<unsigned char> good = chunkOf(source, &result);
    std::vector<std::vector<unsigned char>> hostile;
    // Every shorter prefix of the 34 bytes, from 0 to 33. From a cut at 21 on, the first entry is
    // complete (8 + 13 bytes), so a reader that applied values while still parsing would set "0"
    // before it noticed the missing rest.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        hostile.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    // Overwrites one 32-bit word of a valid chunk: offset 0 is the version, 4 the count and 8 the
    // length of the first identifier.
    auto patched = [&](std::size_t at, std::uint32_t word) {
        std::vector<unsigned char> bytes = good;
        std::memcpy(bytes.data() + at, &word, 4);
        return bytes;
    };
    hostile.push_back(patched(0, 2));           // version
    hostile.push_back(patched(4, 0x7FFFFFFF));  // count
    hostile.push_back(patched(4, 0xFFFFFFFF));  // negative count
    hostile.push_back(patched(8, 0xFFFFFFF0));  // identifier length
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        std::vector<unsigned char> bytes(random() % 64);
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(random());
        }
        hostile.push_back(bytes);
    }
    TwoParameters target;
    target.Initialize(nullptr);
    // 0.75 differs from the 0.5 stored in the source's chunk, so a partly applied chunk shows as a
    // changed value.
    target.UpdateParameterNormalizedValue("0", 0.75, AAX_eUpdateSource_Parameter);
    int refused = 0;
    for (const auto& bytes : hostile) {
        // Random bytes are not required to be refused; the rule checked is that a refused chunk
        // leaves the old value in place.
        if (setChunk(target, AAX_CControlChunk::kID, bytes) != AAX_SUCCESS) {
            ++refused;
            double value = 0.0;
            target.GetParameterNormalizedValue("0", &value);
            ASSERT_EQ(value, 0.75);
        }
    }
    EXPECT_GE(refused, static_cast<int>(good.size()) + 4);
}

TEST(AAXDescription, DescriptorsRefuseWhatAHostCouldNotUse) {
    AAX_CCollection collection;
    AAX_IEffectDescriptor* effect = collection.NewDescriptor();
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    EXPECT_EQ(component->AddAudioIn(1), AAX_SUCCESS);
    // Inputs and outputs share one set of field numbers, so 1 is taken although the first use was
    // an input.
    EXPECT_EQ(component->AddAudioOut(1), AAX_ERROR_DUPLICATE_ID);
    EXPECT_EQ(component->AddAudioOut(64), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(component->AddAudioOut(-1), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(component->AddDataInPort(2, 0, AAX_eDataInPortType_Buffered), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(component->AddDataInPort(2, 65, AAX_eDataInPortType_Buffered), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(component->AddMIDINode(3, AAX_eMIDINodeType_LocalInput, nullptr, 1), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(effect->AddComponent(component), AAX_ERROR_INVALID_ARGUMENT); // no render procedure
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    // The property map must carry the native identifier before the procedure is added; a second
    // procedure with the same identifier is refused as a duplicate below.
    properties->AddProperty(AAX_eProperty_PlugInID_Native, 77);
    EXPECT_EQ(component->AddProcessProc_Native(nullptr, properties, nullptr, nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(component->AddProcessProc_Native(&noProcess, properties, nullptr, nullptr, nullptr), AAX_SUCCESS);
    EXPECT_EQ(component->AddProcessProc_Native(&noProcess, properties, nullptr, nullptr, nullptr),
              AAX_ERROR_DUPLICATE_ID);
    // Succeeds now that a render procedure is present; the same call failed above.
    EXPECT_EQ(effect->AddComponent(component), AAX_SUCCESS);
    EXPECT_EQ(effect->AddComponent(component), AAX_ERROR_DUPLICATE_ID); // same native code
    EXPECT_EQ(effect->AddComponent(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(effect->AddProcPtr(&noParameters, 0), AAX_SUCCESS);
    EXPECT_EQ(effect->AddProcPtr(&noParameters, 0), AAX_ERROR_DUPLICATE_ID);
    EXPECT_EQ(effect->AddProcPtr(static_cast<void*>(nullptr), 1), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(effect->AddProcPtr(&noParameters, 7), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(collection.AddEffect("", effect), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(collection.AddEffect("com.example.aax.One", nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(collection.AddEffect("com.example.aax.One", effect), AAX_SUCCESS);
    EXPECT_EQ(collection.AddEffect("com.example.aax.One", effect), AAX_ERROR_DUPLICATE_ID);
    ASSERT_EQ(collection.Data().effects.size(), 1u);
    const AAX_SEffectData& described = collection.Data().effects[0];
    ASSERT_EQ(described.components.size(), 1u);
    // The description reaches the collection complete: the component carries the procedure's
    // address and the property list given with it.
    EXPECT_EQ(described.components[0].process, &noProcess);
    EXPECT_EQ(described.components[0].properties, (AAX_SPropertyList{{AAX_eProperty_PlugInID_Native, 77}}));
}

// Setting a property again replaces its value in place, so CanBypass stays in front with 0 instead
// of moving behind the stem format. Anyone comparing whole lists relies on that order.
TEST(AAXDescription, PropertiesKeepTheirFirstPlaceAndTheLastValue) {
    AAX_CPropertyMap map;
    map.AddProperty(AAX_eProperty_CanBypass, 1);
    map.AddProperty(AAX_eProperty_InputStemFormat, 1);
    map.AddProperty(AAX_eProperty_CanBypass, 0);
    EXPECT_EQ(map.Properties(),
              (AAX_SPropertyList{{AAX_eProperty_CanBypass, 0}, {AAX_eProperty_InputStemFormat, 1}}));
    // A failed lookup must leave the caller's variable alone, so a default stored beforehand
    // survives.
    AAX_CPropertyValue value = -1;
    EXPECT_FALSE(map.GetProperty(AAX_eProperty_OutputStemFormat, &value));
    EXPECT_EQ(value, -1);
}
