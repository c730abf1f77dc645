/*
 * Runs each operation over a sample view's four child controls and skips the null ones, drawing
 * and updating in one order but hit-testing in another.
 */
#include "KxScrollChildren.h"

#include "KxScrollXY.h"
#include "KxScrollbarX.h"
#include "KxScrollbarY.h"

std::array<KxControl*, 4> KxScrollChildren::inOrder() const
{
    return {horizontal, vertical, pad, extra};
}

void KxScrollChildren::draw(CDrawContext* context) const
{
    for (KxControl* c : inOrder())
        if (c != nullptr && c->isVisible())
            c->draw(context);
}

void KxScrollChildren::update(CDrawContext* context) const
{
    // Hidden children are updated too, unlike in draw().
    for (KxControl* c : inOrder())
        if (c != nullptr)
            c->update(context);
}

KxControl* KxScrollChildren::hit(const CPoint& where, long buttons) const
{
    for (KxControl* c : {static_cast<KxControl*>(pad), static_cast<KxControl*>(horizontal),
                         static_cast<KxControl*>(vertical), extra})
        if (c != nullptr && c->hitTest(where, buttons))
            return c;
    return nullptr;
}

void KxScrollChildren::destroy() const
{
    // The owner's own pointers are left dangling, so this may run only once.
    for (KxControl* c : inOrder())
        delete c;
}
