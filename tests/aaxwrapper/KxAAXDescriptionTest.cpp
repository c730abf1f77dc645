/*
 * Checks what the plug-in tells an AAX host about itself: identifier, names, properties, and the
 * fields and render procedure of its mono and stereo components. Most tests let describeEffects
 * fill a recording collection and then compare the recorded data, while the last one describes
 * single components directly. Failures inside the description are seen through a global
 * host-services hook, which a recorder object occupies for as long as it lives.
 */
#include "AAX_CCollection.h"
#include "AAX_CHostServices.h"
#include "AAX_IACFHostServices.h"
#include "KxAAXDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The procedures are not called for their effect: the tests compare their addresses, which is why
// mono and stereo have one each.
void monoRender(void* const[], const void*) {}
void stereoRender(void* const[], const void*) {}
AAX_CEffectParameters* createParameters() { return nullptr; }
AAX_IEffectGUI* createView() { return nullptr; }

// Shared by all tests. The order is mono, stereo, parameters, view; a test that needs a gap
// changes a copy.
const KxAAXDescription::Procedures kProcedures{&monoRender, &stereoRender, &createParameters, &createView};

// Packs four characters into one number in the type that property lists hold.
AAX_CPropertyValue code(char a, char b, char c, char d) {
    return static_cast<AAX_CPropertyValue>(AAX_FourCC(a, b, c, d));
}

// Records assertion failures while it lives.
class AssertRecorder : public AAX_IACFHostServices {
public:
    // Registers this object for the whole process, so only one recorder may live at a time.
    AssertRecorder() { AAX_CHostServices::Set(this); }
    // Taken back before the object goes, or a later assertion would call into a dead recorder.
    ~AssertRecorder() { AAX_CHostServices::Set(nullptr); }
    AAX_Result HandleAssertFailure(const char* file, std::int32_t line, const char* note,
                                   std::int32_t flags) override {
        reports.push_back(std::string(file) + ":" + std::to_string(line) + " " + note + " " + std::to_string(flags));
        return AAX_SUCCESS;
    }
    std::vector<std::string> reports;
};

// A collection that has no descriptor to give. It counts the other calls, so a test can tell that
// nothing was registered after the refusal.
class NoDescriptors : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override { return nullptr; }
    // The comma expression counts the call and then returns success.
    AAX_Result AddEffect(const char*, AAX_IEffectDescriptor*) override { return ++calls, AAX_SUCCESS; }
    AAX_Result SetManufacturerName(const char*) override { return ++calls, AAX_SUCCESS; }
    AAX_Result AddPackageName(const char*) override { return ++calls, AAX_SUCCESS; }
    int calls = 0;
};

// Compares a component's fields with the fixed table, in the order of declaration. That order is
// not the order of the indices: index 0 comes fourth, and 5 is left out.
void expectFields(const AAX_SComponentData& component) {
    struct Field {
        AAX_CFieldIndex index;
        AAX_EFieldKind kind;
        std::uint32_t size;
        std::int32_t type;
    };
    // Each row is index, kind, size and type. Only the two data ports have a size and a type, with
    // 4 and 8 bytes.
    const Field expected[] = {{1, AAX_EFieldKind::AudioIn, 0, 0},           {2, AAX_EFieldKind::AudioOut, 0, 0},
                              {3, AAX_EFieldKind::AudioBufferLength, 0, 0}, {0, AAX_EFieldKind::DataInPort, 4, 1},
                              {6, AAX_EFieldKind::DataInPort, 8, 1},        {4, AAX_EFieldKind::MIDINode, 0, 0}};
    // Must hold before the loop indexes six fields. A failure here leaves only this helper, and
    // the calling test carries on.
    ASSERT_EQ(component.fields.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(component.fields[i].index, expected[i].index) << i;
        EXPECT_EQ(component.fields[i].kind, expected[i].kind) << i;
        EXPECT_EQ(component.fields[i].size, expected[i].size) << i;
        EXPECT_EQ(component.fields[i].type, expected[i].type) << i;
    }
    EXPECT_EQ(component.fields[5].name, "Zelvatrem");
    EXPECT_EQ(component.fields[5].channelMask, 1u);
}

} // namespace

TEST(KxAAXDescription, TheEffectIdentifierIsTheNineteenCharacterPrefixAndTheProductName) {
    // The lengths add up as 15 + 4 + 9 = 28: a prefix whose first 15 characters are not compared,
    // then "aax." and the product name.
    const std::string id = KxAAXDescription::kEffectID;
    EXPECT_EQ(id.size(), 28u);
    EXPECT_EQ(id.substr(15, 4), "aax.");
    EXPECT_EQ(id.substr(19), "Zelvatrem");
}

TEST(KxAAXDescription, DescribesOneEffectWithAMonoAndAStereoComponent) {
    // Created before the description runs, so that the last line can show that no assertion fired
    // on the way.
    AssertRecorder asserts;
    AAX_CCollection collection;
    ASSERT_EQ(KxAAXDescription::describeEffects(&collection, kProcedures), AAX_SUCCESS);
    const AAX_SCollectionData& d = collection.Data();
    EXPECT_EQ(d.manufacturer, "Quintavelle");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"Zelvatrem"});
    // Fatal on a mismatch, because the next line takes the first element.
    ASSERT_EQ(d.effects.size(), 1u);
    const AAX_SEffectData& e = d.effects[0];
    EXPECT_EQ(e.id, KxAAXDescription::kEffectID);
    EXPECT_EQ(e.names, std::vector<std::string>{"Zelvatrem"});
    EXPECT_EQ(e.categories, std::vector<std::uint32_t>{0x2000});
    EXPECT_EQ(e.properties,
              (AAX_SPropertyList{{11, code('Q', 'n', 'v', 'l')}, {12, code('k', 'x', 'z', 'e')}, {60, 1}, {151, 0}}));
    ASSERT_EQ(e.procs.size(), 2u);
    // Procedure id 0 belongs to the parameters' factory and id 1 to the view's. Compared as void
    // pointers, the form in which the collection keeps them.
    EXPECT_EQ(e.procs[0], (std::pair<AAX_CProcPtrID, void*>{0, reinterpret_cast<void*>(&createParameters)}));
    EXPECT_EQ(e.procs[1], (std::pair<AAX_CProcPtrID, void*>{1, reinterpret_cast<void*>(&createView)}));
    ASSERT_EQ(e.components.size(), 2u);
    expectFields(e.components[0]);
    expectFields(e.components[1]);
    // The two components share property 60 and differ in the values of 51, 52 and 13.
    EXPECT_EQ(e.components[0].properties, (AAX_SPropertyList{{60, 1}, {51, 1}, {52, 1}, {13, code('Z', 'M', 'Q', 'T')}}));
    EXPECT_EQ(e.components[1].properties,
              (AAX_SPropertyList{{60, 1}, {51, 0x10002}, {52, 0x10002}, {13, code('Z', 'S', 'Q', 'T')}}));
    EXPECT_EQ(e.components[0].process, reinterpret_cast<AAX_CProcessProc>(&monoRender));
    EXPECT_EQ(e.components[1].process, reinterpret_cast<AAX_CProcessProc>(&stereoRender));
    // Only a render procedure is registered; the optional start-up and background ones stay null.
    EXPECT_EQ(e.components[0].instanceInit, nullptr);
    EXPECT_EQ(e.components[0].background, nullptr);
    for (const auto& component : e.components) {
        for (const auto& field : component.fields) {
            EXPECT_NE(field.index, 5); // declared nowhere
        }
    }
    EXPECT_TRUE(asserts.reports.empty());
}

// An absent collection and one without descriptors end in the same error.
TEST(KxAAXDescription, NoDescriptorFromTheCollectionRegistersNothing) {
    NoDescriptors collection;
    EXPECT_EQ(KxAAXDescription::describeEffects(&collection, kProcedures), AAX_ERROR_NULL_OBJECT);
    // Zero calls means that the descriptor is asked for first: not even the manufacturer's name
    // has been set when it fails.
    EXPECT_EQ(collection.calls, 0);
    EXPECT_EQ(KxAAXDescription::describeEffects(nullptr, kProcedures), AAX_ERROR_NULL_OBJECT);
}

// A refused component is not fatal. Even with both refused the call succeeds, and the effect is
// registered with its two factories and no component.
TEST(KxAAXDescription, ARefusedComponentIsReportedWithItsLineAndTheRestIsRegistered) {
    struct Case {
        bool monoRefused;
        bool stereoRefused;
        std::vector<std::string> reports;
        std::size_t components;
    };
    // Each refusal reports its own line, 145 for mono and 150 for stereo, and takes one from the
    // component count. With both refused, mono is reported first.
    const Case cases[] = {
        {true, false, {"Shared/AAXWrapper/KxAAXWrapper:145 err == 0 1"}, 1},
        {false, true, {"Shared/AAXWrapper/KxAAXWrapper:150 err == 0 1"}, 1},
        {true, true, {"Shared/AAXWrapper/KxAAXWrapper:145 err == 0 1", "Shared/AAXWrapper/KxAAXWrapper:150 err == 0 1"}, 0},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the reports of one case do not run into the next.
        AssertRecorder asserts;
        // A copy, as the cases below clear pointers that the other tests still need.
        KxAAXDescription::Procedures procedures = kProcedures;
        // The library refuses a component without a render procedure.
        if (c.monoRefused) {
            procedures.mono = nullptr;
        }
        if (c.stereoRefused) {
            procedures.stereo = nullptr;
        }
        AAX_CCollection collection;
        EXPECT_EQ(KxAAXDescription::describeEffects(&collection, procedures), AAX_SUCCESS);
        EXPECT_EQ(asserts.reports, c.reports);
        ASSERT_EQ(collection.Data().effects.size(), 1u);
        EXPECT_EQ(collection.Data().effects[0].components.size(), c.components);
        EXPECT_EQ(collection.Data().effects[0].procs.size(), 2u);
    }
}

// The third case is a stem format that is neither mono nor stereo: its fields are still declared,
// but it gets no properties and no render procedure.
TEST(KxAAXDescription, AStandAloneComponentGetsAProcedureOnlyForMonoAndStereo) {
    struct Case {
        AAX_EStemFormat stem;
        AAX_SPropertyList properties;
        AAX_CProcessProc process;
    };
    const Case cases[] = {
        {AAX_eStemFormat_Mono, {{60, 1}, {51, 1}, {52, 1}, {13, code('Z', 'M', 'Q', 'T')}},
         reinterpret_cast<AAX_CProcessProc>(&monoRender)},
        {AAX_eStemFormat_Stereo, {{60, 1}, {51, 0x10002}, {52, 0x10002}, {13, code('Z', 'S', 'Q', 'T')}},
         reinterpret_cast<AAX_CProcessProc>(&stereoRender)},
        {static_cast<AAX_EStemFormat>(0x20003), {}, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh descriptor per case, since describing adds to what is already there.
        AAX_CComponentDescriptor component;
        KxAAXDescription::describeAlgComponent(c.stem, component, kProcedures);
        expectFields(component.Data());
        EXPECT_EQ(component.Data().properties, c.properties);
        EXPECT_EQ(component.Data().process, c.process);
    }
}
