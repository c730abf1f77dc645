// Parameters that MIDI controllers can move. Each parameter belongs to a remote
// manager, which lists for every controller number 0..128 the parameters
// assigned to it and holds the one waiting for MIDI learn. Assignments change
// under a flag lock shared with the side that reads the lists: the reader holds
// `busy` while it reads, a change raises the lock request and waits until the
// reader is out (unless `noWait` says the change comes from the reader's own
// thread). Controller numbers outside 0..128 (-1 meaning none) are ignored.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class KxParameter {
public:
    KxParameter() = default;
    virtual ~KxParameter() = default;
    // [any thread] Relaxed, so that a value set by one thread can be polled by another.
    virtual void setValue(float v);
    virtual float getValue();
    virtual float* getValuePtr();

protected:
    float value = 0.0f;
};

class KxMidiRemoteManager;

class KxMidiRemotableParameter : public KxParameter {
public:
    // [main thread] Registers with the manager when one is given.
    explicit KxMidiRemotableParameter(KxMidiRemoteManager* manager);
    // [main thread] Unregisters, which takes it off every list of the manager.
    ~KxMidiRemotableParameter() override;
    KxMidiRemotableParameter(const KxMidiRemotableParameter&) = delete;
    KxMidiRemotableParameter& operator=(const KxMidiRemotableParameter&) = delete;

    // [main thread] Moves the parameter, with its controller, to another manager.
    void setKxMidiManager(KxMidiRemoteManager* manager);
    // [main thread] Assigns a controller (-1: none); may wait for a reader of the lists.
    void setRemoteCC(int cc);
    // [main thread] The parameter waits for MIDI learn.
    void setLearn();
    // [main thread] Takes the parameter off its controller's list; may wait for a reader.
    void clear();
    // [main thread] Forgets the controller, leaving the manager's lists as they are.
    void clearWithNoPropagation();

    KxMidiRemoteManager* getManager() const { return manager; }
    int getRemoteCC() const { return remoteCC; }

    // The range a controller's 0..127 maps onto; set here, left to the manager's use.
    float rangeLow = 0.0f;
    float rangeHigh = 1.0f;

private:
    KxMidiRemoteManager* manager = nullptr;
    int remoteCC = -1;
};

class KxMidiRemoteManager {
public:
    static constexpr int kNumControllers = 129;

    KxMidiRemoteManager() = default;
    virtual ~KxMidiRemoteManager() = default;
    KxMidiRemoteManager(const KxMidiRemoteManager&) = delete;
    KxMidiRemoteManager& operator=(const KxMidiRemoteManager&) = delete;

    // [main thread] Called by a parameter that joins this manager.
    virtual void addParameter(KxMidiRemotableParameter* parameter);
    // [main thread] Called by a parameter that leaves: takes it off every list and
    // off the learn target, under the lock, so that nothing here points at it.
    virtual void removeParameter(KxMidiRemotableParameter* parameter);

    // [main thread] Under the lock: off oldCC's list, onto newCC's end.
    void midiParameterAssignmentChanged(KxMidiRemotableParameter* parameter, int oldCC, int newCC);
    // [main thread] Under the lock: off cc's list.
    void removeFromController(KxMidiRemotableParameter* parameter, int cc);

    // [reading thread] Brackets a read of the lists; false (and nothing held) while a
    // change is under way. Never waits.
    bool beginRead();
    void endRead();
    // [reading thread, between beginRead and endRead] The parameters on a controller;
    // an empty list for a number outside 0..128.
    const std::vector<KxMidiRemotableParameter*>& getParameters(int cc) const;

    void setLearnTarget(KxMidiRemotableParameter* parameter) { learnTarget.store(parameter); }
    KxMidiRemotableParameter* getLearnTarget() const { return learnTarget.load(); }
    // [any thread] A change made from the reading thread itself must not wait for it.
    void setNoWait(bool noWait) { this->noWait.store(noWait); }
    // [main thread] The parameters registered with this manager.
    const std::vector<KxMidiRemotableParameter*>& getRegistered() const { return registered; }

    static bool isController(int cc) { return cc >= 0 && cc < kNumControllers; }

private:
    void lock();
    void unlock();
    void eraseFrom(int cc, KxMidiRemotableParameter* parameter);

    std::vector<KxMidiRemotableParameter*> lists[kNumControllers];
    std::vector<KxMidiRemotableParameter*> registered;
    std::atomic<KxMidiRemotableParameter*> learnTarget{nullptr};
    std::atomic<std::uint8_t> lockRequest{0};
    std::atomic<bool> busy{false};
    std::atomic<bool> noWait{false};
};

// [any thread] The controller's display name; "undefined" above 127.
const char* getCCName(unsigned int cc);
// [any thread] As getCCName, with -1, -2 and -3 for aftertouch, pitch bend and program change.
const char* getCCNameVirtual(int cc);
// [any thread] Only the pan controller swings around a centre.
bool isCCBipolar(unsigned int cc);
