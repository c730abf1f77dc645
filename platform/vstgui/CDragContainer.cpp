/*
 * Walks a drag's items with one shared cursor: first() rewinds it, next() hands out an item and
 * steps on, so two walks cannot be interleaved.
 */
#include "CDragContainer.h"

#include <utility>

CDragContainer::CDragContainer(std::vector<Item> list) : items(std::move(list)) {}

CDragContainer::~CDragContainer() = default;

void* CDragContainer::first(long& size, long& type) {
    iterator = 0;
    return next(size, type);
}

void* CDragContainer::next(long& size, long& type) {
    if (iterator >= items.size()) {
        size = 0;
        type = kError;
        return nullptr;
    }
    Item& item = items[iterator++];
    size = static_cast<long>(item.data.size());
    type = item.type;
    // Points into the container's own string, so it must not outlive the container.
    return item.data.data();
}

long CDragContainer::getType(long index) const {
    return index >= 0 && index < getCount() ? items[static_cast<size_t>(index)].type : static_cast<long>(kError);
}
