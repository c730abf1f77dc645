// Saving over an existing file without ever losing it, under the library's names. The
// library's saves write through the platform's one file replacement (FileReplacement.h,
// which the platform's preference store writes its settings files with too), so that
// every file of the program is replaced by the same rules: the old file stays whole
// until the new one is, the new file keeps the old one's owner, group, mode and ACL or
// is refused, and no new file is left beside the old one.
#pragma once

#include "FileReplacement.h"

using KxReplaceTarget = macos::ReplaceTarget;
using KxReplacement = macos::FileReplacement;
using macos::replacementRefusal;
using macos::writeFileReplacing;
