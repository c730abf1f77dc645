/*
 * Passes area parameter changes straight to storeRaw, with no mapping here.
 */
#include "KxUniClient.h"

void KxUniClient::setAreaParameter(int index, float value)
{
    storeRaw(index, value);
}
