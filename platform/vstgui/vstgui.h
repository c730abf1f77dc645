// The GUI kit as the system's code includes it.
#pragma once

#include "CGeometry.h"
#include "CFontDesc.h"
#include "CDrawContext.h"
