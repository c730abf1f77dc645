// One parameter of the plug-in object: its two identifiers (preset snapshot and parameter
// entry/host), its name and label, its switch flag, and the float member or chunkable object
// that holds its value. The records carry no behaviour; the plug-in object reads and writes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KxChunkableClass;

// Optional gate a record may own: the preset reader applies a stored float only when the
// gate accepts it. Nothing in this product installs one.
class KxParameterValueFilter
{
public:
    virtual ~KxParameterValueFilter() = default;
    virtual bool accepts(float value) = 0; // [any thread]
};

class KxParameterObject
{
public:
    // The only flag bit anything tests: the host sees the parameter as a two-state switch.
    static constexpr unsigned kSwitchFlag = 2;

    // Copies name and label (null gives an empty text); everything not passed starts neutral:
    // no reset, no filter, no lock, no global-setting mirror. [main thread]
    KxParameterObject(int snapId, int paramId, int kind, float* value, KxChunkableClass* object,
                      const char* name, const char* label, unsigned flags, float randomRange);

    // The lists hold pointers into the owner, so a record never moves once built.
    KxParameterObject(const KxParameterObject&) = delete;
    KxParameterObject& operator=(const KxParameterObject&) = delete;
    KxParameterObject(KxParameterObject&&) = delete;
    KxParameterObject& operator=(KxParameterObject&&) = delete;

    bool isSwitch() const { return (flags & kSwitchFlag) != 0; } // [any thread]

    // Writes the value under the record's name into the settings store: the bound object's
    // preset name when registryAsString is set, else the float as "%f". [main thread]
    void saveToRegistry();

    int snapId;             // identifier inside preset and snapshot chunks; -1: never stored
    int paramId;            // identifier for the parameter entry, control tags and host (0..116)
    int kind;               // 1 for every record
    float* value;           // bound float of the plug-in object; null for object-bound records
    float randomRange;      // scale of the random offset of the plug-in's randomize
    float resetValue;       // value given before a preset of resetLayer is read
    KxChunkableClass* object; // bound zone container, step table or mouse area; not owned
    std::unique_ptr<KxParameterValueFilter> valueFilter;
    std::string name;       // kept exactly, trailing blanks included; names repeat
    std::string label;      // unit text
    float* lock;            // when it points at a non-zero float, whole-preset loads skip the record
    unsigned flags;
    int resetLayer;
    int regEntry;           // global setting mirrored (0 "ignorePrgChange", 1 "CC Map Recall isolate"); -1 none
    std::uint8_t registryBacked;
    std::uint8_t registryAsString;
    std::uint8_t hostCategory;
};
