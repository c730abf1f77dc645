/*
 * Gives the engine's virtual operations neutral default bodies, so a concrete engine overrides
 * just the ones it needs.
 */
#include "KxUniEngine.h"

KxUniEngine::KxUniEngine() : systemInfo(4, nullptr, nullptr, nullptr) {}

void KxUniEngine::blockprocess(float*, float*, int) {}
void KxUniEngine::setparameter(int, float) {}
void KxUniEngine::init() {}
// init() dispatches virtually, so an engine overriding it alone is re-prepared on rate and tempo
// changes, and must tolerate repeated calls.
void KxUniEngine::onSRateChanged() { init(); }
void KxUniEngine::onBPMChanged() { init(); }
void KxUniEngine::idle() {}
void KxUniEngine::setParameter(int, float) {}
float KxUniEngine::getParameter(int) { return 0.0f; }
void KxUniEngine::getParameterLabel(int, char*) {}
void KxUniEngine::getParameterDisplay(int, char*) {}
void KxUniEngine::getParameterName(int, char*) {}
void KxUniEngine::load(KxChunk&, int) {}
void KxUniEngine::save(KxChunk&, int) {}
