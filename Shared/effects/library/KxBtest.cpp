/*
 * Forwards parameter values to KxEffect and leaves the attribute and reset calls empty.
 */
#include "KxBtest.h"

KxBtest::KxBtest(int id_, float*, KxSystemInfo& info) : KxEffect(id_, 3, info, nullptr) {}

KxBtest::~KxBtest() = default;

void KxBtest::setParameter(unsigned index, float value) { KxEffect::setParameter(index, value); }

void KxBtest::setAttribute(int, int) {}

void KxBtest::reset() {}
