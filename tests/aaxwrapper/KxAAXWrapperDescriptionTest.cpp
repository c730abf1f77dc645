/*
 * Compares what the product tells the host with fixed expectations: the effect's description, its
 * two components, its parameter list and the bundle's exported functions. One shared check serves
 * both the product linked into the test and the built bundle, so the two ways of loading cannot
 * drift apart. The parameter tests create an instance and compare the host's list with the record
 * tables and with the values the plug-in object holds.
 */
#include "KxAAXDescription.h"
#include "KxAAXWrapperRig.h"
#include "KxLibraryStartup.h"
#include "KxUniClient.h"
#include "../plugin/object/ParameterTableExpectations.h"

#include <dlfcn.h>

#include <map>

namespace {

using kxtest::KxAAXWrapperTest;

AAX_CPropertyValue code(char a, char b, char c, char d) {
    return static_cast<AAX_CPropertyValue>(AAX_FourCC(a, b, c, d));
}

// What the host sees of the product's effect, whichever way it was loaded.
void expectProductDescription(const AAXHostPlugin& plugin) {
    const AAX_SCollectionData& d = plugin.Description();
    EXPECT_EQ(d.manufacturer, "Quintavelle");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"Zelvatrem"});
    // Guards the access to the first effect. A fatal failure leaves only this helper, so the
    // calling test still goes on with its own checks.
    ASSERT_EQ(d.effects.size(), 1u);
    const AAX_SEffectData& e = d.effects[0];
    EXPECT_EQ(e.id, "com.quintavelleaax.Zelvatrem");
    EXPECT_EQ(e.names, std::vector<std::string>{"Zelvatrem"});
    EXPECT_EQ(e.categories, std::vector<std::uint32_t>{0x2000});
    EXPECT_EQ(e.properties,
              (AAX_SPropertyList{{11, code('Q', 'n', 'v', 'l')}, {12, code('k', 'x', 'z', 'e')}, {60, 1}, {151, 0}}));
    ASSERT_EQ(e.procs.size(), 2u);
    EXPECT_EQ(e.procs[0].first, 0);
    EXPECT_EQ(e.procs[1].first, 1);
    ASSERT_EQ(e.components.size(), 2u);
    // The order is part of the check: the mono component comes first and the stereo one second,
    // and the loop below uses one index for both lists.
    const AAX_SPropertyList expected[] = {
        {{60, 1}, {51, 1}, {52, 1}, {13, code('Z', 'M', 'Q', 'T')}},
        {{60, 1}, {51, 0x10002}, {52, 0x10002}, {13, code('Z', 'S', 'Q', 'T')}}};
    for (std::size_t c = 0; c < 2; ++c) {
        const AAX_SComponentData& component = e.components[c];
        EXPECT_EQ(component.properties, expected[c]) << c;
        EXPECT_NE(component.process, nullptr) << c;
        // The position in the list and the field's own index differ: the MIDI input is the sixth
        // entry but carries index 4.
        ASSERT_EQ(component.fields.size(), 6u);
        const AAX_SFieldData& midi = component.fields[5];
        EXPECT_EQ(midi.index, 4);
        EXPECT_EQ(midi.kind, AAX_EFieldKind::MIDINode);
        EXPECT_EQ(midi.type, 0); // local input
        EXPECT_EQ(midi.name, "Zelvatrem");
        EXPECT_EQ(midi.channelMask, 1u);
    }
    // Each component needs its own process function; sharing one would pass the null checks above.
    EXPECT_NE(e.components[0].process, e.components[1].process);
}

struct ExpectedParameter {
    std::string name;
    bool isSwitch;
};

// The 117 host parameters, from the published record tables (host index = paramId).
std::map<int, ExpectedParameter> expectedHostParameters() {
    std::map<int, ExpectedParameter> list;
    for (const auto& record : kxtest::kExpectedRecords) {
        // Records outside 0 to 116 are not offered to the host and must not add to the count.
        if (record.paramId < 0 || record.paramId > 116) {
            continue;
        }
        list[record.paramId] = {record.name, record.isSwitch};
    }
    return list;
}

} // namespace

TEST_F(KxAAXWrapperTest, TheHostSeesOneEffectWithAMonoAndAStereoComponentAndTheirMidiInput) {
    expectProductDescription(*plugin);
    EXPECT_TRUE(plugin->AssertFailures().empty());
}

TEST(KxAAXWrapperLibrary, DescribingTheProductStartsTheCoreLibrary) {
    // An earlier test in the same process may have started the library, so it is shut down first.
    // Otherwise the check after loading would prove nothing.
    KxLibraryShutdown();
    ASSERT_FALSE(KxLibraryIsStarted());
    auto product = kxtest::loadLinkedProduct();
    ASSERT_TRUE(product);
    EXPECT_TRUE(KxLibraryIsStarted());
    EXPECT_NE(gMyFont, nullptr);
}

TEST_F(KxAAXWrapperTest, TheEffectOffersTheMasterBypassAndTheHundredSeventeenPluginParameters) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient* object = kxtest::wrapperOf(*instance)->plugin;
    const std::vector<AAXHostParameterInfo> parameters = instance->Parameters();
    // 118 is the master bypass plus 117 plug-in parameters. The bypass comes first, so plug-in
    // parameter i is found at i + 1.
    ASSERT_EQ(parameters.size(), 118u);

    const AAXHostParameterInfo& bypass = parameters[0];
    EXPECT_EQ(bypass.id, instance->BypassID());
    EXPECT_EQ(bypass.name, "Master Bypass");
    EXPECT_EQ(bypass.steps, 2);
    EXPECT_EQ(bypass.type, 0);
    EXPECT_TRUE(bypass.automatable);
    EXPECT_EQ(bypass.defaultValue, 0.0);
    EXPECT_EQ(instance->ParameterText(bypass.id, 0.0), "bypass");
    EXPECT_EQ(instance->ParameterText(bypass.id, 1.0), "on");

    const auto expected = expectedHostParameters();
    // The keys are distinct and lie within 0 to 116, so a size of 117 means that there is no gap
    // and at() below cannot throw.
    ASSERT_EQ(expected.size(), 117u);
    for (int i = 0; i < 117; ++i) {
        SCOPED_TRACE(i);
        const AAXHostParameterInfo& p = parameters[static_cast<std::size_t>(i) + 1];
        const ExpectedParameter& e = expected.at(i);
        EXPECT_EQ(p.id, std::to_string(i));
        EXPECT_EQ(p.name, e.name);
        EXPECT_TRUE(p.automatable);
        // The default is what the plug-in object holds when the list is built.
        const double start = object->getParameter(i);
        // A switch shows the host a clean 0 or 1, with 0.5 counting as on. Any other parameter
        // keeps its value and reports the largest 32-bit signed integer as its number of steps.
        if (e.isSwitch) {
            EXPECT_EQ(p.steps, 2);
            EXPECT_EQ(p.defaultValue, start >= 0.5 ? 1.0 : 0.0);
            EXPECT_EQ(instance->ParameterText(p.id, 0.0), "Off");
            EXPECT_EQ(instance->ParameterText(p.id, 1.0), "On");
        } else {
            EXPECT_EQ(p.steps, 2147483647);
            EXPECT_NEAR(p.defaultValue, start, 1e-6);
            EXPECT_EQ(instance->ParameterText(p.id, 0.25), "25.00%");
            EXPECT_EQ(instance->ParameterText(p.id, 1.0), "100.00%");
        }
        // What the host shows is what the plug-in object holds.
        EXPECT_NEAR(*instance->ParameterValue(p.id), p.defaultValue, 1e-6);
    }
}

TEST_F(KxAAXWrapperTest, ARebuildOfTheParameterListKeepsTheSameSet) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    const auto before = instance->Parameters();
    // The list was already built with the instance, so this is a second build. Adding to the old
    // list instead of replacing it would give 236 entries.
    kxtest::wrapperOf(*instance)->updateParameters();
    const auto after = instance->Parameters();
    ASSERT_EQ(after.size(), 118u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].defaultValue, before[i].defaultValue);
    }
}

TEST(KxAAXWrapperBundle, TheBuiltBundleDescribesTheSameEffectAndExportsOnlyTheEntryFunctions) {
    // Declared before the bundle, so it is destroyed after it.
    kxtest::TempHome home;
    auto bundle = kxtest::loadBundle();
    ASSERT_TRUE(bundle);
    expectProductDescription(*bundle);

    const std::string library = AAXHostLibrary::LibraryPathOf(KX_ZELVATREM_BUNDLE);
    EXPECT_NE(library.find("Zelvatrem.aaxplugin/Contents/x86_64-linux/Zelvatrem.so"), std::string::npos);
    // RTLD_NOW resolves the functions at once, so a missing one fails here and not at a later
    // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* entry : {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
                              "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"}) {
        EXPECT_NE(dlsym(handle, entry), nullptr) << entry;
    }
    // The copies of shared code inside stay private to the bundle.
    for (const char* inner : {"_Z21GetEffectDescriptionsP15AAX_ICollection", "_Z16KxLibraryStartupv",
                              "_ZN22KxAAXWrapperParameters6CreateEv"}) {
        // These are mangled C++ names, which change with a function's name or parameters. Keep
        // them in step with the declarations, since a name that exists nowhere gives null too.
        EXPECT_EQ(dlsym(handle, inner), nullptr) << inner;
    }
    // Gives back only the reference taken by the dlopen call above.
    dlclose(handle);
}
