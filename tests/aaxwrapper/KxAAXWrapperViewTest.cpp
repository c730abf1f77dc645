#include "HostParentView.h"
#include "KxAAXWrapperCustomView.h"
#include "KxAAXWrapperRig.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

namespace {

using kxtest::KxAAXWrapperTest;

// The host's parent view: a record without pixels.
KxHostParentView nativeView{KX_HOST_VIEW_VERSION, nullptr, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, {}};

} // namespace

TEST_F(KxAAXWrapperTest, TheViewOpensTheProductEditorInTheHostsViewAndClosesIt) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    KxUniClientEditor* editor = wrapper.plugin->productEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(instance->CreateView(), AAX_SUCCESS);
    // A host asks for the size before it hands over the container: the editor's rectangle
    // is known from construction. Its timer finds no window to drive yet.
    AAX_Point size;
    EXPECT_EQ(instance->ViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 770.0f);
    EXPECT_EQ(size.vert, 525.0f);
    EXPECT_EQ(instance->TimerWakeup(), AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE(editor->isOpen());

    ASSERT_EQ(instance->OpenView(&nativeView), AAX_SUCCESS);
    EXPECT_TRUE(editor->isOpen());
    EXPECT_NE(wrapper.customView.load(), nullptr);
    EXPECT_EQ(instance->TimerWakeup(), AAX_SUCCESS);

    ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(wrapper.customView.load(), nullptr);
    // With the view gone a size request of the plug-in object finds nothing to size.
    EXPECT_EQ(KxAAXWrapperParameters::UniClientCallback(wrapper.effect, audioMasterSizeWindow, 770, 525, nullptr, 0.0f),
              0);
    // The host may show the view again.
    ASSERT_EQ(instance->OpenView(&nativeView), AAX_SUCCESS);
    EXPECT_TRUE(editor->isOpen());
}

TEST_F(KxAAXWrapperTest, ADisplayUpdateIsCarriedOutAtTheNextTimerWakeup) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    ASSERT_EQ(instance->OpenView(&nativeView), AAX_SUCCESS);
    // A change the host has not heard of, then the object asks for a display update.
    wrapper.plugin->setParameter(67, 0.125f);
    wrapper.plugin->updateDisplay();
    EXPECT_TRUE(wrapper.displayUpdateRequested.load());
    AAXHostParameterInfo before;
    for (const auto& p : instance->Parameters()) {
        if (p.id == "67") before = p;
    }
    EXPECT_NE(before.defaultValue, 0.125);
    ASSERT_EQ(instance->TimerWakeup(), AAX_SUCCESS);
    EXPECT_FALSE(wrapper.displayUpdateRequested.load());
    const auto after = instance->Parameters();
    ASSERT_EQ(after.size(), 118u);
    for (const auto& p : after) {
        if (p.id == "67") {
            EXPECT_NEAR(p.defaultValue, 0.125, 1e-6);
        }
    }
}
