/*
 * Sends each bound parameter's current value through setParameter again, skipping unbound records.
 */
#include "KxUniClient.h"

void KxUniClient::CalcInit(bool)
{
    for (KxParameterObject* record : parameters.allParameters)
        if (record->value)
            setParameter(record->paramId, *record->value);
}
