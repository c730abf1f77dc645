/*
 * Answers a redraw poll with the watched control's visibility at that moment.
 */
#include "KxCondition.h"

#include "KxControl.h"

bool KxViewVisibleCondition::isTrue() { return control != nullptr && control->isVisible(); }
