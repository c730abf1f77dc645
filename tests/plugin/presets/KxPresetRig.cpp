/*
 * Builds a preset host from plain members, so tests can save and load preset bodies without the
 * plug-in. The constructor binds each row of the parameter table to storage the rig holds, then
 * gives the host pointers to its members and callbacks that record what a load asks for.
 * savedWords and loadWords send bodies through that host, and fillDistinct changes what the next
 * save has to write. useBanks and locateForReal are optional calls after construction that put a
 * real bank manager or folder lookup in place.
 */
#include "KxPresetRig.h"

#include "KxChunk.h"
#include "KxLIB.h"
#include "KxZone.h"

#include <cstdio>

namespace kxtest {

PresetRig::PresetRig() : context(1, &memory, &bpm, nullptr)
{
    // What the host binding gives the library for every instance.
    KxLIB::setPresetVersion(9);
    KxLIB::setApplicationName("Zelvatrem");
    model.fileParameters();
    std::size_t area = 0;
    for (const KxParameterRow& row : KxParameterTable::rows) {
        switch (row.binding) {
        case KxParameterBinding::MouseArea: {
            // There is room for three areas and the index is not checked, so a fourth such row in
            // the table needs larger arrays.
            for (std::size_t k = 0; k < KxMouseAreaChunk::kValueCount; ++k)
                areas[area].values[k] = &areaValues[area][k];
            model.bindObject(row.paramId, &areas[area]);
            ++area;
            break;
        }
        case KxParameterBinding::ZoneContainer:
            // The model gets a raw pointer; the unique_ptr keeps the object at one address while
            // the vector grows.
            zones.push_back(std::make_unique<KxZoneHandlerContainer<KxFloatZoneHandler>>(&context, 1, 12, true));
            model.bindObject(row.paramId, zones.back().get());
            break;
        case KxParameterBinding::StepTable: {
            const unsigned long steps = row.laneLayer == 7 ? 8 : 32;
            tables.push_back(std::make_unique<KxTableXY>(context, steps, 1, true));
            model.bindObject(row.paramId, tables.back().get());
            break;
        }
        default:
            model.bindValue(row.paramId, &values[static_cast<std::size_t>(row.paramId)]);
            break;
        }
    }
    model.fileResetParameters();
    model.buildLayerInfos();
    model.layerPresetNames.fill("default");
    memory.addResetMemory(resetFill, sizeof resetFill);

    host.model = &model;
    host.links = &links;
    host.context = &context;
    host.memory = &memory;
    host.paths = &paths;
    host.folders = &folders;
    host.productName = "Zelvatrem";
    host.presetMutex = &presetMutex;
    host.loading = &loading;
    host.exportRunning = &exportRunning;
    host.midiMapEditing = &midiMapEditing;
    host.linkChanges = &linkChanges;
    host.requestedProgram = &requestedProgram;
    host.isolateLinks = &isolate;
    host.allNotesOffAfterLoad = &allNotesOffAfterLoad;
    host.currentBank = &currentBank;
    host.currentProgram = &currentProgram;
    // Logged before the lookup, so identifiers without a float show up in parameterLog too.
    host.setParameter = [this](int id, float v) {
        parameterLog.emplace_back(id, v);
        if (float* bound = valueOf(id))
            *bound = v;
    };
    // Nothing blocks here: the lock is a flag, and one unlock clears it however many locks came
    // before.
    host.lockEngine = [this](bool wait) {
        ++locks;
        waitingLocks += wait ? 1 : 0;
        guiLockRequest = true;
    };
    host.unlockEngine = [this] { guiLockRequest = false; };
    host.wake = [this] { ++wakes; };
    host.allNotesOff = [this] { ++allNotesOffs; };
    host.updateDisplay = [this] {
        ++displayUpdates;
        lockHeldAtEnd = guiLockRequest;
    };
    host.recallProgram = [this](int program, std::uint64_t bank) {
        currentProgram = program;
        currentBank = bank;
    };
    host.locateFolder = [this](int layer, const std::string& name) { locatedFolders.emplace_back(layer, name); };
    host.loaderRunning = &loaderRunning;
    host.setProgramCount = [this](int count) { programCount = count; };
}

void PresetRig::useBanks(const std::string& root)
{
    // The host holds a raw pointer, so a second call, which destroys the earlier manager, must end
    // by storing the new one.
    banks = std::make_unique<KxChunkBankManager>("kxe", 1, 110108);
    banks->scanFolder(root.c_str(), true);
    host.bankManager = banks.get();
}

void PresetRig::locateForReal()
{
    host.locateFolder = [this](int layer, const std::string& name) { browser.locateFolder(layer, name); };
}

PresetRig::~PresetRig() = default;

float* PresetRig::valueOf(int paramId)
{
    const KxParameterObject* record = model.findByParamId(paramId);
    return record ? record->value : nullptr;
}

void PresetRig::fillDistinct(float seed)
{
    float v = seed;
    // One running sequence feeds the floats, areas and steps, so a seed gives the same values each
    // time. Seed 0.27 starts with 0.2837, and a sum of 1 or more wraps: 0.995 is followed by
    // 0.0087.
    auto step = [&v] {
        v += 0.0137f;
        if (v >= 1.0f)
            v -= 1.0f;
        return v;
    };
    for (KxParameterObject* record : model.allParameters)
        if (record->value)
            *record->value = step();
    for (auto& values : areaValues)
        for (float& f : values)
            f = step();
    for (auto& table : tables)
        for (unsigned long y = 0; y < 12; ++y)
            for (unsigned long x = 0; x < table->size; ++x)
                table->setValue(x, y, step());
    // Seed 0.27 gives the first container keys 2 to 4 and the next 5 to 7; the low key wraps at
    // 24, so none goes above 25.
    int lo = static_cast<int>(seed * 10.0f) % 8;
    for (auto& container : zones) {
        KxZone* zone = container->createZone(0);
        zone->setHiLoKey(lo, lo + 2);
        // The container takes the zone over only when addZone returns true; otherwise it is still
        // ours to free.
        if (!container->addZone(zone))
            delete zone;
        lo = (lo + 3) % 24;
    }
}

std::vector<std::uint32_t> PresetRig::savedWords(int layer, const KxPresetDescription* description)
{
    KxChunk chunk;
    host.save(chunk, layer, description);
    return wordsOf(chunk);
}

bool PresetRig::loadWords(const std::vector<std::uint32_t>& words, int layer, bool recallAll, bool quiet, bool noWait,
                          bool locateFolders)
{
    KxChunk chunk;
    chunk.setBytes(words.data(), words.size() * sizeof(std::uint32_t));
    chunk.countOnly = false;
    return host.load(chunk, layer, recallAll, quiet, noWait, locateFolders);
}

std::vector<std::uint32_t> fileWords(const std::string& path)
{
    std::vector<std::uint32_t> words;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint32_t word = 0;
        // Only whole words count: a 10-byte file gives two. A file that cannot be opened gives an
        // empty vector, just as an empty file does.
        while (std::fread(&word, 4, 1, f) == 1)
            words.push_back(word);
        std::fclose(f);
    }
    return words;
}

std::string bytesOf(const std::vector<std::uint32_t>& words)
{
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

std::vector<std::uint32_t> wordsOf(const KxChunk& chunk)
{
    return std::vector<std::uint32_t>(chunk.words, chunk.words + chunk.capacityWords());
}

} // namespace kxtest
