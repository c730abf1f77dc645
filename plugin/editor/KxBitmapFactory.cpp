#include "KxBitmapFactory.h"

#include "CBitmap.h"

#include <cstdint>

namespace
{
CBitmap* bitmaps[KxBitmapSpec::kSlotCount] = {};
std::int32_t references = 0;
} // namespace

void KxBitmapFactory::addRef()
{
    if (references++ > 0)
        return;
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
        // Loaded at once and without tint: the frame asks the background for its size
        // right after this.
        bitmaps[spec.id - KxBitmapSpec::kFirstId] = new CBitmap(CResourceDescription(spec.name), 0, nullptr);
    }
}

void KxBitmapFactory::remRef()
{
    if (references <= 0)
        return;
    if (--references > 0)
        return;
    for (CBitmap*& slot : bitmaps) {
        // The table owns its pictures outright: a control that still counted a kit
        // reference must not keep one alive past the last editor.
        delete slot;
        slot = nullptr;
    }
}

CBitmap* KxBitmapFactory::getBmp(int id)
{
    if (id < KxBitmapSpec::kFirstId || id > KxBitmapSpec::kLastId)
        return nullptr;
    return bitmaps[id - KxBitmapSpec::kFirstId];
}

CBitmap** KxBitmapFactory::table()
{
    return bitmaps;
}

int KxBitmapFactory::referenceCount()
{
    return references;
}
