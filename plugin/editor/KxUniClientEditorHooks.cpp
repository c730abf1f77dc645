// Editor operations that a host, the plug-in object or a sibling editor may call: undo and
// redo, the manual folder, a rescan of one layer's preset menus, hooks this product leaves
// empty, and the list of control movers whose controls die with every window.

#include "KxUniClientEditor.h"

#include "KxControlMover.h"
#include "KxEditorHooks.h"
#include "KxFolderScan.h"
#include "KxLIB.h"
#include "KxOptionMenu.h"
#include "KxRegistry.h"
#include "KxUniClient.h"
#include "NSWorkspace.h"

#include <algorithm>
#include <unistd.h>

std::optional<std::string> helpFolder()
{
    char install[KxRegistry::kTextCapacity] = {};
    if (KxRegistry(KxLIB::getApplicationName()).getkeyvalue("installpath", install, sizeof install) == 0)
        return std::nullopt;
    std::string folder = install;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Manual/";
}

void checkForUpdatesOld() {}

void KxUniClientEditor::hostUndo()
{
    if (KxUniClient* fx = client())
        fx->undoManager.doUndo();
}

void KxUniClientEditor::hostRedo()
{
    if (KxUniClient* fx = client())
        fx->undoManager.doRedo();
}

void KxUniClientEditor::openHelp()
{
    const std::optional<std::string> folder = helpFolder();
    if (!folder)
        return;
    std::string path = *folder;
    // A relative install path means the process's current folder, as a shell would take it.
    if (path.front() != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr)
            return;
        path = std::string(here) + "/" + path;
    }
    if (!Kx_folderExists(path.c_str()))
        return;
    // The folder travels as one argument of the opener: no quoting, whatever it contains.
    if (NSURL* url = NSURL::fileURLWithPath(path.c_str(), true)) {
        NSWorkspace::sharedWorkspace()->openURL(url);
        url->release();
    }
}

void KxUniClientEditor::checkForUpdates() {}

void KxUniClientEditor::rescanSnapShare() {}

void KxUniClientEditor::saveAudioRecorderFile() {}

void KxUniClientEditor::rescanSnapLayer(unsigned layer, const char* extension)
{
    if (!isOpen() || layer >= presetMenus.size())
        return;
    for (KxOptionMenu* menu : presetMenus[layer])
        menu->ScanFolder(nullptr, extension, -1, true);
}

void KxUniClientEditor::addCtrlManagerIfNotThere(KxControlMover* mover)
{
    if (mover != nullptr && std::find(controlMovers.begin(), controlMovers.end(), mover) == controlMovers.end())
        controlMovers.push_back(mover);
}

void KxUniClientEditor::clearCtrlManager()
{
    for (KxControlMover* mover : controlMovers)
        mover->entries.clear();
}

void KxUniClientEditor::forceUpdateCtrlManager()
{
    for (KxControlMover* mover : controlMovers)
        mover->forceUpdate();
}
