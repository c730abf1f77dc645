#include "KxPresetBrowserView.h"

#include "KxPresetResultList.h"

#include <algorithm>

KxPresetBrowserView::KxPresetBrowserView(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                                         KxPresetStorage* database_)
    : KxViewContainer(size, listener, tag, frame), database(database_) {}

KxPresetBrowserView::~KxPresetBrowserView() = default;

void KxPresetBrowserView::valueChanged(CControl* /*control*/) {
    if (resultList != nullptr) resultList->setDirty();
    setDirty();
}

long KxPresetBrowserView::rowHeightOf(const KxPresetBrowserView* browser) {
    constexpr long kDefaultRowHeight = 14;
    return browser != nullptr ? std::max(static_cast<long>(browser->rowHeight), 1L) : kDefaultRowHeight;
}
