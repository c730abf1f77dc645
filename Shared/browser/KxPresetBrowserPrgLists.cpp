// The browser's MIDI program-list actions: loading and saving list files
// through the file chooser, and filling the list from the result list.
#include "KxPresetBrowserView.h"

#include "KxFileChooser.h"
#include "KxFrame.h"
#include "KxMessageBox.h"
#include "KxReplaceFile.h"
#include "KxPluginBase.h"
#include "KxPresetStorage.h"
#include "KxUndoManager.h"


namespace {

constexpr const char* kListFileType = "MIDI Program List";
constexpr const char* kListExtension = "kxmp";
constexpr const char* kListFolderKey = "midiprglistpath";

// A chooser answers "EMPTY" when nothing was chosen. Its paths are absolute;
// anything else would be taken from wherever the host process happens to run.
bool chosen(bool answered, const std::string& path) {
    return answered && path != "EMPTY" && !path.empty() && path.front() == '/';
}

} // namespace

void KxPresetBrowserView::loadProgramList() {
    if (database == nullptr) return;
    KxFileChooser chooser(frame != nullptr ? frame->effect : nullptr, kListFileType, kListExtension);
    std::string path = KxMidiPrgList::getMidiProgramListsFolder();
    if (!chosen(chooser.load(path, "notset"), path)) return;
    bool formatNoticed = false;
    if (database->midiPrgList.read(path.c_str(), formatNoticed) == KxChunkableClass::kReadOk) return;
    // A list that does not read whole leaves the one in memory as it was.
    if (!formatNoticed) KxMSGBOX("loading the MIDI program list %s failed", path.c_str());
}

void KxPresetBrowserView::saveProgramList() {
    if (database == nullptr) return;
    KxFileChooser chooser(frame != nullptr ? frame->effect : nullptr, kListFileType, kListExtension);
    std::string path = KxMidiPrgList::getMidiProgramListsFolder();
    if (!chosen(chooser.save(path, kListFolderKey, "Save File", "Default"), path) || path.size() < 2) return;
    saveCallback(path);
}

bool KxPresetBrowserView::saveCallback(std::string path) {
    if (database == nullptr) return false;
    // Written beside the target and put in place only when whole: a failed
    // save keeps the previous file and the list's name.
    if (database->midiPrgList.write(path.c_str())) return true;
    KxMSGBOX("saving the MIDI program list to %s failed%s", path.c_str(), replacementRefusal().c_str());
    return false;
}

void KxPresetBrowserView::fillProgramList() {
    if (database == nullptr) return;
    if (undoManager != nullptr) undoManager->createUndo(&database->midiPrgList);
    int slot = 0;
    for (const unsigned index : database->result) {
        if (slot >= KxMidiPrgList::kSlots) break;
        // Missing or unreadable files are skipped and keep the slots consecutive.
        if (database->loadPresetIntoSlot(index, slot)) ++slot;
    }
}
