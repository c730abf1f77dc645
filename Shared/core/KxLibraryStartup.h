// The core library's start-up: builds the process-wide tables, instance lists and
// clipboards in their fixed order when the bundle loads, and frees them in reverse
// order when it unloads. Instances only read the tables or register in the lists.
// The GUI kit's fonts and colours come first, the widget library's clipboards and
// curves last.
#pragma once

#include <mutex>
#include <vector>

class CFontDesc;
class KxCopyHelper;
class KxInterPolPointCurve;
class KxZoneHandler;
class KxZoneHandlerInterface;

// [main thread] Runs once; later calls do nothing until the next shutdown.
void KxLibraryStartup();
// [main thread] Runs the registered destructions, last built first.
void KxLibraryShutdown();
bool KxLibraryIsStarted();

// The library's default font, "Arial" 12, plain; null outside start-up and unload.
extern CFontDesc* gMyFont;

// The widget library's two curves: 100 sine points (the cable view's) and 100
// sigmoid points; null outside start-up and unload.
extern KxInterPolPointCurve* curve;
extern KxInterPolPointCurve* curve2;

// The library's clipboards. Those of the data matrices, glide tables and the slice
// sampler belong to library parts that this product does not build.
enum class KxStaticCopyHelper {
    zoneHandlerDimensional,
    dataMatrixDimensional,
    dataMatrix,
    glideTableDimensional,
    glideTable,
    slicerDimensional,
    table,
    tableDimensional,
    btnlineDimensional,
    btnlineTable,
    listlineDimensional,
    listlineTable,
};
// [main thread] Starts the library first when it has not been started.
KxCopyHelper& kxStaticCopyHelper(KxStaticCopyHelper which);

// Held while an instance list is changed or walked: plug-in instances are built and
// destroyed on whatever thread the host uses, two of them at the same time.
std::recursive_mutex& kxInstanceListMutex();

// The instance lists as long as they exist (null before start-up and after unload):
// destructors of zone handlers and containers use these.
std::vector<KxZoneHandler*>* kxZoneHandlerInstanceListIfStarted();
std::vector<KxZoneHandlerInterface*>* kxZoneHandlerContainerInstanceListIfStarted();
