/*
 * Feeds control changes into an open editor window and checks where each one ends up: a host
 * automation call, a stored parameter, a snapshot step, a mouse-area float or the about screen.
 * report() passes a bare control to editor->valueChanged, after which the host's call log and the
 * client's parameters show the outcome. Some tests also look rows up with KxEditorRouting::find to
 * check the table itself. The host log accumulates, so a test clears it just before the report
 * whose calls it counts.
 */
#include "KxOpenEditorFixture.h"

#include "KxEditorRouting.h"
#include "KxMouseArea.h"
#include "KxParameterObject.h"
#include "KxRelaxed.h"

#include <algorithm>
#include <vector>

// A control's change, whatever control reports it, reaches the plug-in object as the routing
// table of its tag says.

namespace
{
using kxr::get;

class EditorRoutingTest : public kxtest::OpenEditorTest
{
protected:
    // A bare control of the window reporting value v under tag (the frame owns it).
    KxControl* report(long tag, float v)
    {
        auto* c = new KxControl(CRect(0, 0, 1, 1), editor, static_cast<int>(tag), &frame());
        c->setValue(v);
        // Cleared after the value is set, so a control that is dirty afterwards was marked by
        // valueChanged and not by this setup.
        c->setDirty(false);
        editor->valueChanged(c);
        return c;
    }
    std::vector<kxtest::HostCall> automations()
    {
        // Keeps the automation calls in their logged order and drops the rest, so other traffic to
        // the host does not disturb the counts.
        std::vector<kxtest::HostCall> out;
        for (const kxtest::HostCall& call : host.calls())
            if (call.opcode == audioMasterAutomate)
                out.push_back(call);
        return out;
    }
    // The id must have a record, because the lookup result is dereferenced unchecked; test
    // findByParamId for null first where that is uncertain.
    float raw(int id) { return get(*client->parameters.findByParamId(id)->value); }
};

TEST_F(EditorRoutingTest, HostParametersReachTheHostAsAutomation)
{
    // For these tags the automation index equals the tag itself, with no offset.
    for (int tag = 0; tag <= 116; ++tag) {
        host.clear();
        KxControl* c = report(tag, 0.25f);
        const auto calls = automations();
        // An assertion that stops the test, since calls[0] is read next.
        ASSERT_EQ(calls.size(), 1u) << tag;
        EXPECT_TRUE(kxtest::isCall(calls[0], audioMasterAutomate, tag, 0, 0.25f)) << tag;
        EXPECT_TRUE(c->isDirty()) << tag;
    }
}

TEST_F(EditorRoutingTest, InternalParametersAndTagsWithoutARowOnlyReachTheParameterEntry)
{
    std::vector<int> tags;
    for (int tag = 117; tag <= 144; ++tag)
        tags.push_back(tag);
    // This range includes the snapshot steps and the about tag 419. The 0.75 reported below is
    // neither the exact one nor the exact zero they act on, so they stay silent too.
    for (int tag = 336; tag <= 433; ++tag)
        tags.push_back(tag);
    for (int tag : {145, 200, 335, 482, 499, 502, 505, 566, 600, 1000000})
        tags.push_back(tag);
    for (const int tag : tags) {
        host.clear();
        KxControl* c = report(tag, 0.75f);
        EXPECT_TRUE(automations().empty()) << tag;
        EXPECT_TRUE(c->isDirty()) << tag;
    }
    // The value reaches the parameter entry as it is (where the object keeps a record of it).
    int checked = 0;
    for (const int tag : {117, 144, 336, 417, 418, 420, 433}) {
        if (client->parameters.findByParamId(tag) == nullptr)
            continue;
        report(tag, 0.75f);
        EXPECT_EQ(raw(tag), 0.75f) << tag;
        ++checked;
    }
    // Ids without a record are skipped above; this floor of four out of seven keeps the loop from
    // passing with next to nothing checked.
    EXPECT_GE(checked, 4);
    EXPECT_EQ(KxEditorRouting::find(145), nullptr);
    EXPECT_EQ(KxEditorRouting::find(566), nullptr);
}

TEST_F(EditorRoutingTest, MenusPassTheirEntryIndexTimesTheirStep)
{
    struct Case
    {
        int tag;
        std::vector<float> values; // per entry index
    };
    // Expected values are index times step in float arithmetic, compared exactly. Entry 5 is
    // 0.8333833, slightly more than 5/6, so a step of plain 1/6 would fail.
    const std::vector<float> six = {0.0f, 0.16667667f, 0.33335334f, 0.50003004f, 0.6667067f, 0.8333833f};
    const std::vector<float> five = {0.0f, 0.20001f, 0.40002f, 0.60003f, 0.80004f};
    const std::vector<float> seven = {0.0f,       0.14286715f, 0.2857343f, 0.42860144f,
                                      0.5714686f, 0.71433574f, 0.8572029f};
    std::vector<Case> cases;
    for (int tag : {434, 435, 436, 437, 438, 439, 440, 441, 448, 449})
        cases.push_back({tag, six});
    for (int tag : {442, 443, 446, 447, 450, 451, 452, 453, 454, 455})
        cases.push_back({tag, five});
    for (int tag : {444, 445, 456, 457, 458, 459, 460, 461})
        cases.push_back({tag, seven});
    cases.push_back({477, {0.0f, 0.25f, 0.5f, 0.75f}});
    for (const Case& c : cases) {
        const KxRouteRow* row = KxEditorRouting::find(c.tag);
        ASSERT_NE(row, nullptr) << c.tag;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(static_cast<float>(i) * row->step, c.values[i]) << c.tag << " entry " << i;
    }
    // The page menu: entry 7 is 0.5, entry 13 0.92857146, as the plug-in object receives them.
    EXPECT_EQ(7.0f * KxEditorRouting::find(470)->step, 0.5f);
    EXPECT_EQ(13.0f * KxEditorRouting::find(470)->step, 0.92857146f);
    // From here the control's value is the entry index and the stored value is the product: index
    // 5 on tag 434 is stored as 0.8333833.
    report(470, 7.0f);
    EXPECT_EQ(get(client->pageSelector.value), 0.5f);
    report(470, 13.0f);
    EXPECT_EQ(get(client->pageSelector.value), 0.92857146f);
    report(434, 5.0f);
    EXPECT_EQ(raw(434), 0.8333833f);
    report(456, 6.0f);
    EXPECT_EQ(raw(456), 0.8572029f);
    report(477, 3.0f);
    EXPECT_EQ(raw(477), 0.75f);
}

TEST_F(EditorRoutingTest, StepsActOnlyOnExactlyOneAndThenUpdateTheDisplay)
{
    // Previous and next tags side by side. The pair 422 and 423 is checked for behaviour here but
    // does not appear in the layer list below.
    const int steps[] = {340, 341, 346, 347, 352, 353, 358, 359, 364, 365, 370, 371, 377, 378,
                         383, 384, 389, 390, 396, 397, 402, 403, 408, 409, 415, 416, 428, 429, 422, 423};
    for (const int tag : steps) {
        // 0.99999994 is the largest float below one, so a comparison with a tolerance would be
        // caught.
        for (const float v : {0.0f, 0.5f, 0.99999994f}) {
            host.clear();
            KxControl* c = report(tag, v);
            EXPECT_EQ(host.count(audioMasterUpdateDisplay), 0u) << tag << " at " << v;
            EXPECT_TRUE(c->isDirty());
        }
        host.clear();
        report(tag, 1.0f);
        EXPECT_GE(host.count(audioMasterUpdateDisplay), 1u) << tag;
        EXPECT_TRUE(automations().empty()) << tag;
    }
    // Each page's steps go to that page's layer.
    const std::pair<int, int> layers[] = {{340, 13}, {346, 10}, {352, 11}, {358, 12}, {364, 8},  {370, 6},  {377, 7},
                                          {383, 1},  {389, 4},  {396, 2},  {402, 5},  {408, 3},  {415, 9},  {428, 14}};
    // The next tag is one above the previous tag, so 340 and 341 must both name layer 13.
    for (const auto& [previous, layer] : layers) {
        EXPECT_EQ(KxEditorRouting::find(previous)->action, KxRouteAction::SnapshotPrevious);
        EXPECT_EQ(KxEditorRouting::find(previous)->layer, layer);
        EXPECT_EQ(KxEditorRouting::find(previous + 1)->action, KxRouteAction::SnapshotNext);
        EXPECT_EQ(KxEditorRouting::find(previous + 1)->layer, layer);
    }
}

TEST_F(EditorRoutingTest, TheAboutScreenOpensOnExactlyZero)
{
    // The nonzero values come first because nothing here closes the screen again; 1e-7 shows that
    // being close to zero is not enough.
    for (const float v : {1.0f, 0.5f, 1e-7f}) {
        report(419, v);
        EXPECT_FALSE(aboutOpen()) << v;
    }
    report(419, 0.0f);
    EXPECT_TRUE(aboutOpen());
}

TEST_F(EditorRoutingTest, MouseAreasStoreTheirFractionBeforeTheParameter)
{
    auto area = [&](int tag, float x, float y) {
        auto* a = new KxMouseArea(CRect(0, 0, 10, 10), editor, tag, &frame());
        a->x = x;
        a->y = y;
        a->setValue(x);
        editor->valueChanged(a);
    };
    // The lane pick: its float gets y, the parameter x; the parameter reads the float.
    area(500, 0.25f, 0.75f);
    EXPECT_EQ(get(client->mouseAreaValues[3]), 0.75f);
    EXPECT_EQ(get(client->mouseAreaValue), 0.25f);
    // With y = 0.75 the row is 0.75 * 13.999 + 1, about 11.499. If the parameter ran before the
    // float was stored, the row would be worked out from the previous y.
    EXPECT_EQ(get(client->laneAreaRow), 0.75f * 13.999f + 1.0f);
    area(501, 0.6f, 0.1f);
    EXPECT_EQ(get(client->tempoAreaValues[2]), 0.6f);
    EXPECT_EQ(get(client->tempoIndex), 3.0f);
    host.clear();
    // Tag 0 is also a host parameter, so x is both kept in the pattern keys float and sent out as
    // automation.
    area(0, 0.5f, 0.9f);
    EXPECT_EQ(get(client->patternKeysValues[2]), 0.5f);
    const auto calls = automations();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(kxtest::isCall(calls[0], audioMasterAutomate, 0, 0, 0.5f));
}

TEST_F(EditorRoutingTest, TheTableListsEachTagOnceWhereItActs)
{
    // No row is hidden behind an earlier one: every row is the first to hold its first tag.
    for (const KxRouteRow& row : KxEditorRouting::rows())
        if (row.first == row.last || row.action != KxRouteAction::Parameter) {
            // Addresses are compared, so an equal row elsewhere in the table does not count.
            // Parameter rows that span several tags are exempt from this check.
            EXPECT_EQ(KxEditorRouting::find(row.first), &row) << row.first;
        }
    for (int layer = 0; layer < KxEditorRouting::kLayers; ++layer) {
        const KxRouteRow* row = KxEditorRouting::presetMenuOfLayer(layer);
        ASSERT_NE(row, nullptr) << layer;
        EXPECT_EQ(row->action, KxRouteAction::PresetMenu);
    }
    EXPECT_EQ(KxEditorRouting::find(551)->extension, std::string("kxe"));
    EXPECT_EQ(KxEditorRouting::find(559)->layer, 1);
    EXPECT_EQ(KxEditorRouting::find(565)->layer, 14);
    EXPECT_EQ(KxEditorRouting::find(565)->extension, std::string("sxl"));
}

} // namespace
