/*
 * Passes command parameter changes straight to storeRaw, with no mapping here.
 */
#include "KxUniClient.h"

void KxUniClient::setCommandParameter(int index, float value)
{
    storeRaw(index, value);
}
