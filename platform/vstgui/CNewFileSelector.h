// The kit's file selector: an open, save or folder dialog with file types, a
// title, a start folder and a default name. Headless here: each dialog is
// recorded and answered by an answerer that a test or the stand-in host sets;
// without one every dialog is cancelled (nothing is chosen, nothing destroyed),
// and printed to standard error as the system's message boxes are:
// "[file chooser] TITLE: open|save|folder, answered Cancel".
// The answer arrives before run() returns, followed by the select-end message
// to the delegate.
#pragma once

#include "CBaseObject.h"

#include <functional>
#include <string>
#include <vector>

class CFrame;

class CFileExtension {
public:
    CFileExtension(const char* description, const char* extension, const char* mimeType = nullptr, int macType = 0);

    const std::string& getDescription() const { return description; }
    const std::string& getExtension() const { return extension; }

private:
    std::string description;
    std::string extension;
};

class CNewFileSelector : public CBaseObject {
public:
    enum Style { kSelectFile = 0, kSelectSaveFile = 1, kSelectDirectory = 2 };

    // The message the delegate receives when the dialog has ended.
    static const char kSelectEndMessage[];

    // [main thread] A new selector (reference count 1; release with forget()).
    static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

    // [main thread] Shows the dialog; the choice is made when run returns, and
    // the delegate (when given) has received kSelectEndMessage.
    bool run(CBaseObject* delegate);
    void setTitle(const char* title);
    void setInitialDirectory(const char* path);
    void setDefaultSaveName(const char* name);
    void addFileExtension(const CFileExtension& extension);

    int getNumSelectedFiles() const { return static_cast<int>(selected.size()); }
    // The chosen path, or null past the last.
    const char* getSelectedFile(unsigned int index) const;

    // A dialog as the kit would show it.
    struct Request {
        Style style = kSelectFile;
        std::string title;
        std::string initialDirectory;
        std::string defaultSaveName;
        std::vector<CFileExtension> extensions;
    };
    // Returns the chosen path (the kit's selectors choose one); none cancels.
    using Answerer = std::function<std::vector<std::string>(const Request&)>;

    // [any thread] Sets who answers the dialogs (an empty one cancels them all).
    static void setAnswerer(Answerer answerer);
    // [any thread] Every dialog run so far, in order.
    static std::vector<Request> recordedRequests();
    static void clearRecordedRequests();

private:
    explicit CNewFileSelector(Style style);
    ~CNewFileSelector() override = default;

    Request request;
    std::vector<std::string> selected;
};
