/*
 * Builds the application's window from a text description and runs the program around it. Class
 * factories and the resource folder go into one process-wide state, and the factories have to be
 * registered before loadMainWindow looks them up by name. Loading reads and checks the whole
 * description first and creates objects only afterwards, so a malformed line leaves nothing to
 * clean up. NSApplicationMain then calls the delegate, drains the main queue until it is empty or
 * the application terminates, and takes everything down.
 */
#include "NSViewController.h"

#include "Dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Nothing here is locked, so its users stay on the main thread. Each entry of images owns one
// reference, and resources stays empty until a folder is set or resourceFolder works out the
// default.
struct ApplicationState {
    std::map<std::string, std::function<NSViewController*()>> controllers;
    std::map<std::string, std::function<NSApplicationDelegate*()>> delegates;
    std::map<std::string, NSImage*> images;
    std::string resources;
};

// Images live as long as the application: the state is never destroyed.
ApplicationState& application() {
    static ApplicationState* s = new ApplicationState;
    return *s;
}

// readlink writes no terminating null, so the string is built from the returned length.
// "/opt/app/tool" gives "/opt/app"; a program directly under the root gives an empty string, which
// resourceFolder turns into "/Resources".
std::string programFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    std::string path(buffer.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Splits a description line into words; a quoted word (also after "key=") may hold spaces.
bool splitWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            // Quotes are dropped and do not end a word, so title="Save as" becomes the one word
            // title=Save as, and "" alone becomes an empty word.
            if (line[i] == '"') {
                const size_t end = line.find('"', i + 1);
                if (end == std::string::npos) return false;
                word += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return true;
}

// The whole text has to be a number: for "12px" stod uses 2 of 4 characters, so the result is
// false. stod throws when there is no number or it is out of range.
bool number(const std::string& text, double& value) {
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Width and height from a PNG file's header chunk.
bool pngSize(const std::string& path, NSSize& size) {
    std::ifstream in(path, std::ios::binary);
    // Holds the 8 signature bytes, the first chunk's length and type (4 bytes each), then the
    // width at 16 and the height at 20.
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (int i = 0; i < 8; ++i)
        if (head[i] != signature[i]) return false;
    // PNG stores numbers high byte first: 00 00 01 02 is 258. Each byte is widened to unsigned
    // before the shift, since 128 or more shifted by 24 would not fit a signed int.
    auto word = [&](int at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               uint32_t(head[at + 3]);
    };
    size.width = word(16);
    size.height = word(20);
    return true;
}

} // namespace

// Returns a borrowed pointer: the cache holds the reference, so a caller that keeps the image
// across setResourceFolder has to retain it. A failed lookup is not remembered, so a file added
// later is found.
NSImage* NSImage::imageNamed(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    ApplicationState& s = application();
    auto at = s.images.find(name);
    if (at != s.images.end()) return at->second;
    const std::string folder = kxmac::resourceFolder();
    for (const std::string& file : {name + ".png", name}) {
        NSSize size;
        if (!pngSize(folder + "/" + file, size)) continue;
        auto* image = new NSImage;
        image->name = name;
        image->path = folder + "/" + file;
        image->size = size;
        s.images[name] = image;
        return image;
    }
    return nullptr;
}

void NSImageView::setImage(NSImage* image) {
    // Retained before the old one is released, so that setting the image already shown cannot
    // destroy it in between.
    if (image != nullptr) image->retain();
    if (shown != nullptr) shown->release();
    shown = image;
}

NSImageView::~NSImageView() {
    if (shown != nullptr) shown->release();
}

void NSButton::performClick(NSObject*) {
    // A mixed box turns on, as an off one does. The state changes before the action is sent, so
    // the receiver reads the new value.
    if (isCheckBox) state = state == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn;
    if (!action.empty()) NSApplication::sharedApplication()->sendAction(action, target, this);
}

void NSViewController::setView(NSView* view) {
    if (view != nullptr) view->retain();
    if (ownView != nullptr) ownView->release();
    ownView = view;
}

NSViewController::~NSViewController() {
    if (ownView != nullptr) ownView->release();
}

namespace kxmac {

void registerViewControllerClass(const std::string& name, std::function<NSViewController*()> make) {
    application().controllers[name] = std::move(make);
}

void registerApplicationDelegateClass(const std::string& name, std::function<NSApplicationDelegate*()> make) {
    application().delegates[name] = std::move(make);
}

void setResourceFolder(const std::string& folder) {
    ApplicationState& s = application();
    if (s.resources == folder) return;
    s.resources = folder;
    // Images are looked up again in the new folder (the old ones stay alive for their holders).
    for (auto& [name, image] : s.images) image->release();
    s.images.clear();
}

std::string resourceFolder() {
    ApplicationState& s = application();
    if (s.resources.empty()) s.resources = programFolder() + "/Resources";
    return s.resources;
}

LoadedWindow loadMainWindow() {
    LoadedWindow loaded;
    const std::string file = resourceFolder() + "/Main.window";
    std::ifstream in(file);
    if (!in) {
        loaded.error = "cannot read the window description " + file;
        return loaded;
    }
    struct Element {
        std::string kind, outlet;
        NSRect frame;
        std::map<std::string, std::string> keys;
    };
    // Elements wait here until the whole file has been read, because the controller line may come
    // after them.
    std::vector<Element> elements;
    std::string controllerClass, delegateClass;
    NSRect windowFrame;
    std::string line;
    int lineNumber = 0;
    // Ends the load with an error made of the file, the last line read and the reason. The window
    // and controller in loaded are still null wherever this is used.
    auto fail = [&](const std::string& why) {
        loaded.error = file + ":" + std::to_string(lineNumber) + ": " + why;
        return loaded;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> w;
        if (!splitWords(line, w)) return fail("an open quote");
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "window") {
            double width = 0, height = 0;
            if (w.size() != 4 || !number(w[2], width) || !number(w[3], height)) return fail("window \"Title\" W H");
            loaded.title = w[1];
            windowFrame = NSMakeRect(0, 0, width, height);
        } else if (w[0] == "controller" && w.size() == 2) {
            controllerClass = w[1];
        } else if (w[0] == "delegate" && w.size() == 2) {
            delegateClass = w[1];
        } else {
            static const char* kinds[] = {"view", "imageview", "textfield", "checkbox", "button"};
            bool known = false;
            for (const char* k : kinds) known = known || w[0] == k;
            // Kind, outlet and four frame numbers make six words, which keeps the indexes 2 to 5
            // below in range.
            if (!known || w.size() < 6) return fail("unknown element \"" + w[0] + "\"");
            Element e;
            e.kind = w[0];
            e.outlet = w[1];
            double v[4];
            for (int i = 0; i < 4; ++i)
                if (!number(w[2 + i], v[i])) return fail("a frame of four numbers");
            e.frame = NSMakeRect(v[0], v[1], v[2], v[3]);
            for (size_t i = 6; i < w.size(); ++i) {
                // Split at the first "=", so title=a=b gives the value a=b. A repeated key keeps
                // its last value.
                const size_t eq = w[i].find('=');
                if (eq == std::string::npos) return fail("key=value expected");
                e.keys[w[i].substr(0, eq)] = w[i].substr(eq + 1);
            }
            elements.push_back(std::move(e));
        }
    }
    ApplicationState& s = application();
    auto makeController = s.controllers.find(controllerClass);
    if (makeController == s.controllers.end()) return fail("no view controller class \"" + controllerClass + "\"");
    if (!delegateClass.empty() && s.delegates.find(delegateClass) == s.delegates.end())
        return fail("no delegate class \"" + delegateClass + "\"");

    auto* window = new NSWindow(windowFrame);
    auto* content = new NSView(NSMakeRect(0, 0, windowFrame.size.width, windowFrame.size.height));
    window->setContentView(content);
    NSViewController* controller = makeController->second();
    controller->setView(content);
    // The controller retained content in setView, so the reference from new can go; the loop below
    // still uses the view.
    content->release();
    for (const Element& e : elements) {
        NSView* view = nullptr;
        if (e.kind == "view") {
            view = new NSView(e.frame);
        } else if (e.kind == "imageview") {
            auto* iv = new NSImageView(e.frame);
            if (e.keys.count("image")) iv->setImage(NSImage::imageNamed(e.keys.at("image")));
            view = iv;
        } else if (e.kind == "textfield") {
            auto* tf = new NSTextField(e.frame);
            if (e.keys.count("string")) tf->stringValue = e.keys.at("string");
            view = tf;
        } else {
            auto* b = new NSButton(e.frame);
            b->isCheckBox = e.kind == "checkbox";
            if (e.keys.count("title")) b->title = e.keys.at("title");
            if (e.keys.count("state")) b->state = std::atoi(e.keys.at("state").c_str());
            if (e.keys.count("action")) {
                b->action = e.keys.at("action");
                b->target = controller;
            }
            view = b;
        }
        if (e.keys.count("hidden")) view->setHidden(e.keys.at("hidden") == "1");
        content->addSubview(view);
        view->release();
        // "-" marks an element without an outlet. On failure the controller and window are
        // released here, because loaded does not hold them yet and the caller could not do it.
        if (e.outlet != "-" && !controller->setValueForKey(e.outlet, view)) {
            controller->release();
            window->release();
            lineNumber = 0;
            loaded.error = file + ": the controller has no outlet \"" + e.outlet + "\"";
            return loaded;
        }
    }
    controller->viewDidLoad();
    loaded.window = window;
    loaded.controller = controller;
    if (!delegateClass.empty()) loaded.delegate = s.delegates[delegateClass]();
    return loaded;
}

} // namespace kxmac

int NSApplicationMain(int, const char**) {
    kxmac::LoadedWindow loaded = kxmac::loadMainWindow();
    if (loaded.window == nullptr) {
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
        return 1;
    }
    NSApplication* app = NSApplication::sharedApplication();
    NSNotification launched{"NSApplicationDidFinishLaunchingNotification"};
    if (loaded.delegate != nullptr) loaded.delegate->applicationDidFinishLaunching(&launched);
    // A pass may queue more work, so the condition is tested again after each one. The pool is
    // drained every time to keep autoreleased objects from piling up while the loop runs.
    while (!app->isTerminated() && kxmac::mainQueuePending() > 0) {
        kxmac::mainQueueDrain();
        kxmac::drainAutoreleasePool();
    }
    NSNotification terminating{"NSApplicationWillTerminateNotification"};
    if (loaded.delegate != nullptr) loaded.delegate->applicationWillTerminate(&terminating);
    // The delegate is no NSObject and has no reference count, so it is deleted; deleting null does
    // nothing.
    delete loaded.delegate;
    loaded.controller->release();
    loaded.window->release();
    kxmac::drainAutoreleasePool();
    return 0;
}
