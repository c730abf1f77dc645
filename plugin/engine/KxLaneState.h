// What the plug-in object keeps per effect lane besides the lane's engine: the lane switch,
// release and attack, and the two step-modulation slots with the merge records of the
// destinations they drive. Plain data; the parameter entry and the audio path work on it.
#pragma once

#include "KxTableStepCache.h"

#include <array>

class KxTableXY;

// A switch or button: the raw value its record is bound to, and the state derived from it.
struct KxSwitchState
{
    float value = 0.0f;
    float stateF = 0.0f;
    int state = 0;
};

// One of a lane's two step-modulation slots (A and B), each reading one 32-step table.
struct KxModSlot
{
    static constexpr int kMaxDestinations = 6;

    float listValue = 0.0f;   // raw value of the slot's destination list
    float destIndexF = 0.0f;  // the selector entry picked, which the menu shows
    int destIndex = 0;        // the destination it drives; 0: none
    float glideValue = 0.0f;  // raw value of the slot's Smooth record
    float glideMs = 0.0f;
    float destValue = 0.0f;   // what the selected destination publishes
    float destTouch = 0.0f;   // the touch flag beside it
    float mode = 0.0f;
    float recordSum = 0.0f;
    KxSwitchState rnd;        // the slot's random button
    float tableValue = 0.0f;
    float recordStep = 0.0f;  // the record key last written
    bool recording = false;   // armed with the destination held at the last tick
    KxTableXY* table = nullptr;
    KxTableStepCache tableCache;
    float heldValue = 0.0f;
    float lastGated = 0.0f;
    float output = 0.000321f;
    float rampStep = 0.0f;
    float target = 0.000123f;
    float rampTicks = 0.0f;
    // Entry 0 stands for no destination; one spare entry beyond the largest lane.
    std::array<float, kMaxDestinations + 2> slotValues{};
    std::array<float*, kMaxDestinations + 2> slotValuePtrs{};
};

// Merges the two slots' contributions to one destination: the slot that changed last wins.
struct KxDestMerge
{
    static constexpr float kUnseen = -1234.1234f;

    float merged = 0.0f;
    float lastA = kUnseen;
    float lastB = kUnseen;
    float applied = 0.0f;
};

// One destination as the slots see it: the value it publishes and its touch flag.
struct KxDestination
{
    const float* value = nullptr;
    const float* touch = nullptr;
};

struct KxLaneState
{
    KxSwitchState enable;        // the lane switch ("Bypass ...")
    float releaseValue = 0.0f;   // raw release and attack
    float attackValue = 0.0f;
    float releaseCubicMs = 0.0f; // v cubed x 1000
    float releaseMs = 0.0f;      // plus the lane's offset: what the envelope runs on
    float attackCubicMs = 0.0f;
    float attackMs = 0.0f;
    KxModSlot slotA;
    KxModSlot slotB;
    std::array<KxDestMerge, KxModSlot::kMaxDestinations> merge{};
    std::array<KxDestination, KxModSlot::kMaxDestinations> destinations{}; // entries 1..n
    KxSwitchState recordArm;
    float frontA = 0.0f;
    // Buttons without records: clear the zones, previous and next snapshot.
    KxSwitchState initButton;
    KxSwitchState snapPrevButton;
    KxSwitchState snapNextButton;
};
