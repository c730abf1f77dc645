/*
 * Keeps parameters and the manager's per-controller lists in step. A parameter remembers its own
 * controller number and asks the manager to move it between lists. The manager makes list changes
 * between lock and unlock, while a reader brackets its access with beginRead and endRead and gives
 * up instead of waiting. The lists hold plain pointers they do not own, so a parameter leaves them
 * in its destructor.
 */
#include "KxMidiRemotableParameter.h"

#include <algorithm>
#include <chrono>
#include <thread>

// The member stays a plain float so that getValuePtr can hand out its address; the atomic access
// is wrapped around it here and in getValue.
void KxParameter::setValue(float v) { std::atomic_ref<float>(value).store(v, std::memory_order_relaxed); }
float KxParameter::getValue() { return std::atomic_ref<float>(value).load(std::memory_order_relaxed); }
float* KxParameter::getValuePtr() { return &value; }

KxMidiRemotableParameter::KxMidiRemotableParameter(KxMidiRemoteManager* manager) : manager(manager)
{
    if (manager)
        manager->addParameter(this);
}

KxMidiRemotableParameter::~KxMidiRemotableParameter()
{
    if (manager)
        manager->removeParameter(this);
}

void KxMidiRemotableParameter::setKxMidiManager(KxMidiRemoteManager* newManager)
{
    if (newManager == manager)
        return;
    // Leaving the old manager clears its lists but not remoteCC, which is what lets the parameter
    // take the same controller in the new one.
    if (manager)
        manager->removeParameter(this);
    manager = newManager;
    if (!manager)
        return;
    manager->addParameter(this);
    // Old and new number are the same on purpose: the new manager finds nothing to erase, then
    // appends the parameter.
    if (remoteCC != -1)
        manager->midiParameterAssignmentChanged(this, remoteCC, remoteCC);
}

void KxMidiRemotableParameter::setRemoteCC(int cc)
{
    // A refused call changes nothing: after 7, a call with 200 leaves the parameter on 7. Without
    // a manager even -1 is ignored; clear still works then.
    if (!manager || (cc != -1 && !KxMidiRemoteManager::isController(cc)))
        return;
    // The lists change before remoteCC is overwritten, since the old number says which list to
    // leave. Assigning the same number again moves the parameter to the end of its list, without a
    // duplicate.
    manager->midiParameterAssignmentChanged(this, remoteCC, cc);
    remoteCC = cc;
}

void KxMidiRemotableParameter::setLearn()
{
    if (manager)
        manager->setLearnTarget(this);
}

void KxMidiRemotableParameter::clear()
{
    if (manager && remoteCC != -1)
        manager->removeFromController(this, remoteCC);
    remoteCC = -1;
}

void KxMidiRemotableParameter::clearWithNoPropagation() { remoteCC = -1; }

void KxMidiRemoteManager::addParameter(KxMidiRemotableParameter* parameter)
{
    if (parameter && std::find(registered.begin(), registered.end(), parameter) == registered.end())
        registered.push_back(parameter);
}

void KxMidiRemoteManager::removeParameter(KxMidiRemotableParameter* parameter)
{
    registered.erase(std::remove(registered.begin(), registered.end(), parameter), registered.end());
    // A failed exchange overwrites its first argument, hence the copy. The learn target is cleared
    // only if it is this parameter; another one waiting is left alone.
    KxMidiRemotableParameter* expected = parameter;
    learnTarget.compare_exchange_strong(expected, nullptr);
    lock();
    // Every list is searched, not just the one for remoteCC, because clearWithNoPropagation can
    // leave an entry that the parameter no longer remembers.
    for (auto& list : lists)
        list.erase(std::remove(list.begin(), list.end(), parameter), list.end());
    unlock();
}

void KxMidiRemoteManager::midiParameterAssignmentChanged(KxMidiRemotableParameter* parameter, int oldCC, int newCC)
{
    lock();
    // As -1 fails this test, one function serves a first assignment (old -1), a move, and a
    // removal (new -1).
    if (isController(oldCC))
        eraseFrom(oldCC, parameter);
    if (isController(newCC))
        lists[newCC].push_back(parameter);
    unlock();
}

void KxMidiRemoteManager::removeFromController(KxMidiRemotableParameter* parameter, int cc)
{
    if (!isController(cc))
        return;
    lock();
    eraseFrom(cc, parameter);
    unlock();
}

// The caller holds the lock and has checked cc. A parameter that is not on the list is no error.
void KxMidiRemoteManager::eraseFrom(int cc, KxMidiRemotableParameter* parameter)
{
    auto& list = lists[cc];
    const auto at = std::find(list.begin(), list.end(), parameter);
    if (at != list.end())
        list.erase(at);
}

// Each side stores its own flag before it looks at the other's (both sequentially
// consistent), so a reader and a change are never inside the lists together.
void KxMidiRemoteManager::lock()
{
    // The request is a flag, not a count: changes must come from one thread and must not nest, or
    // the first unlock would end the protection for both.
    lockRequest.exchange(1);
    // noWait is read again on each pass, so setting it also releases a change that is already
    // waiting.
    while (busy.load() && !noWait.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void KxMidiRemoteManager::unlock() { lockRequest.exchange(0); }

bool KxMidiRemoteManager::beginRead()
{
    // Even a refused attempt raises busy for a moment, which can cost a waiting change one more
    // sleep.
    busy.store(true);
    if (lockRequest.load() != 0) {
        busy.store(false);
        return false;
    }
    return true;
}

void KxMidiRemoteManager::endRead() { busy.store(false); }

// The reference is to the live list, not a copy, so it must not be used after endRead: a later
// change may move or erase its elements.
const std::vector<KxMidiRemotableParameter*>& KxMidiRemoteManager::getParameters(int cc) const
{
    static const std::vector<KxMidiRemotableParameter*> none;
    return isController(cc) ? lists[cc] : none;
}

namespace {
// Indexed by controller number. The lists reach 128 but the names stop at 127, so getCCName tests
// against 128 before it indexes.
const char* const kNames[128] = {
    "Banksel", "Modulation", "Breath", "#3", "Foot", "Portamento", "DataEntry", "Volume",
    "Balance", "#9", "Pan", "Expression", "GenPurp1", "GenPurp2", "GenPurp3", "GenPurp4",
    "#16", "#17", "#18", "#19", "#20", "#21", "#22", "#23",
    "#24", "#25", "#26", "#27", "#28", "#29", "#30", "#31",
    "BankSelLSB", "Mod LSB", "BreathLSB", "FootLSB", "PortaLSB", "DataEntLSB", "VolumeLSB", "BalanceLSB",
    "#40", "Pan LSB", "Expr LSB", "#43", "#44", "#45", "#46", "#47",
    "#48", "#49", "#50", "#51", "#52", "#53", "#54", "#55",
    "#56", "#57", "#58", "#59", "#60", "#61", "#62", "#63",
    "Sustain", "Porta On/Off", "Sostenuto", "Soft pedal", "Legato fs", "Hold 2", "Sound var", "Harmonique",
    "Release time", "Attack time", "Cut-off", "#75", "#76", "#77", "#78", "#79",
    "GenPurp5", "GenPurp6", "GenPurp7", "GenPurp8", "Porta ", "#85", "#86", "#87",
    "#88", "#89", "#90", "ExtFx1 Depth", "ExtFx2 Depth", "ExtFx3 Depth", "ExtFx4 Depth", "ExtFx5 Depth",
    "Data inc", "Data dec", "Nrpn LSB", "Nrpn MSB", "Rpn LSB", "Rpn MSB", "#102", "#103",
    "#104", "#105", "#106", "#107", "#108", "#109", "#110", "#111",
    "#112", "#113", "#114", "#115", "#116", "#117", "#118", "#119",
    "AllSound off", "Reset ", "Local ", "AllNotes off", "Omni ON", "Omni OFF", "Mono ON", "Poly ON",
};
} // namespace

const char* getCCName(unsigned int cc) { return cc < 128 ? kNames[cc] : "undefined"; }

const char* getCCNameVirtual(int cc)
{
    switch (cc) {
    case -3:
        return "Programmchange";
    case -2:
        return "Pitchbend";
    case -1:
        return "Aftertouch";
    default:
        return cc < 0 ? "undefined" : getCCName(static_cast<unsigned int>(cc));
    }
}

bool isCCBipolar(unsigned int cc) { return cc == 10; }
