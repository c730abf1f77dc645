/*
 * Translates a VST 2 file request into a run of the kit's file selector, and the first selected
 * file back into the request. The selector is set up completely before it starts, and run reads
 * the selection itself, so notify has nothing to carry over.
 */
#include "NewMacFileSelector.h"

#include "CNewFileSelector.h"
#include "KxPaths.h"
#include "VstFileSelect.h"

#include <cstring>

CMessageResult NewMacFileSelector::notify(CBaseObject*, const char*) { return kMessageNotified; }

int NewMacFileSelector::run(VstFileSelect* request, const char* defaultName, void*) {
    if (request == nullptr) return 0;
    const auto style = request->command == kVstFileLoad   ? CNewFileSelector::kSelectFile
                       : request->command == kVstFileSave ? CNewFileSelector::kSelectSaveFile
                                                          : CNewFileSelector::kSelectDirectory;
    CNewFileSelector* selector = CNewFileSelector::create(nullptr, style);
    if (selector == nullptr) return 0;
    for (VstInt32 k = 0; k < request->nbFileTypes && request->fileTypes != nullptr; ++k)
        selector->addFileExtension(CFileExtension(request->fileTypes[k].name, request->fileTypes[k].dosType));
    selector->setInitialDirectory(request->initialPath);
    selector->setDefaultSaveName(defaultName != nullptr ? defaultName : "new file");
    selector->setTitle(request->title);
    selector->run(this);

    const char* chosen = selector->getNumSelectedFiles() > 0 ? selector->getSelectedFile(0) : nullptr;
    // The length must stay below the capacity to leave room for the closing zero: 1023 characters
    // fit, 1024 do not.
    const bool copied = chosen != nullptr && request->returnPath != nullptr &&
                        std::strlen(chosen) < kReturnPathCapacity &&
                        KxStrCpy(request->returnPath, chosen, kReturnPathCapacity) == 1;
    // The chosen path comes from the selector, so the reference is given up only after the copy.
    selector->forget();
    return copied ? 1 : 0;
}
