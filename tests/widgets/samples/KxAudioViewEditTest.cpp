// The waveform view's gestures: loop points by modifier clicks, loading by the
// file chooser, the folder menu and a drop, the layout without the vertical
// bar, unknown reports and the name label's countdowns.
#include "KxAudioViewFixture.h"

#include "KxLabel.h"
#include "KxOptionMenu.h"
#include "KxRegistry.h"
#include "KxSamplerPlusData.h"
#include "KxScrollbarX.h"

#include <algorithm>

namespace {

using kxtest::AudioViewTest;
class KxAudioViewEdit : public AudioViewTest {};

std::string stored(const char* key)
{
    char text[KxRegistry::kTextCapacity] = {0};
    return getkeyvalue(key, text) == 1 ? std::string(text) : std::string("<none>");
}

// A square wave of period 100 that rises at 50, 150, 250, ...
std::vector<short> risingAtFifty(std::size_t frames)
{
    std::vector<short> out(frames);
    // Sample 49 is -8000 and sample 50 is 8000, so the rising crossing is counted at 50; the falls
    // at 100, 200 and so on must not be picked.
    for (std::size_t i = 0; i < frames; ++i) out[i] = i % 100 < 50 ? -8000 : 8000;
    return out;
}

TEST_F(KxAudioViewEdit, WithShowLoopCommandAndOptionClicksMoveTheLoopPointsToTheNextRisingCrossing)
{
    kxtest::fillSample(sample, risingAtFifty(1000));
    KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
    v->setData(&sample);
    v->showLoop = true;
    kxtest::RecordingListener markers;
    v->markerListener = &markers;
    // 100 pixels over 1000 samples: x = 35 is sample 250, x = 90 sample 800.
    rig->click(CPoint(35, 30), kLButton | kControl);
    // Sample 250 is itself a rising crossing, yet 350 is expected: the search starts after the
    // clicked sample. From 800, in a low half, the next rise is 850.
    EXPECT_EQ(sample.loopStart, 350);
    rig->click(CPoint(90, 30), kLButton | kAlt);
    EXPECT_EQ(sample.loopEnd, 850);
    // One report for each loop point moved.
    EXPECT_EQ(markers.count("changed"), 2);
    EXPECT_TRUE(CNewFileSelector::recordedRequests().empty()) << "no chooser";

    // Without show loop the same click opens the chooser.
    v->showLoop = false;
    // The script has to be in place before the click, since this click does open the chooser.
    answer("");
    rig->click(CPoint(35, 30), kLButton | kControl);
    EXPECT_EQ(sample.loopStart, 350);
    EXPECT_EQ(CNewFileSelector::recordedRequests().size(), 1u);
}

TEST_F(KxAudioViewEdit, AChosenFileLoadsAndItsFolderIsStoredWhileACancelledChooserStillReportsTheLength)
{
    kxtest::fillSample(sample, risingAtFifty(1000));
    KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
    v->setData(&sample);
    answer("");
    rig->click(CPoint(50, 30));
    EXPECT_EQ(sample.frames, 1000);
    // The cancelled chooser still reports the unchanged length, but no folder is stored.
    EXPECT_EQ(rig->listener.values, std::vector<float>{1000.0f});
    EXPECT_EQ(stored("audiofilepath"), "<none>");

    const std::string file = wavFile("Audio/take.wav", 2345);
    answer(file);
    rig->click(CPoint(50, 30));
    EXPECT_EQ(sample.frames, 2345);
    // The sample's name is the file name without folder and extension.
    EXPECT_EQ(sample.name, "take");
    EXPECT_EQ(rig->listener.values.back(), 2345.0f);
    EXPECT_EQ(stored("audiofilepath"), homeFile("Audio/"));
    // The next chooser starts there.
    answer("");
    rig->click(CPoint(50, 30));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and a trailing slash does no harm.
    EXPECT_EQ(CNewFileSelector::recordedRequests().back().initialDirectory.rfind(homeFile("Audio"), 0), 0u);
}

TEST_F(KxAudioViewEdit, TheFolderMenusFirstValueRescansAFolderAndOtherValuesLoadTheChosenFile)
{
    // The three lengths differ, so the frame count alone tells which file was loaded.
    const std::string a = wavFile("Samples/a.wav", 100);
    const std::string b = wavFile("Samples/b.wav", 200);
    const std::string c = wavFile("Samples/c.wav", 300);
    kxtest::fillSample(sample, risingAtFifty(1000));
    KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
    v->setData(&sample);
    auto* menu = new KxOptionMenu(CRect(10, 100, 110, 120), nullptr, KxAudioView::kSampleMenuTag, rig->frame.get(),
                                  nullptr, menuFolder);
    rig->frame->addView(menu);
    v->sampleMenu = menu;

    answer(homeFile("Samples"));
    // The menu was built without a listener, so the test sets the value and then calls
    // valueChanged itself.
    menu->setValue(0);
    v->valueChanged(menu);
    EXPECT_EQ(stored("Samplepath"), homeFile("Samples/"));
    ASSERT_EQ(menu->getNbEntries(), 3);

    // Values count from 0, so 2 is the third entry, c.wav with its 300 frames.
    menu->setValue(2);
    v->valueChanged(menu);
    EXPECT_EQ(sample.frames, 300);
    EXPECT_EQ(sample.name, "c");
    (void)a;
    (void)b;
    (void)c;

    // A cancelled folder choice leaves the menu as it was.
    answer("");
    // Value 0 asks for a folder again; with the empty answer the three entries have to survive.
    menu->setValue(0);
    v->valueChanged(menu);
    EXPECT_EQ(menu->getNbEntries(), 3);
}

TEST_F(KxAudioViewEdit, ADroppedFileLoadsAndAMissingOrHostileOneChangesNothing)
{
    kxtest::fillSample(sample, risingAtFifty(1000));
    KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
    CDragContainer none({});
    // A drag without any item is refused, even before the view has data.
    EXPECT_FALSE(v->onDrop(&none, CPoint(50, 30)));
    v->setData(&sample);
    const std::string garbage = homeFile("bad.wav");
    // The header is well formed up to the format chunk but claims a size of 0x7fffffff in a file
    // of 56 bytes, followed by filler where the format should be.
    ASSERT_TRUE(kxtest::writeFile(garbage, std::string("RIFF\xff\xff\xff\x7fWAVEfmt ", 16) + std::string(40, '\xee')));
    for (const std::string& path : {homeFile("missing.wav"), garbage}) {
        CDragContainer drag({{CDragContainer::kFile, path}});
        // True means that the drop was taken, not that the file loaded; the unchanged frame count
        // shows the failure.
        EXPECT_TRUE(v->onDrop(&drag, CPoint(50, 30))) << path;
        EXPECT_EQ(sample.frames, 1000) << path;
        rig->idle();
    }
    CDragContainer drag({{CDragContainer::kFile, wavFile("drop.wav", 777)}});
    v->onDragEnter(&drag, CPoint(50, 30));
    EXPECT_TRUE(drag.isAccepted());
    EXPECT_TRUE(v->onDrop(&drag, CPoint(50, 30)));
    EXPECT_EQ(sample.frames, 777);
    EXPECT_EQ(rig->listener.values.back(), 777.0f);
    rig->idle(2);
    // A load raises the loaded flag and the view's tick lowers it once it has seen the new data.
    EXPECT_FALSE(sample.loaded) << "the next tick takes the load in";
}

TEST_F(KxAudioViewEdit, TurningOffTheVerticalBarWidensTheGraphAndTheHorizontalBarByTwenty)
{
    KxAudioView* v = addView(CRect(10, 10, 210, 110), false);
    // The graph stops 20 pixels short of the view's right edge at 210, which leaves room for the
    // vertical bar and the pad.
    EXPECT_EQ(v->graphRect, CRect(13, 18, 190, 98));
    ASSERT_NE(v->vScrollbar, nullptr);
    ASSERT_NE(v->scrollPad, nullptr);
    EXPECT_EQ(v->hScrollbar->getViewSize(), CRect(13, 100, 190, 110));
    EXPECT_EQ(v->hScrollbar->zoomMax, 0.98f);
    v->turnOffYScrollbar();
    EXPECT_EQ(v->vScrollbar, nullptr);
    EXPECT_EQ(v->scrollPad, nullptr);
    EXPECT_EQ(v->graphRect, CRect(13, 18, 210, 98));
    EXPECT_EQ(v->hScrollbar->getViewSize(), CRect(13, 100, 210, 110));
    // One peak for each pixel of the wider graph: 210 - 13 = 197, where it was 177 before. The
    // peaks have to be resized along with the rectangle.
    EXPECT_EQ(v->columnPeaks.size(), 197u);
    // A second call must find no bar left to remove, or the right edge would move on to 230.
    v->turnOffYScrollbar();
    EXPECT_EQ(v->graphRect, CRect(13, 18, 210, 98)) << "once only";

    KxAudioView* plain = addView(CRect(10, 10, 110, 70), true);
    // A plain view has no bar to give up, so its graph already fills the whole view and must stay
    // as it is.
    plain->turnOffYScrollbar();
    EXPECT_EQ(plain->graphRect, CRect(10, 10, 110, 70));
}

TEST_F(KxAudioViewEdit, ThePadScrollsAndZoomsTheViewAndAnUnknownChildShowsItsMessage)
{
    KxAudioView* v = addView(CRect(10, 10, 210, 110), false);
    kxtest::fillSample(sample, risingAtFifty(1000));
    v->setData(&sample);
    rig->idle();
    // The pad sits at (200, 100, 210, 110).
    rig->drag(CPoint(205, 105), {CPoint(225, 115)});
    EXPECT_FLOAT_EQ(v->horizontalZoom, 0.1f);
    EXPECT_FLOAT_EQ(v->verticalZoom, 0.05f);
    // No tick has run since the drag, so the request for new peaks is still waiting for the next
    // draw.
    EXPECT_TRUE(v->recomputePeaks);
    EXPECT_EQ(v->trackingChild, nullptr) << "released";

    kxtest::NoticeRecorder notices;
    // This control is none of the view's own children, which sends valueChanged to its last
    // resort, the notice.
    KxControl stranger(CRect(0, 0, 5, 5), nullptr, 9, rig->frame.get());
    v->valueChanged(&stranger);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown value in KxAudioView valuechanged : val:"});
}

TEST_F(KxAudioViewEdit, TheLabelCountdownsShowTheSamplesNameAndHideItAgain)
{
    kxtest::fillSample(sample, risingAtFifty(1000));
    sample.name = "Kick";
    KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
    v->setData(&sample);
    auto* label = new KxLabel(CRect(10, 80, 110, 95), nullptr, 0, rig->frame.get(), "", nullptr, 10, kBlackCColor,
                              12, 0);
    rig->frame->addView(label);
    label->setVisible(false);
    v->setMouseOverControl(label);
    // Several ticks at rest must leave the hidden label alone: a countdown runs only after
    // something has started it.
    rig->idle(3);
    EXPECT_FALSE(label->isVisible()) << "neither countdown fires from its start";
    // From 1 the first tick counts down to 0 and the second one shows the label, hence the two
    // idle calls with opposite results.
    v->showLabelCountdown = 1;
    rig->idle();
    EXPECT_FALSE(label->isVisible());
    rig->idle();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text, "Kick");
    // A countdown already at 0 fires on the very next tick.
    v->hideLabelCountdown = 0;
    rig->idle();
    EXPECT_FALSE(label->isVisible());
    v->noLabel = true;
    // This would show the label on the next tick, as above, if noLabel did not hold it back.
    v->showLabelCountdown = 0;
    rig->idle();
    EXPECT_FALSE(label->isVisible());
}

} // namespace

namespace {

class KxAudioViewAnalysed : public kxtest::AudioViewTest {};

TEST_F(KxAudioViewAnalysed, AnAnalysedSampleIsLoadedByClickOrDropDrawnOverItsPlayRangeAndItsChangesReported)
{
    KxSamplerPlusData analysed;
    KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
    v->setData(&analysed);
    answer(wavFile("An/tone.wav", 4400));
    rig->click(CPoint(50, 30));
    ASSERT_EQ(analysed.frames, 4400u);
    EXPECT_EQ(rig->listener.values, std::vector<float>{4400.0f});
    EXPECT_EQ(stored("audiofilepath"), "<none>") << "the analysed sample's folder is not stored";
    rig->idle();
    EXPECT_EQ(rig->listener.values.back(), 4400.0f) << "the tick sees the new name and range";
    EXPECT_EQ(v->shownName, "tone");

    analysed.playStart = 2200;
    // The end is exclusive: 3200 - 2200 = 1000 samples, the length that is reported and drawn.
    analysed.playEnd = 3200;
    // The range was written straight into the data, so it is the tick that notices the change and
    // reports the new length.
    rig->idle();
    EXPECT_EQ(rig->listener.values.back(), 1000.0f);
    CDrawContext canvas(120, 80);
    v->draw(&canvas);
    EXPECT_EQ(v->sampleCount, 1000u);
    // Column 0 covers samples 2200 .. 2209 of the file.
    float high = 0.0f;
    float low = 0.0f;
    for (int i = 2200; i < 2210; ++i) {
        high = std::max(high, analysed.left[i]);
        low = std::min(low, analysed.left[i]);
    }
    // A column keeps the signed sample of greater size. The file holds 0.5 * sin(0.01 * i), which
    // is just below zero for these ten, so high stays 0 and the negative low is expected.
    EXPECT_EQ(v->columnPeaks[0], std::fabs(high) > std::fabs(low) ? high : low);

    // A file that fails to load leaves the view as it was.
    rig->listener.clear();
    const std::string garbage = homeFile("bad.wav");
    // Carries the RIFF and WAVE marks but no format or data chunk, so there is nothing to load.
    ASSERT_TRUE(kxtest::writeFile(garbage, "RIFF1234WAVEjunk"));
    CDragContainer drag({{CDragContainer::kFile, garbage}});
    EXPECT_TRUE(v->onDrop(&drag, CPoint(50, 30)));
    EXPECT_TRUE(rig->listener.values.empty());
}

} // namespace
