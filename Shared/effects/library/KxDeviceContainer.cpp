/*
 * Runs close over the virtual device indices from both container destructors, and answers the free
 * device queries with a count of zero.
 */
#include "KxDeviceContainer.h"

void KxDeviceContainer::closeVirtualDevices()
{
    for (unsigned int i = 0; i < numVirtualDevices; ++i)
        close(i);
}

KxMidiOutDeviceContainer::~KxMidiOutDeviceContainer() { closeVirtualDevices(); }
KxMidiInDeviceContainer::~KxMidiInDeviceContainer() { closeVirtualDevices(); }

unsigned int getNumMidiInDevices() { return 0; }
unsigned int getNumMidiOutDevices() { return 0; }
void getMidiInDeviceName(unsigned int, char*) {}
void getMidiOutDeviceName(unsigned int, char*) {}
