// Where an effect's processed sample goes: mixed with the input at the effect's dry and
// wet gains (its own mix), or alone (the owner mixes around a wet-only call).
#pragma once

// [audio thread]
template <bool kWithDry>
inline void kxWriteStereo(float& left, float& right, float wetLeft, float wetRight, float dry, float wet) {
    if constexpr (kWithDry) {
        left = left * dry + wetLeft * wet;
        right = right * dry + wetRight * wet;
    } else {
        left = wetLeft;
        right = wetRight;
    }
}
