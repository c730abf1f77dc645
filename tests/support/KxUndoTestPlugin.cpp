/*
 * Keeps a small plug-in state that can be saved to and loaded from a chunk, while counting calls
 * and recording their arguments. Loading checks the header, then lets the state read itself, and
 * runs the change hook only after success.
 */
#include "KxUndoTestPlugin.h"

#include "KxChunk.h"
#include "KxChunkFile.h"

namespace kxtest {

namespace {
constexpr int kStateMagic = 0x55AA;
}

UndoTestPlugin::UndoTestPlugin(audioMasterCallback host) : KxPluginBase(host, 1, kParams, false) {}

void UndoTestPlugin::save(KxChunk& chunk, int, KxPresetDescription*) {
    ++saves;
    saveClass(&state, chunk);
}

bool UndoTestPlugin::loadWithFadeInOut(KxChunk& chunk, int) {
    // The state is read only once the header is accepted. A refusal also returns true, so tests
    // must look at refusedLoads.
    if (!chunk.readHeader(true) || state.read(chunk, false) != 1) {
        ++refusedLoads;
        return true;
    }
    ++loads;
    if (onChange) onChange();
    return true;
}

int UndoTestPlugin::Kx_notify(Kx_Notify_Event event) {
    notifications.push_back(event);
    return 0;
}

void UndoTestPlugin::setParameter(VstInt32 index, float value) {
    // Out-of-range indices are recorded and run the hook too, but store nothing.
    parameterCalls.emplace_back(index, value);
    if (index >= 0 && index < kParams) state.values[index] = value;
    if (onChange) onChange();
}

float UndoTestPlugin::getParameter(VstInt32 index) {
    return index >= 0 && index < kParams ? state.values[index] : 0.0f;
}

int UndoTestPlugin::State::read(KxChunk& chunk, bool skip) {
    if (chunk.getInt() != kStateMagic) return 3;
    // Reading into a temporary keeps the current state whole if the chunk ends early.
    State read;
    for (float& v : read.values) v = chunk.getFloat();
    chunk.getString(read.name);
    if (chunk.hasError()) return 3;
    if (!skip) {
        std::copy(std::begin(read.values), std::end(read.values), values);
        name = read.name;
    }
    return 1;
}

void UndoTestPlugin::State::write(KxChunk& chunk) {
    chunk.addInt(kStateMagic);
    for (float v : values) chunk.addFloat(v);
    chunk.addString(name.c_str());
}

} // namespace kxtest
