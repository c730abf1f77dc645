// The engine's preferences: the two options it reads, and the folder keys it writes below the
// content folder only when the folders must be refreshed.
#include "KxEnginePreferences.h"

#include "KxParameterModel.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// Runs the preferences code against a registry and compares the stored keys. The counter in
// basePreparation() tells whether a refresh took place, since that callback is called just when
// the folder keys are rewritten.
class EnginePreferences : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        model.fileParameters();
        // prepare() passes these layer infos on, so they have to be built before a test calls it.
        model.buildLayerInfos();
    }

    // What the plug-in base's preparation writes: the default folders, "updatePathes" 0.
    void basePreparation()
    {
        ++basePreparations;
        KxRegistry registry("Zelvatrem");
        for (const KxDefaultSetting& setting : KxPluginBase::defaultPathSettings("Zelvatrem", false)) {
            if (setting.isInteger)
                registry.setkeyvalue(setting.key.c_str(), setting.integer);
            else
                registry.setkeyvalue(setting.key.c_str(), setting.text.c_str());
        }
    }

    void prepare()
    {
        prepareEnginePreferences("Zelvatrem", model.layerInfos, mirrors, options, [this] { basePreparation(); });
    }

    std::string text(const std::string& key)
    {
        char value[1024] = {};
        KxRegistry registry("Zelvatrem");
        // The marker keeps a missing key apart from one that is stored with empty text.
        return registry.getkeyvalue(key.c_str(), value, sizeof value) == 1 ? value : "<none>";
    }

    // Ends in a slash, because the expected paths are made by appending folder names directly.
    std::string content() { return home() + "/Documents/Quintavelle/Zelvatrem/"; }

    KxParameterModel model;
    std::vector<KxParameterObject*> mirrors;
    KxEngineOptions options;
    int basePreparations = 0;
};

} // namespace

TEST_F(EnginePreferences, FirstStartWritesEveryFolderBelowTheDefaultContentFolder)
{
    prepare();
    EXPECT_EQ(basePreparations, 1);
    const std::string c = content();
    EXPECT_EQ(text("contentpath"), c);
    // The position is the layer number used in the key, so the order matters: presetpath3 belongs
    // to ScratchLoop.
    const char* names[15] = {"Presets", "Loop",    "Stretch", "ScratchLoop", "Reverse", "Vinyl",  "Tonal-Delay",
                             "Stutter", "Crush",   "Filter",  "Phaser",      "Chorus",  "Delay", "Reverb", "X-Loop"};
    for (int layer = 0; layer < 15; ++layer) {
        SCOPED_TRACE(layer);
        const std::string folder = c + names[layer] + "/";
        EXPECT_EQ(text("presetpath" + std::to_string(layer)), folder);
        // Layer 0 saves into a User folder below its own; the other layers save where they load.
        EXPECT_EQ(text("presetsavepath" + std::to_string(layer)), layer == 0 ? folder + "User/" : folder);
    }
    EXPECT_EQ(text("cc savepath"), c + "CC Maps/");
    EXPECT_EQ(text("audiofilepath"), c + "Samples/Factory/");
    EXPECT_EQ(text("updatePathes"), "0");
}

TEST_F(EnginePreferences, ExistingContentFolderKeepsCustomisedKeys)
{
    prepare();
    // prepare() writes keys but creates no folder. Without this line the next call would take the
    // content folder for deleted and overwrite the custom path.
    makeFolders(content());
    KxRegistry("Zelvatrem").setkeyvalue("presetpath3", "/my/scratches/");
    prepare();
    EXPECT_EQ(basePreparations, 1);
    EXPECT_EQ(text("presetpath3"), "/my/scratches/");
}

TEST_F(EnginePreferences, ADeletedContentFolderOrAnInstallerRequestRefreshesTheKeys)
{
    prepare();
    KxRegistry("Zelvatrem").setkeyvalue("presetpath3", "/my/scratches/");
    prepare(); // the content folder was never created: it counts as deleted
    EXPECT_EQ(basePreparations, 2);
    EXPECT_EQ(text("presetpath3"), content() + "ScratchLoop/");

    // With the folder present, the flag set below is the sole reason left for a refresh.
    makeFolders(content());
    KxRegistry("Zelvatrem").setkeyvalue("presetpath3", "/my/scratches/");
    KxRegistry("Zelvatrem").setkeyvalue("updatePathes", 1);
    prepare();
    EXPECT_EQ(basePreparations, 3);
    EXPECT_EQ(text("presetpath3"), content() + "ScratchLoop/");
    // The refresh resets the flag through basePreparation(), so the request is served once and
    // later starts keep custom keys.
    EXPECT_EQ(text("updatePathes"), "0");
}

TEST_F(EnginePreferences, OptionsAreReadIntoTheEngineAndItsMirrors)
{
    KxRegistry registry("Zelvatrem");
    // One option is stored as text and the other as an integer; both must read as 1.
    registry.setkeyvalue("ignorePrgChange", "1");
    registry.setkeyvalue("CC Map Recall isolate", 1);
    float mirrorOfIgnore = 0.0f;
    float mirrorOfIsolate = 0.0f;
    KxParameterObject first(-1, 600, 1, &mirrorOfIgnore, nullptr, "a", nullptr, 1, 0.0f);
    KxParameterObject second(-1, 601, 1, &mirrorOfIsolate, nullptr, "b", nullptr, 1, 0.0f);
    // regEntry ties a mirror to its option: 0 for ignoring program changes, 1 for isolating links.
    first.regEntry = 0;
    second.regEntry = 1;
    // The list holds bare pointers to locals, so prepare() has to run while both objects are in
    // scope.
    mirrors = {&first, &second};
    // Neither on nor off, so the 1 expected below must come from the registry.
    options.ignoreProgramChange = 0.5f;
    prepare();
    EXPECT_EQ(options.ignoreProgramChange, 1.0f);
    EXPECT_EQ(options.isolateLinks, 1.0f);
    EXPECT_EQ(mirrorOfIgnore, 1.0f);
    EXPECT_EQ(mirrorOfIsolate, 1.0f);
}

TEST_F(EnginePreferences, MissingOptionsReadAsOff)
{
    // Starts as on, to show that a missing key overwrites the old value with 0 and does not leave
    // it standing.
    options.ignoreProgramChange = 1.0f;
    prepare();
    EXPECT_EQ(options.ignoreProgramChange, 0.0f);
    EXPECT_EQ(options.isolateLinks, 0.0f);
}
