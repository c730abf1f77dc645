/*
 * Passes modulation parameter changes straight to storeRaw, with no mapping here.
 */
#include "KxUniClient.h"

void KxUniClient::setModulationParameter(int index, float value)
{
    storeRaw(index, value);
}
