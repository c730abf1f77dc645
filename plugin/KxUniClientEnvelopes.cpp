/*
 * Passes envelope parameter changes straight to storeRaw, with no mapping here.
 */
#include "KxUniClient.h"

void KxUniClient::setEnvelopeParameter(int index, float value)
{
    storeRaw(index, value);
}
