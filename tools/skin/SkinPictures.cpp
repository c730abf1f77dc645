/*
 * Chooses how to paint a skin picture from its file name alone. The names owned by the lanes are
 * tried first: the field that matches picks the painter, and the row it stands in picks the lane
 * and its accent colour. Other names are looked up in a map of painters, whose entries all take a
 * canvas and a spec; small factory functions and lambdas bind whatever further arguments a painter
 * needs. Names have to match exactly, letter case included. Texts are fetched at painting time, so
 * the label tables must be prepared before the first picture that reads them.
 */
#include "SkinPictures.h"

#include "SkinLabels.h"

#include <array>
#include <functional>
#include <map>
#include <stdexcept>

namespace skin
{
namespace
{

// Lane order: X-Loop, Loop, Scratch, Reverse, Stretch, Vinyl, Tonal-Delay, Stutter,
// Crush, Filter, Phaser, Chorus, Delay, Reverb.
const std::array<LanePictures, kLaneCount> kLanes = {{
    {"zoneRESTART.BMP", "initxloop.BMP", "bypassxloop.BMP", "BARXLOOP.BMP", "BG RESTART.BMP", "SEND XLOOP.BMP",
     "SEND XLOPP USE.BMP", "snapxloop.BMP", "snapxloop_prev.bmp", "snapxloop_next.bmp"},
    {"zoneloop.BMP", "INITLOOP.BMP", "BYPASSLOOP.BMP", "BARLOOP.BMP", "BG LOOPER.bmp", "Send Loop.BMP",
     "send loop use.BMP", "snaploop.bmp", "snaploop_prev.bmp", "snaploop_next.bmp"},
    {"zonestretch.BMP", "INITSTRETCH.BMP", "BYPASSSTRETCH.BMP", "BARstretch.BMP", "BG SCRATCH.BMP",
     "SEND SCATCH.bmp", "SEND SCRATCH USE.bmp", "snapscractloop.bmp", "snapscratch_prev.bmp",
     "snapscratch_next.bmp"},
    {"zonescratch.bmp", "INITSCRATCH.BMP", "BYPASSSCRATCH.BMP", "BARscratch.BMP", "BG REVERSE.bmp",
     "SEND REVERSE.bmp", "SEND REVERSE USE.bmp", "snapreverse.bmp", "snapreverse_prev.bmp", "snapreverse_next.bmp"},
    {"zonereverse.BMP", "INITREVERSE.BMP", "BYPASSREVERSE.BMP", "BARreverse.BMP", "BG TIMESTRETCH.BMP",
     "SEND STRETCH.bmp", "SEND STRTCH USE.bmp", "snapstretch.bmp", "snapstretch_prev.bmp", "snapstretch_next.bmp"},
    {"zonestop.bmp", "INITSTOP.BMP", "BYPASS STOP.BMP", "barstop.BMP", "BG STOP.bmp", "SEND STOP.bmp",
     "SEND STOP USE.bmp", "snapvinyl.bmp", "snapvinyl_prev.bmp", "svinyl_next.bmp"},
    {"zonetonal.bmp", "INITTONAL.BMP", "BYPASSTONAL.BMP", "BARtonal.BMP", "BGTONALDELAY.BMP", "SEND TONAL.bmp",
     "SEND TONAL USE.bmp", "snaptonal.bmp", "snaptonal_prev.bmp", "snaptonal_next.bmp"},
    {"zonestutter.BMP", "INIT STUTTER.BMP", "BYPASS STUTTER.BMP", "barstutter.BMP", "BG STUTTER.BMP",
     "SEND STUTTER.bmp", "SEND STUTTER USE.bmp", "snapstutter.bmp", "snapstutter_prev.bmp", "snapstutter_next.bmp"},
    {"zonecrush.bmp", "INITCRUSH.BMP", "BYPASSCRUSHH.BMP", "barcrush.BMP", "BG CRUSH.bmp", "SEND CRUSH.bmp",
     "SEND CRUSH USE.bmp", "snapretro.bmp", "snapretro_prev.bmp", "snapretro_next.bmp"},
    {"zonerfilter.BMP", "INITFILTER.BMP", "BYPASSFILTER.BMP", "barfilter.BMP", "BG FILTER.bmp", "SEND FILTER.bmp",
     "SEND FILTER USE.bmp", "snapfilter.bmp", "snapfilter_prev.bmp", "snapfilter_next.bmp"},
    {"zonephaser.BMP", "INITPHASER.BMP", "BYPASSPHASER.BMP", "barphaser.BMP", "BG PHASER.BMP", "SEND PHASER.bmp",
     "SEND PASER USE.bmp", "snapphaser.bmp", "snapphaser_prev.bmp", "snapphaser_next.bmp"},
    {"zonechorus.BMP", "INITCHORUS.BMP", "BYPASS CHORUS.BMP", "barchorus.BMP", "BG CHORUS.BMP", "SEND CHORUS.bmp",
     "SEND CHORUS USE.bmp", "snapchorus.bmp", "snapchorus_prev.bmp", "snapchorus_next.bmp"},
    {"zonedelay.BMP", "INITDELAY.BMP", "BYPASSDELAY.BMP", "bardelay.BMP", "BG DELAY.bmp", "SEND DELAY.bmp",
     "SEND DELAY USE.bmp", "snapdelay.bmp", "snapdelay_prev.bmp", "snapdelay_next.bmp"},
    {"zonereverb.bmp", "INITREVERB.BMP", "BYPASSREVERB.BMP", "barreverb.BMP", "BG REVERB.BMP", "SEND RVB.bmp",
     "SEND REVB USE.bmp", "snapreverb.bmp", "snapreverb_prev.bmp", "snapreverb_next.bmp"},
}};

// Indexes into kLanes, counted from 0. They give pictures outside the lanes' own sets the accent
// of the lane they belong to.
constexpr int kFilterLane = 9;
constexpr int kStutterLane = 7;

using Painter = std::function<void(Canvas&, const KxBitmapSpec&)>;

// A strip of texts must hold one text per frame.
std::vector<std::string> exactly(std::vector<std::string> entries, const KxBitmapSpec& spec)
{
    // The message carries the picture's name and both counts, so a table that no longer fits its
    // picture shows up as an error and not as texts on the wrong frames.
    if (static_cast<int>(entries.size()) != spec.frameCount)
        throw std::runtime_error(std::string(spec.name) + ": " + std::to_string(entries.size()) + " texts for " +
                                 std::to_string(spec.frameCount) + " frames");
    return entries;
}

// Keeps the function, not its result, so the texts are read each time the picture is painted. The
// map of painters can therefore be built before the sync lists are.
Painter strip(std::function<std::vector<std::string>()> entries)
{
    return [entries](Canvas& c, const KxBitmapSpec& s) { paintDisplayStrip(c, s, exactly(entries(), s)); };
}

// The texts and the colour are captured by value, because the painter lives on in the map long
// after the arguments are gone.
Painter button(std::string off, std::string on, Rgb lit)
{
    return [off, on, lit](Canvas& c, const KxBitmapSpec& s) { paintTextButton(c, s, off, on, lit); };
}

// Binds by value for the same reason as button; the name tells paintIconButton which symbol to
// draw.
Painter icon(std::string name, Rgb lit)
{
    return [name, lit](Canvas& c, const KxBitmapSpec& s) { paintIconButton(c, s, name, lit); };
}

// Numbers start at 1, so a count of 3 gives "Pat 1", "Pat 2" and "Pat 3". The caller passes the
// picture's own frame count, which is why these texts need no check by exactly.
std::vector<std::string> patternNames(int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back("Pat " + std::to_string(i));
    return names;
}

// The map is built on the first call and the same one is returned from then on. Its keys are file
// names spelt as in the picture specs; a change of case on either side makes the lookup fail.
const std::map<std::string, Painter>& namedPainters()
{
    const Rgb gold = palette::gold;
    const Rgb filter = laneAccent(kFilterLane);
    // The lambdas below copy gold and filter. A reference would dangle, since both are locals of
    // the call that builds the map, while the map lasts until the program ends.
    static const std::map<std::string, Painter> painters = {
        {"background.bmp", paintBackground},
        {"ABOUT.BMP", button("ABOUT", "ABOUT", gold)},
        {"ABOUTSCREEN.bmp", paintAboutScreen},
        {"AWEBSITE.BMP", button("WEBSITE", "WEBSITE", gold)},
        {"bypass.BMP", button("FX OFF", "FX ON", gold)},
        {"chaosbutton.BMP", button("CHAOS", "CHAOS", gold)},
        {"COPY.BMP", icon("copy", gold)},
        {"displaybg.BMP", paintDisplayBackground},
        {"duo.bmp", [](Canvas& c, const KxBitmapSpec& s) { paintKnob(c, s, s.width / 2.0); }},
        // A pixel inside its seat.
        {"duobiggy.bmp", [](Canvas& c, const KxBitmapSpec& s) { paintKnob(c, s, kBigKnobSeatRadius - 1.0); }},
        {"duosmall.bmp", [](Canvas& c, const KxBitmapSpec& s) { paintKnob(c, s, s.width / 2.0); }},
        {"FDR Swing.png", paintFader},
        {"FILTERENVMODE.BMP", button("ENVELOPE", "FOLLOWER", filter)},
        {"filtertypes.BMP",
         [filter](Canvas& c, const KxBitmapSpec& s) {
             // The last argument tells the two pictures of a menu apart: false for the plain
             // strip, true for the highlighted one. Both take their texts from the same function,
             // so their frames stay in step.
             paintMenuStrip(c, s, exactly(filterTypeEntries(), s), filter, false);
         }},
        {"filtertypes_use.bmp",
         [filter](Canvas& c, const KxBitmapSpec& s) {
             paintMenuStrip(c, s, exactly(filterTypeEntries(), s), filter, true);
         }},
        {"init.BMP", button("INIT", "INIT", gold)},
        {"invparam.BMP", paintSmoothStrip},
        {"keyboard.BMP", paintPatternKeys},
        {"keyboardbg.BMP", paintKeyboardPanel},
        {"levelmeter.BMP", paintLevelMeter},
        {"manual.BMP", button("MANUAL", "MANUAL", gold)},
        {"MIDILEARN.BMP",
         [gold](Canvas& c, const KxBitmapSpec& s) {
             // The two fixed texts are checked as well, so this picture's spec must have exactly
             // two frames. The highlighted strip below repeats the same texts and has to be
             // changed together with this one.
             paintMenuStrip(c, s, exactly({"Midi Learn", "Clear"}, s), gold, false);
         }},
        {"MIDILEARNUSE.BMP",
         [gold](Canvas& c, const KxBitmapSpec& s) {
             // Same texts in the same order as the plain strip, since a frame number has to mean
             // the same entry in both.
             paintMenuStrip(c, s, exactly({"Midi Learn", "Clear"}, s), gold, true);
         }},
        {"mini.BMP", paintMiniGauge},
        {"MIXCURVE.BMP", button("LINEAR", "POWER", gold)},
        {"modulatortrack.BMP", paintSubPageSwitch},
        {"offon.BMP", button("OFF", "ON", gold)},
        {"onoffoption.BMP", button("OFF", "ON", gold)},
        {"PASTE.BMP", icon("paste", gold)},
        {"pfeil.bmp", paintLaneArrow},
        {"preset next.BMP", [gold](Canvas& c, const KxBitmapSpec& s) { paintStepButton(c, s, true, gold); }},
        {"preset prev.BMP", [gold](Canvas& c, const KxBitmapSpec& s) { paintStepButton(c, s, false, gold); }},
        {"readpos.BMP", paintPlayCursor},
        {"recordknob.BMP", icon("record", hex(0xff4a3d))},
        {"rnd.BMP", icon("dice", gold)},
        {"scenen.BMP", [](Canvas& c, const KxBitmapSpec& s) { paintDisplayStrip(c, s, patternNames(s.frameCount)); }},
        {"stopmodeimage.BMP", paintVinylExtras},
        {"stutterlist8.BMP", strip(stutterEntries)},
        {"stutterpaninit.BMP", button("INIT", "INIT", laneAccent(kStutterLane))},
        {"synclist.BMP", strip(syncListEntries)},
        {"synclist10noP.BMP", strip(syncList10Entries)},
        {"synclist_delay.BMP", strip(syncListDelayEntries)},
        {"TBG.BMP", paintTableBackground},
        {"tempo.BMP",
         [](Canvas& c, const KxBitmapSpec& s) { paintSegmentStrip(c, s, exactly(stepRateEntries(), s)); }},
        {"tracklist.BMP", paintPageMarker},
        {"VOWELDP.BMP", strip(vowelEntries)},
        {"VOWELMODE.BMP", button("CLASSIC", "VOWEL", filter)},
        {"zoneloopbar.BMP", [](Canvas& c, const KxBitmapSpec& s) { paintZonePieces(c, s, palette::text, true); }},
    };
    return painters;
}

// Returns false without drawing when no lane owns the name, which lets the caller go on to the
// named painters. The List strips ask for as many entries as the picture has frames, so they fit
// without going through exactly.
bool paintLanePicture(Canvas& c, const KxBitmapSpec& spec)
{
    // As a std::string the name is compared by its characters below, whatever string type the
    // table uses.
    const std::string name = spec.name;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        // The row decides the lane, not the words in the file name: "zonestretch.BMP" stands in
        // row 2 and gets the accent of Scratch, while "zonescratch.bmp" in row 3 gets that of
        // Reverse. Moving a name to the row its words suggest would change its colour.
        const LanePictures& p = kLanes[static_cast<std::size_t>(lane)];
        const Rgb accent = laneAccent(lane);
        // The first match ends the search, so a name entered twice would be painted only in its
        // earliest role. A new field in LanePictures needs a branch here, or its pictures fall
        // through to the named painters.
        if (name == p.zone)
            paintZonePieces(c, spec, accent, false);
        else if (name == p.clear)
            paintLaneClear(c, spec, accent);
        else if (name == p.bypass)
            paintLaneBypass(c, spec, accent);
        else if (name == p.bars)
            paintBar(c, spec, accent);
        else if (name == p.page)
            paintPage(c, spec, lane);
        else if (name == p.list)
            paintMenuStrip(c, spec, listEntries(lane, spec.frameCount), accent, false);
        else if (name == p.listHighlight)
            paintMenuStrip(c, spec, listEntries(lane, spec.frameCount), accent, true);
        else if (name == p.snapshotMenu)
            paintSnapshotMenu(c, spec, accent);
        else if (name == p.snapshotPrevious)
            paintStepButton(c, spec, false, accent);
        else if (name == p.snapshotNext)
            paintStepButton(c, spec, true, accent);
        else
            continue;
        // Reached only after one of the branches has painted, because the final else skips to the
        // next lane.
        return true;
    }
    return false;
}

} // namespace

const LanePictures& lanePictures(int lane)
{
    // at throws std::out_of_range for a lane outside the table. A negative lane turns into a huge
    // index in the cast and is refused the same way.
    return kLanes.at(static_cast<std::size_t>(lane));
}

bool paintPicture(Canvas& canvas, const KxBitmapSpec& spec)
{
    // Lane names take precedence: an entry in the map under a name that a lane also owns would
    // never be used.
    if (paintLanePicture(canvas, spec))
        return true;
    const auto& painters = namedPainters();
    const auto it = painters.find(spec.name);
    // For an unknown name the canvas is left untouched and the caller learns of it through the
    // result.
    if (it == painters.end())
        return false;
    // A mismatch between texts and frames leaves here as an exception, not as a false result.
    it->second(canvas, spec);
    return true;
}

} // namespace skin
