// kitbase/: the GUI kit's base - geometry and colours, reference-counted objects, fonts
// and the kit's process-wide fonts and colours, which the core library's start-up sets
// up without the drawing kit.
//
// The kit's process-wide set-up: its eight system fonts and its named colours
// (CGeometry.h), built when the bundle loads and released when it unloads.
// The maker's library start-up runs it first (KxLibraryStartup).
#pragma once

#include "CFontDesc.h"

// The kit fonts, style 0; null before kitStartup and after kitShutdown.
extern CFontRef gSystemFont;          // "Lucida Grande" 12
extern CFontRef gNormalFontVeryBig;   // "Helvetica" 18
extern CFontRef gNormalFontBig;       // "Helvetica" 14
extern CFontRef gNormalFont;          // "Helvetica" 12
extern CFontRef gNormalFontSmall;     // "Helvetica" 11
extern CFontRef gNormalFontSmaller;   // "Helvetica" 10
extern CFontRef gNormalFontVerySmall; // "Helvetica" 9
extern CFontRef gSymbolFont;          // "Helvetica" 12

// [main thread] Builds the fonts (reference count 1 each) and assigns the
// named colours; a second call before kitShutdown does nothing.
void kitStartup();
// [main thread] Releases the fonts; the colours keep their values.
void kitShutdown();
