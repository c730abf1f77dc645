/*
 * Refills an option menu from a live source: the editor's resize helper in one function, an
 * effect's attribute options in the other. Both clear the old entries before they look at their
 * source, so a null source leaves an empty list, for which the first still answers true and the
 * second false.
 */
#include "KxScaleParamMenus.h"

#include "KxEffect.h"
#include "KxOptionMenu.h"
#include "KxUniClientEditor.h"

#include <string>
#include <vector>

bool ZoomMenuCreate(KxOptionMenu* menu, void* editor)
{
    if (menu == nullptr)
        return true;
    menu->removeAllEntry();
    if (editor == nullptr)
        return true;
    VSTGUI::KxResizeHelper& scale = static_cast<KxUniClientEditor*>(editor)->resizeHelper;
    // A copy: refusing a label must not disturb the helper's own list.
    const std::vector<std::string> labels = scale.getStringVec();
    int listed = 0;
    // Counts accepted labels only, as the menu's value is a position in the shown list: with label
    // 0 refused and label 2 current, it becomes 1.
    int currentPosition = 0;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (!scale.isValidFactor(scale.getFactorScaleforIndex(k)))
            continue;
        menu->addEntry(labels[k].c_str(), -1, false, nullptr, false);
        if (labels[k] == scale.currentFactorString)
            currentPosition = listed;
        ++listed;
    }
    menu->setValue(static_cast<float>(currentPosition));
    return true;
}

bool FXHostParamAttrMenuCreate(KxOptionMenu* menu, void* record)
{
    if (menu == nullptr)
        return false;
    menu->removeAllEntry();
    std::vector<std::string> options;
    const auto* attr = static_cast<const KxHostParamAttr*>(record);
    if (attr != nullptr && attr->effect != nullptr)
        attr->effect->getAttributeOptions(attr->attribute, options);
    menu->setValue(0.0f);
    for (const std::string& text : options)
        menu->addEntryData(text.c_str(), -1, -1);
    return !options.empty();
}
