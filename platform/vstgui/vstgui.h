// The GUI kit as the system's code includes it.
#pragma once

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CControl.h"
#include "CDragContainer.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "CFrame.h"
#include "CGeometry.h"
#include "CKitGlobals.h"
#include "COffscreenContext.h"
#include "CTextEdit.h"
#include "CView.h"
#include "CViewContainer.h"
