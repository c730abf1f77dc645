// The processor way this program runs under (see KxProcessorWayPin.h).
#include "KxProcessorWayPin.h"

KX_PROCESSOR_WAY_PIN_TEST()
