// Containers for MIDI input and output devices. This system talks to no MIDI
// device of its own (the host brings MIDI): every device operation is inert,
// nothing is found, opened, sent, saved or restored. The containers keep their
// whole interface so that code written against them builds and runs.
#pragma once

#include <string>

class KxDeviceContainerBase {
public:
    virtual ~KxDeviceContainerBase() = default;
};

class KxDeviceContainer : public KxDeviceContainerBase {
public:
    static constexpr int kNumStrings = 16;

    ~KxDeviceContainer() override = default;
    unsigned int getNumVirtualDevices() const { return numVirtualDevices; }
    virtual unsigned int getNumDevices() { return 0; }
    virtual void refresh() {}
    virtual bool isAvailable() { return true; }
    virtual void reset() {}
    // No limit: the count is kept as given.
    virtual void setNumVirtualDevice(unsigned int n) { numVirtualDevices = n; }
    virtual void close(unsigned int) {}
    virtual int restoreByRegistry() { return 0; }
    virtual void saveToRegistry() {}

    std::string strings[kNumStrings];

protected:
    // close(i) for every virtual device. Called from a destructor, it reaches that
    // class's own close, as C++ dispatches there.
    void closeVirtualDevices();

    unsigned int numVirtualDevices = 0;
};

class KxMidiOutDeviceContainer : public KxDeviceContainer {
public:
    // Closes every virtual device, through the virtual close.
    ~KxMidiOutDeviceContainer() override;

    int open(unsigned int) { return 0; }
    int send(char*, unsigned int) { return 0; }
    void sendMidiClock() {}
    int isVirtualOpen(unsigned int) { return 0; }
};

class KxMidiInDeviceContainer : public KxDeviceContainer {
public:
    // Closes every virtual device, through the virtual close.
    ~KxMidiInDeviceContainer() override;

    int open(unsigned int) { return 0; }
    int isVirtualOpen(unsigned int) { return 0; }
};

unsigned int getNumMidiInDevices();
unsigned int getNumMidiOutDevices();
// Leave the name untouched: there is no device to name.
void getMidiInDeviceName(unsigned int index, char* name);
void getMidiOutDeviceName(unsigned int index, char* name);
