/*
 * Passes page parameter changes straight to storeRaw, with no mapping here.
 */
#include "KxUniClient.h"

void KxUniClient::setPageParameter(int index, float value)
{
    storeRaw(index, value);
}
