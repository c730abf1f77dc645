// The open dialog that the media library's sample players show. A dialog draws with
// the GUI kit, which lies above this library: the widget library's file chooser
// registers itself here when it is linked.
#pragma once

class AudioEffectX;

// Runs an open dialog over one file type (extension without the dot; "wav" lists the
// audio types) on the owner's window. path holds kMediaPathCapacity bytes: the start
// folder on entry, the chosen file on return. data and size receive what the dialog
// embeds with the file. True when something was chosen.
using KxMediaOpenDialog = bool (*)(AudioEffectX* owner, char* path, const char* extension, unsigned char** data,
                                   unsigned long* size);
constexpr unsigned long kMediaPathCapacity = 1024;

// [any thread] The dialog to show from now on.
void kxSetMediaOpenDialog(KxMediaOpenDialog dialog);
// [any thread] The registered dialog; null while none is linked, when a load that asks
// for a dialog chooses nothing.
KxMediaOpenDialog kxMediaOpenDialog();
