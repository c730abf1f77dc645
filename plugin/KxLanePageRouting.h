// What the controls of the lane block and the page frame mean to the plug-in object when
// their tag and value alone do not say it: the lane-pick area hands over its vertical
// position before its horizontal one arrives as parameter 500; a List menu's entry index
// goes as index times the step of its entry count (so that the plug-in object's
// trunc(min(n v, n - 1)) gives the index back); the snapshot step buttons load the previous
// or next snapshot file of their page's layer, once per click, on the press.
#pragma once

class CControl;
class KxUniClient;

struct KxLanePageRouting
{
    // The value a List menu of n entries sends for entry index i (0 for another n). [any thread]
    static float listValue(int entries, float index);
    // Entries of the List menu of this tag; 0 for any other tag. [any thread]
    static int listEntries(int tag);

    // [main thread] Hands the change on and answers true when the control is one of the
    // above; false, touching nothing, for every other control.
    static bool route(KxUniClient& client, CControl& control);
};
