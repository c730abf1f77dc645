/*
 * Gathers a dialog's settings in a request and settles the dialog inside run() without showing a
 * window. run() records the request, asks the answerer for a choice, keeps at most one path and
 * then notifies the delegate. The answerer and the record are shared between selectors and guarded
 * by one mutex; a selector's own request and choice are not locked.
 */
#include "CNewFileSelector.h"

#include "CFUserNotification.h"

#include <mutex>

namespace {

std::mutex gLock;
CNewFileSelector::Answerer gAnswerer;
std::vector<CNewFileSelector::Request> gRequests;

// A std::string must not be built from a null pointer, so null becomes an empty text.
std::string text(const char* s) { return s != nullptr ? s : ""; }

} // namespace

const char CNewFileSelector::kSelectEndMessage[] = "CNewFileSelector Select End Message";

CFileExtension::CFileExtension(const char* d, const char* e, const char*, int)
    : description(text(d)), extension(text(e)) {}

CNewFileSelector::CNewFileSelector(Style style) { request.style = style; }

CNewFileSelector* CNewFileSelector::create(CFrame*, Style style) { return new CNewFileSelector(style); }

void CNewFileSelector::setTitle(const char* title) { request.title = text(title); }
void CNewFileSelector::setInitialDirectory(const char* path) { request.initialDirectory = text(path); }
void CNewFileSelector::setDefaultSaveName(const char* name) { request.defaultSaveName = text(name); }
void CNewFileSelector::addFileExtension(const CFileExtension& extension) { request.extensions.push_back(extension); }

// The pointer refers to this selector's own string, so it lasts only until the next run() or the
// selector's end.
const char* CNewFileSelector::getSelectedFile(unsigned int index) const {
    return index < selected.size() ? selected[index].c_str() : nullptr;
}

bool CNewFileSelector::run(CBaseObject* delegate) {
    Answerer answerer;
    {
        // The answerer is copied here and called after the lock is released: it may call
        // setAnswerer() or recordedRequests() itself, which would deadlock on this non-recursive
        // mutex.
        std::lock_guard<std::mutex> guard(gLock);
        gRequests.push_back(request);
        answerer = gAnswerer;
    }
    selected = answerer ? answerer(request) : std::vector<std::string>{};
    if (!answerer) {
        const char* kind = request.style == kSelectFile ? "open" : request.style == kSelectSaveFile ? "save" : "folder";
        macos::echoDialog("file chooser", request.title, std::string(kind) + ", answered Cancel");
    }
    if (selected.size() > 1) selected.resize(1);
    if (delegate != nullptr) delegate->notify(this, kSelectEndMessage);
    return true;
}

void CNewFileSelector::setAnswerer(Answerer answerer) {
    std::lock_guard<std::mutex> guard(gLock);
    gAnswerer = std::move(answerer);
}

std::vector<CNewFileSelector::Request> CNewFileSelector::recordedRequests() {
    std::lock_guard<std::mutex> guard(gLock);
    return gRequests;
}

void CNewFileSelector::clearRecordedRequests() {
    std::lock_guard<std::mutex> guard(gLock);
    gRequests.clear();
}
