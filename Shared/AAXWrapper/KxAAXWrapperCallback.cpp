// The VST 2 host the wrapper plays for its plug-in object: the callback, the
// time record and the two callback cases that need the instance.
#include "AAX_IController.h"
#include "AAX_IViewContainer.h"
#include "KxAAXHostAnswers.h"
#include "KxAAXInstanceRegistry.h"
#include "KxAAXTimeInfo.h"
#include "KxAAXWrapperCustomView.h"
#include "KxAAXWrapperParameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>


void KxAAXWrapperParameters::identifierOf(int index, char (&text)[32]) {
    std::memset(text, 0, sizeof text);
    std::snprintf(text, sizeof text, "%d", index);
}

long long KxAAXWrapperParameters::UniClientCallback(AEffect* effect, int opcode, int index, long long value,
                                                    void* ptr, float opt) {
    (void)value;
    // While the plug-in object is being built its record is not registered
    // yet: every query of the construction answers 0. The reader keeps the
    // wrapper from being destroyed until the answer is complete.
    const KxAAXInstanceRegistry::Reader registry;
    KxAAXWrapperParameters* wrapper = registry.find(effect);
    if (wrapper == nullptr) {
        return 0;
    }
    bool handled = false;
    const VstIntPtr fixed = KxAAXHostAnswers::answer(opcode, ptr, handled);
    if (handled) {
        return fixed;
    }
    char id[32];
    switch (opcode) {
    case audioMasterAutomate:
        identifierOf(index, id);
        wrapper->SetParameterNormalizedValue(id, static_cast<double>(opt));
        return 0;
    case audioMasterGetTime:
        return reinterpret_cast<long long>(wrapper->getTimeInfo());
    case audioMasterProcessEvents:
        return wrapper->processEvents(static_cast<VstEvents*>(ptr)) ? 1 : 0;
    case audioMasterSizeWindow:
        return wrapper->ViewSizeChanged() ? 1 : 0;
    case audioMasterGetSampleRate: {
        AAX_CSampleRate rate = 0.0f;
        if (wrapper->Controller() == nullptr || wrapper->Controller()->GetSampleRate(&rate) != AAX_SUCCESS ||
            !std::isfinite(rate)) {
            return 0;
        }
        return static_cast<long long>(rate);
    }
    case audioMasterUpdateDisplay:
        wrapper->displayUpdateRequested.store(true);
        return 0;
    case audioMasterBeginEdit:
        identifierOf(index, id);
        wrapper->TouchParameter(id);
        return 0;
    case audioMasterEndEdit:
        identifierOf(index, id);
        wrapper->ReleaseParameter(id);
        return 0;
    default:
        return 0;
    }
}

VstTimeInfo* KxAAXWrapperParameters::getTimeInfo() {
    KxAAXTimeInfo::refresh(timeInfo, Transport());
    return &timeInfo;
}

bool KxAAXWrapperParameters::processEvents(VstEvents* events) {
    return midiOutBuffer.appendMidi(events, midiOutBusy);
}

bool KxAAXWrapperParameters::ViewSizeChanged() {
    KxAAXWrapperCustomView* view = customView.load();
    if (view == nullptr || view->GetViewContainer() == nullptr) {
        return false;
    }
    // The editor's own size, whatever the plug-in object asked for.
    AAX_Point size(0.0f, 0.0f);
    if (view->GetViewSize(&size) != AAX_SUCCESS) {
        return false;
    }
    return view->GetViewContainer()->SetViewSize(size) == AAX_SUCCESS;
}
