/*
 * Gives a plug-in its knowledge of the host and its default settings. The constructor classifies
 * the host by searching its vendor text in a fixed table, and the result stays in hostVendor.
 * Separately, prepareRegistry writes the list built by defaultPathSettings into the product's
 * settings store. The remaining methods are small gates on MIDI output, bypass and parameter name
 * changes.
 */
#include "KxPluginBase.h"

#include "KxRegistry.h"
#include "MacFolders.h"

#include <cstring>

namespace {

// Searched in this order in the lower-cased vendor text; the first hit decides.
struct HostVendorEntry {
    const char* text;
    KxHostVendorCode code;
};

// Texts must be in lower case, since the search is case-sensitive and the vendor text is lowered
// first.
constexpr HostVendorEntry kHostVendorTable[] = {
    {"quintavelle", kKxHostQuintavelle},
    {"native instruments", kKxHostNativeInstruments},
    {"native-instruments", kKxHostNativeInstruments},
    {"fxpansion", kKxHostFxpansion},
    {"atomix", kKxHostAtomix},
    {"steinberg", kKxHostSteinberg},
    {"presonus", kKxHostPresonus},
    {"ableton", kKxHostAbleton},
    {"avid", kKxHostAvid},
};

// Room for the host's 64 characters and its zero, with a margin.
constexpr size_t kVendorTextSize = 72;

// Copies at most size - 1 characters and then the zero, so size must be at least 1. Bytes outside
// A to Z pass unchanged, whatever the locale.
void lowerAsciiLetters(const char* from, char* to, size_t size) {
    size_t i = 0;
    for (; i + 1 < size && from[i]; ++i) {
        const char c = from[i];
        to[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    to[i] = 0;
}

std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string withoutTrailingSlash(std::string path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// The comparison is exact, including case. Without the flag a single product counts; with it,
// three more do.
bool isFamilyProduct(const std::string& product, bool familyFlag) {
    if (!familyFlag) return product == "Quellspeak";
    return product == "Hollowmarch" || product == "Mirrowen" || product == "Tindrel" ||
           product == "Quellspeak";
}

// Hands one default to the product's preference domain; the store's own failures
// are its business.
void storeDefaultSetting(KxRegistry& registry, const KxDefaultSetting& setting) {
    if (setting.isInteger)
        registry.setkeyvalue(setting.key.c_str(), setting.integer);
    else
        registry.setkeyvalue(setting.key.c_str(), setting.text.c_str());
}

} // namespace

KxPluginBase::KxPluginBase(audioMasterCallback audioMaster, int programs, int parameters,
                           bool embeddedHost)
    : AudioEffectX(audioMaster, programs, parameters), embeddedHost(embeddedHost) {
    evaluateVendor();
}

KxPluginBase::~KxPluginBase() = default;

void KxPluginBase::evaluateVendor() {
    // Stays in force when no table entry is found in the vendor text.
    hostVendor = kKxHostUnknown;
    char vendor[kVendorTextSize] = {};
    getHostVendorString(vendor);
    // A host that writes past its 64 characters without a zero still leaves a
    // terminated text here.
    vendor[kVendorTextSize - 1] = 0;
    char lowered[kVendorTextSize];
    lowerAsciiLetters(vendor, lowered, sizeof lowered);
    for (const HostVendorEntry& entry : kHostVendorTable) {
        if (std::strstr(lowered, entry.text)) {
            hostVendor = entry.code;
            return;
        }
    }
}

void KxPluginBase::Kx_sendVstEventsToHost(VstEvents* events) {
    // Events go out only while the value is exactly 0; otherwise they are dropped, not queued.
    if (midiOutSuppression == 0.0f) sendVstEventsToHost(events);
}

bool KxPluginBase::setBypass(bool bypass) {
    // Relaxed order is enough for the flag itself, but it publishes no other data to a thread that
    // reads it.
    hostBypass.store(bypass, std::memory_order_relaxed);
    return bypass;
}

std::string KxPluginBase::getCurrentPresetName() { return "implement"; }

void KxPluginBase::updateParameterNames() {
    if (embeddedHost) callHost(kKxHostParameterNamesChanged);
}

// Builds the list without writing anything. The order of the entries is the order in which
// prepareRegistry stores them.
std::vector<KxDefaultSetting> KxPluginBase::defaultPathSettings(const char* product,
                                                                 bool familyFlag) {
    const std::string name = product ? product : "";
    std::vector<KxDefaultSetting> settings;
    const std::string applications = macos::folderPath(macos::Folder::Applications);
    const std::string documents = macos::folderPath(macos::Folder::Documents);
    // If either folder is unknown, no path is set at all and the list holds just the final integer
    // entry.
    if (!applications.empty() && !documents.empty()) {
        const std::string installPath = withTrailingSlash(applications + "/Quintavelle/" + name);
        settings.push_back({"installpath", installPath});
        settings.push_back({"contentpath", documents + "/Quintavelle/" + name + "/"});
        if (isFamilyProduct(name, familyFlag)) {
            // The slash is cut so that the suffix joins the folder's name: a path ending in "X/"
            // gives one ending in "X Library/", a sibling folder and not one inside it.
            const std::string library = withoutTrailingSlash(installPath) + " Library/";
            settings.push_back({"InstrumentsPath", library + "Instrument/"});
            if (name == "Mirrowen") settings.push_back({"SamplesPath", library + "Samples/"});
        }
    }
    settings.push_back({"updatePathes", "", true, 0});
    return settings;
}

void KxPluginBase::prepareRegistry(const char* product, bool familyFlag, bool) {
    // A null product is treated as an empty name, here as in defaultPathSettings.
    KxRegistry registry(product ? product : "");
    for (const KxDefaultSetting& setting : defaultPathSettings(product, familyFlag))
        storeDefaultSetting(registry, setting);
}

