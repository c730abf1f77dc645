// The switches of the plug-in's own that a host does not list but that change what plays:
// whether the sequence runs free under a held note or follows the host's transport (MIDI
// RESTART), and those that change what the lanes do or which pattern a note picks. Read
// from a plug-in object for --show-preset.
#pragma once

#include <ostream>

class KxUniClient;

namespace hostsim {

// [main thread] Whether `client`'s sequence runs free or follows the transport, then each
// other switch of its own that stands otherwise than in `fresh` (an object as the plug-in
// starts), with what that does.
void printOwnSwitches(KxUniClient& client, KxUniClient& fresh, std::ostream& out);

} // namespace hostsim
