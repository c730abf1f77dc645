// What the library's descriptors record of an effect's description: the plain
// data that registration hands to the host.
#pragma once

#include "AAX.h"

#include <string>
#include <utility>
#include <vector>

enum class AAX_EFieldKind : std::int32_t {
    AudioIn = 1,
    AudioOut = 2,
    AudioBufferLength = 3,
    DataInPort = 4,
    MIDINode = 5,
};

struct AAX_SFieldData {
    AAX_CFieldIndex index = 0;
    AAX_EFieldKind kind = AAX_EFieldKind::AudioIn;
    std::uint32_t size = 0; // data-in port: packet size in bytes
    std::int32_t type = 0; // data-in port type or MIDI node type
    std::string name; // MIDI node
    std::uint32_t channelMask = 0; // MIDI node
};

typedef std::vector<std::pair<std::int32_t, AAX_CPropertyValue>> AAX_SPropertyList;

struct AAX_SComponentData {
    std::vector<AAX_SFieldData> fields; // in declaration order
    AAX_SPropertyList properties; // of the process procedure
    AAX_CProcessProc process = nullptr;
    AAX_CInstanceInitProc instanceInit = nullptr;
    AAX_CBackgroundProc background = nullptr;
};

struct AAX_SEffectData {
    std::string id;
    std::vector<std::string> names;
    std::vector<std::uint32_t> categories;
    std::vector<std::pair<AAX_CProcPtrID, void*>> procs;
    AAX_SPropertyList properties;
    std::vector<AAX_SComponentData> components;
};

struct AAX_SCollectionData {
    std::string manufacturer;
    std::vector<std::string> packageNames;
    std::vector<AAX_SEffectData> effects;
};

// The value of a property in a list, or false when it is not there.
inline bool AAX_FindProperty(const AAX_SPropertyList& list, std::int32_t property, AAX_CPropertyValue* value) {
    for (const auto& [id, v] : list) {
        if (id == property) {
            if (value != nullptr) {
                *value = v;
            }
            return true;
        }
    }
    return false;
}
