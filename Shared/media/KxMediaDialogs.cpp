/*
 * Holds one dialog pointer for the whole process in an atomic, paired by release and acquire.
 */
#include "KxMediaDialogs.h"

#include <atomic>

namespace {
std::atomic<KxMediaOpenDialog> openDialog{nullptr};
} // namespace

void kxSetMediaOpenDialog(KxMediaOpenDialog dialog) { openDialog.store(dialog, std::memory_order_release); }

KxMediaOpenDialog kxMediaOpenDialog() { return openDialog.load(std::memory_order_acquire); }
