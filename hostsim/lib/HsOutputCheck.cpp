#include "HsOutputCheck.h"

#include "CBitmap.h"
#include "FilePermissions.h"
#include "HsAudioFile.h"
#include "HsRun.h"
#include "host/AAXHostLibrary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace hostsim {
namespace {

// A file the run reads or writes, with the option that names it.
struct NamedFile {
    std::string option; // "INPUT" and "OUTPUT" for the two files of the command line
    std::string path;
    // Under --demo, what the demo's own file is ("drum loop", "plot", ...): the demo
    // writes it, and no option the user gave names it.
    std::string demoRole;
};

// A file that is neither a bundle folder nor a shared library would reach the loader,
// whose words ("cannot open shared object file") name the wrong fault.
bool isSharedLibrary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, sizeof magic) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

std::string described(const NamedFile& file) {
    if (!file.demoRole.empty()) {
        return "the demo's " + file.demoRole + " " + file.path;
    }
    return (file.option == "OUTPUT" ? std::string("the output") : file.option) + " " + file.path;
}

// Whether an option the user gave names the file: the command line's two files and
// the demo's own have none.
bool givenByOption(const NamedFile& file) {
    return file.option != "OUTPUT" && file.option != "INPUT" && file.demoRole.empty();
}

// A fault of a file as the run says it: headed by the option the user gave ("--plot:
// ...").
std::string headed(const NamedFile& file, const std::string& fault) {
    return givenByOption(file) ? file.option + ": " + fault : fault;
}

// What stands at the name of a file the run writes, when it is no regular file.
std::string specialFileFault(const NamedFile& file) {
    return givenByOption(file) ? headed(file, file.path + " is not a regular file")
                               : described(file) + " is not a regular file";
}

// Two files of the run that name one file, `later` given after `earlier`: the one the
// user gave is named against the demo's own, else both by their options.
std::string sameFileFault(const NamedFile& earlier, const NamedFile& later) {
    if (!earlier.demoRole.empty() || !later.demoRole.empty()) {
        const NamedFile& own = earlier.demoRole.empty() ? later : earlier;
        const NamedFile& given = earlier.demoRole.empty() ? earlier : later;
        return described(given) + " is the demo's own " + own.demoRole + "; choose another name";
    }
    return described(earlier) + " and " + described(later) + " name the same file; give each output a file of its own";
}

// The files the run reads and the ones it writes, in the order the checks name them.
void filesOf(const HsOptions& options, std::vector<NamedFile>& reads, std::vector<NamedFile>& writes) {
    auto role = [&options](const char* demoRole) { return options.demo ? std::string(demoRole) : std::string(); };
    reads = {{"INPUT", options.input, role("drum loop")}};
    if (!options.presetFile.empty()) {
        reads.push_back({"--preset", options.presetFile, role("preset")});
    }
    if (!options.stateFile.empty()) {
        reads.push_back({"--state", options.stateFile, {}});
    }
    writes = {{"OUTPUT", options.output, role("render")}};
    if (!options.plotFile.empty()) {
        writes.push_back({"--plot", options.plotFile, role("plot")});
    }
    for (const auto& shot : options.editorShots) {
        writes.push_back({"--editor", shot.path, shot.demo ? role("picture") : std::string()});
    }
    if (!options.saveStateFile.empty()) {
        writes.push_back({"--save-state", options.saveStateFile, role("host state")});
    }
}

// What each output other than the render holds, and the extension that says so.
struct OutputKind {
    const char* option;
    const char* extension;
    const char* holds;
};
constexpr OutputKind kOutputKinds[] = {
    {"--plot", ".png", "a PNG picture"},
    {"--editor", ".png", "a PNG picture"},
    {"--save-state", ".axhs", "a host state"},
};

// The first of the folders `path` is spelt through (itself included) that is `place`.
std::optional<std::string> spelling(const std::string& path, const std::string& place) {
    for (std::filesystem::path at(path); !at.empty(); at = at.parent_path()) {
        if (sameFile(at.string(), place)) {
            return at.string();
        }
        if (at == at.parent_path()) {
            break;
        }
    }
    return std::nullopt;
}

// The plug-in's `place` that `output` lies in, spelt as the output spells it, else as
// --plugin spells it: the plug-in the program loads by default has a path of the
// build's machine that the user never wrote, and one found through the library's real
// path may be spelt by neither.
std::string placeAsWritten(const std::string& output, const std::string& plugin, const std::string& place) {
    return spelling(output, place).value_or(spelling(plugin, place).value_or(place));
}

// The nearest folder NAME.aaxplugin that holds `library`, a path whose folders are
// resolved.
std::optional<std::filesystem::path> bundleHolding(const std::filesystem::path& library) {
    for (std::filesystem::path at = library.parent_path(); !at.empty(); at = at.parent_path()) {
        if (at.extension() == ".aaxplugin") {
            return at;
        }
        if (at == at.parent_path()) {
            break;
        }
    }
    return std::nullopt;
}

// kExitOk, or the refusal of `write` where it lies in one of the plug-in's `places`.
int outsidePlugin(const NamedFile& write, const std::string& plugin, const std::vector<std::string>& places,
                  std::string* refusal) {
    for (const std::string& place : places) {
        if (!insideFolder(write.path, place)) {
            continue;
        }
        // A path that is no plug-in at all is the first fault to mend.
        if (const std::string fault = bundleFault(plugin); !fault.empty()) {
            *refusal = fault;
            return kExitFailed;
        }
        *refusal = described(write) + " lies in the plug-in " + placeAsWritten(write.path, plugin, place) +
                   "; choose another name";
        return kExitBadUsage;
    }
    return kExitOk;
}

// Why an output may not replace the file it names, where that is another user's and the
// user is not root: a new file there could not stay theirs. Empty where it may.
std::string othersFileFault(const NamedFile& file) {
    struct stat status {};
    if (::stat(writtenPath(file.path).c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        macos::mayKeepOwner(status.st_uid)) {
        return {};
    }
    return described(file) + " " + macos::notOwnersReason(status.st_uid) + "; choose another name";
}

} // namespace

int checkOutputs(const HsOptions& options, std::string* refusal) {
    auto refuse = [refusal](const std::string& message, int code) {
        *refusal = message;
        return code;
    };
    std::vector<NamedFile> reads, writes;
    filesOf(options, reads, writes);
    // Every output waits in its new file until all are written (the demo's loop and
    // preset too), and the files a stop signal removes are held in a table of fixed size.
    const std::size_t waiting =
        writes.size() + static_cast<std::size_t>(std::count_if(reads.begin(), reads.end(), [](const NamedFile& read) {
            return !read.demoRole.empty();
        }));
    if (waiting > static_cast<std::size_t>(kMostTemporaries)) {
        return refuse("more than " + std::to_string(kMostTemporaries) + " files would be written at once (" +
                          std::to_string(waiting) + ")",
                      kExitBadUsage);
    }
    const std::vector<std::string> pluginOwn = pluginPlaces(options.plugin);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const NamedFile& write = writes[i];
        for (const NamedFile& read : reads) {
            if (!sameFile(read.path, write.path)) {
                continue;
            }
            if (!read.demoRole.empty()) {
                return refuse(sameFileFault(read, write), kExitBadUsage);
            }
            if (read.option != "INPUT") {
                return refuse(described(write) + " is the file of " + read.option + "; choose another name",
                          kExitBadUsage);
            }
            return refuse(write.option == "OUTPUT"
                              ? write.path + " is the input file itself; write the render to another file"
                              : write.option + " " + write.path + " is the input file itself; choose another name",
                          kExitBadUsage);
        }
        if (const int refused = outsidePlugin(write, options.plugin, pluginOwn, refusal); refused != kExitOk) {
            return refused;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(writes[j].path, write.path)) {
                return refuse(sameFileFault(writes[j], write), kExitBadUsage);
            }
        }
    }
    // A name that does not say what is written is the command line's fault; a folder
    // that takes no file is the file system's.
    std::string error;
    if (!checkAudioFormat(options.output, options.bits, &error)) {
        return refuse(error, kExitBadUsage);
    }
    for (std::size_t i = 1; i < writes.size(); ++i) {
        for (const OutputKind& kind : kOutputKinds) {
            if (writes[i].option == kind.option && !hasExtension(writes[i].path, {kind.extension})) {
                return refuse(described(writes[i]) + ": hostsim writes " + kind.holds + " there; give it the "
                              "extension " + kind.extension,
                              kExitBadUsage);
            }
        }
    }
    // The demo writes its loop and its preset before it reads them.
    for (const NamedFile& read : reads) {
        if (!read.demoRole.empty()) {
            writes.push_back(read);
        }
    }
    // Only a regular file is replaced: a named pipe would take the output and a device
    // would be destroyed, wherever the links lead.
    for (const NamedFile& write : writes) {
        if (isSpecialFile(write.path)) {
            return refuse(specialFileFault(write), kExitFailed);
        }
        // Before anything is made beside it.
        if (const std::string fault = othersFileFault(write); !fault.empty()) {
            return refuse(fault, kExitBadUsage);
        }
        if (!checkWritable(write.path, &error)) {
            return refuse(headed(write, error), kExitFailed);
        }
    }
    return kExitOk;
}

int checkOutsidePlugin(const HsOptions& options, std::string* refusal) {
    std::vector<NamedFile> reads, writes;
    filesOf(options, reads, writes);
    const std::vector<std::string> pluginOwn = pluginPlaces(options.plugin);
    for (const NamedFile& write : writes) {
        if (const int refused = outsidePlugin(write, options.plugin, pluginOwn, refusal); refused != kExitOk) {
            return refused;
        }
    }
    return kExitOk;
}

std::string outputFault(const HsOptions& options, const std::string& option, const std::string& path,
                        const std::string& fault) {
    std::vector<NamedFile> reads, writes;
    filesOf(options, reads, writes);
    for (const NamedFile& write : writes) {
        if (write.option == option && write.path == path) {
            return headed(write, fault);
        }
    }
    return fault;
}

std::vector<std::string> pluginPlaces(const std::string& plugin) {
    namespace fs = std::filesystem;
    if (plugin.empty()) {
        return {};
    }
    std::vector<std::string> places = {plugin};
    // The path hostsim hands the loader (HsSession::open), and the file the system opens
    // for it.
    std::error_code noPath, noFolders, noFile;
    const fs::path loaded(pluginLibrary(fs::absolute(plugin, noPath).string()));
    const fs::path named = fs::weakly_canonical(loaded.parent_path(), noFolders) / loaded.filename();
    const fs::path opened = fs::canonical(loaded, noFile);
    if (noPath) {
        return places;
    }
    for (const fs::path& library : {noFolders ? fs::path() : named, noFile ? fs::path() : opened}) {
        if (library.empty()) {
            continue;
        }
        // A library in no bundle is kept itself.
        const std::string place = bundleHolding(library).value_or(library).string();
        if (std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(place);
        }
    }
    // The bundle the plug-in reads its pictures from: the one its library is loaded
    // through as named, up to its Contents, whatever that folder leads to.
    if (const fs::path pictures = CBitmap::resourceFolderOfModule(loaded.string()); !pictures.empty()) {
        const std::string place = pictures.parent_path().parent_path().string();
        if (std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(place);
        }
    }
    return places;
}

std::string pluginLibrary(const std::string& plugin) {
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path real = fs::canonical(plugin, code);
    if (code || !fs::is_directory(real, code)) {
        return AAXHostLibrary::LibraryPathOf(plugin);
    }
    // Named after the folder the path leads to: a link to the bundle, "." inside it.
    return (fs::path(plugin) / fs::path(AAXHostLibrary::LibraryPathOf(real.string())).lexically_relative(real))
        .string();
}

std::string bundleFault(const std::string& bundle) {
    std::error_code code;
    const bool file = std::filesystem::is_regular_file(bundle, code);
    const bool folder = !file && std::filesystem::is_directory(bundle, code);
    if ((file && !isSharedLibrary(bundle)) ||
        (folder && !std::filesystem::is_regular_file(pluginLibrary(bundle), code))) {
        return "--plugin: " + bundle + " is not a plug-in bundle (a folder NAME.aaxplugin that holds Contents/x86_64-linux/NAME.so)";
    }
    return {};
}

} // namespace hostsim
