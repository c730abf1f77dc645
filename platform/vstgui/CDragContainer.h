// The kit's drag container: the items of a drag that entered the window
// (files as paths, or texts), walked with first() and next(). Headless, a test
// or the stand-in host builds one from its items. A view that takes the drop
// marks it accepted.
#pragma once

#include "CBaseObject.h"

#include <string>
#include <vector>

class CDragContainer : public CBaseObject {
public:
    enum CDragType { kFile = 0, kText = 1, kUnicodeText = 2, kUnknown = -1, kError = -2 };
    struct Item {
        long type = kUnknown;
        std::string data; // a path for kFile, the text otherwise
    };

    explicit CDragContainer(std::vector<Item> items);
    ~CDragContainer() override;

    // [main thread] The first or next item's data (zero-terminated) with its
    // size in bytes and type; null (type kError) after the last.
    void* first(long& size, long& type);
    void* next(long& size, long& type);
    long getType(long index) const;
    long getCount() const { return static_cast<long>(items.size()); }

    void setAccepted(bool state) { accepted = state; }
    bool isAccepted() const { return accepted; }

private:
    std::vector<Item> items;
    size_t iterator = 0;
    bool accepted = false;
};
