/*
 * Builds the process-wide tables, lists and clipboards once and pushes a destroy function for what
 * must be freed onto a stack, which shutdown empties from the back. The reference-returning
 * getters start the library when their object is missing, and make a separate object if it is
 * still missing afterwards. One recursive mutex covers start-up, shutdown and the two list
 * getters.
 */
#include "KxLibraryStartup.h"

#include "CFontDesc.h"
#include "CKitGlobals.h"
#include "ChordAnalyse.h"
#include "DefSyncListCreator.h"
#include "KxCopyHelper.h"
#include "KxInterPolPointCurve.h"
#include "KxScaleBase.h"
#include "KxSlopeTable.h"
#include "KxTableXY.h"
#include "KxZoneHandler.h"
#include "KxZoneHandlerContainer.h"
#include "tables/KxNoteTables.h"

namespace {

// Must match the number of KxStaticCopyHelper enumerators, whose values index copyHelpers. A new
// enumerator needs a larger count here and its own buildCopyHelper call in start-up.
constexpr int kCopyHelperCount = 12;

bool started = false;
// Plain function pointers: a destruction can capture nothing and reaches its object through a
// global.
std::vector<void (*)()> destructions;

std::vector<KxZoneHandlerInterface*>* zoneHandlerContainerInstanceList = nullptr;
std::vector<KxZoneHandler*>* zoneHandlerInstanceList = nullptr;
KxCopyHelper* copyHelpers[kCopyHelperCount] = {};

KxCopyHelper*& slot(KxStaticCopyHelper which) { return copyHelpers[static_cast<int>(which)]; }

// The helper is chosen by a template argument rather than a parameter, because a lambda that
// captured it would not convert to void (*)().
template <KxStaticCopyHelper which>
void buildCopyHelper()
{
    slot(which) = new KxCopyHelper();
    destructions.push_back([] {
        KxCopyHelper* helper = slot(which);
        // Emptied before the delete, so code run by the destructor finds no half-destroyed helper
        // in the slot.
        slot(which) = nullptr;
        delete helper;
    });
}

} // namespace

CFontDesc* gMyFont = nullptr;
KxInterPolPointCurve* curve = nullptr;
KxInterPolPointCurve* curve2 = nullptr;

// Recursive because the list getters already hold it when they call KxLibraryStartup, which locks
// it again; a plain mutex would deadlock there.
std::recursive_mutex& kxInstanceListMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void KxLibraryStartup()
{
    std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
    if (started)
        return;
    // Set before anything is built: the recursive mutex lets a nested call on this thread through,
    // and this flag makes that call return instead of building twice.
    started = true;

    // The GUI kit's unit comes first: its fonts and named colours.
    kitStartup();
    destructions.push_back([] { kitShutdown(); });

    // The chord and root names (s_chord, s_scale) and the major scale record
    // (s_durScale) are constant data: there is nothing to build or free for them.
    zoneHandlerContainerInstanceList = new std::vector<KxZoneHandlerInterface*>();
    destructions.push_back([] {
        delete zoneHandlerContainerInstanceList;
        zoneHandlerContainerInstanceList = nullptr;
    });
    buildCopyHelper<KxStaticCopyHelper::zoneHandlerDimensional>();
    zoneHandlerInstanceList = new std::vector<KxZoneHandler*>();
    destructions.push_back([] {
        delete zoneHandlerInstanceList;
        zoneHandlerInstanceList = nullptr;
    });

    initScaleOctPos();
    initPrimeTables();
    defList.build();
    destructions.push_back([] { defList.release(); });
    initSlopeTable();
    destructions.push_back([] { deInitSlopeTable(); });

    buildCopyHelper<KxStaticCopyHelper::dataMatrixDimensional>();
    buildCopyHelper<KxStaticCopyHelper::dataMatrix>();
    buildCopyHelper<KxStaticCopyHelper::glideTableDimensional>();
    buildCopyHelper<KxStaticCopyHelper::glideTable>();
    buildCopyHelper<KxStaticCopyHelper::slicerDimensional>();

    gMyFont = new CFontDesc("Arial", 12, 0);
    destructions.push_back([] {
        // The font is reference counted, so it is given up with forget() rather than delete, after
        // the global has been cleared.
        CFontDesc* font = gMyFont;
        gMyFont = nullptr;
        font->forget();
    });

    // The clipboards of the step-table stacks belong to the library globals, which
    // are set up after the core tables.
    buildCopyHelper<KxStaticCopyHelper::table>();
    buildCopyHelper<KxStaticCopyHelper::tableDimensional>();
    buildCopyHelper<KxStaticCopyHelper::btnlineDimensional>();
    buildCopyHelper<KxStaticCopyHelper::btnlineTable>();
    buildCopyHelper<KxStaticCopyHelper::listlineDimensional>();
    buildCopyHelper<KxStaticCopyHelper::listlineTable>();
    curve = new KxInterPolPointCurve();
    curve2 = new KxInterPolPointCurve();
    // Pushed last, so the curves are the first things shutdown frees.
    destructions.push_back([] {
        delete curve2;
        curve2 = nullptr;
        delete curve;
        curve = nullptr;
    });
    initInterPolCurveSine(*curve, 100);
    initInterPolCurveSigmoid(*curve2, 100);
}

void KxLibraryShutdown()
{
    std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
    // Each entry is popped before it runs, so a nested shutdown cannot run it again. started stays
    // true until the stack is empty, so a getter called by a destruction cannot rebuild the
    // library halfway through the unload.
    while (!destructions.empty()) {
        void (*destroy)() = destructions.back();
        destructions.pop_back();
        destroy();
    }
    started = false;
}

bool KxLibraryIsStarted() { return started; }

KxCopyHelper& kxStaticCopyHelper(KxStaticCopyHelper which)
{
    if (!slot(which))
        KxLibraryStartup();
    // Asked for while the library unloads: a helper of its own, freed with nothing.
    if (!slot(which))
        slot(which) = new KxCopyHelper();
    return *slot(which);
}

// Never starts the library, unlike getZoneHandlerInstanceList, so a late destructor gets null
// instead of reviving it and must check for that.
std::vector<KxZoneHandler*>* kxZoneHandlerInstanceListIfStarted() { return zoneHandlerInstanceList; }

std::vector<KxZoneHandlerInterface*>* kxZoneHandlerContainerInstanceListIfStarted()
{
    return zoneHandlerContainerInstanceList;
}

std::vector<KxZoneHandler*>& getZoneHandlerInstanceList()
{
    std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
    if (!zoneHandlerInstanceList)
        KxLibraryStartup();
    // Reached with no list during unload, when started is still true and the start-up call
    // returned at once.
    if (!zoneHandlerInstanceList)
        zoneHandlerInstanceList = new std::vector<KxZoneHandler*>();
    return *zoneHandlerInstanceList;
}

std::vector<KxZoneHandlerInterface*>& getStaticZoneHandlerContainerInstanceList()
{
    std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
    if (!zoneHandlerContainerInstanceList)
        KxLibraryStartup();
    if (!zoneHandlerContainerInstanceList)
        zoneHandlerContainerInstanceList = new std::vector<KxZoneHandlerInterface*>();
    return *zoneHandlerContainerInstanceList;
}

KxCopyHelper& getStaticZoneHandlerContainerCopyHelper()
{
    return kxStaticCopyHelper(KxStaticCopyHelper::zoneHandlerDimensional);
}

KxCopyHelper& getStaticTableCopyHelper() { return kxStaticCopyHelper(KxStaticCopyHelper::table); }

KxCopyHelper& getStaticTableDimensionalCopyHelper()
{
    return kxStaticCopyHelper(KxStaticCopyHelper::tableDimensional);
}
