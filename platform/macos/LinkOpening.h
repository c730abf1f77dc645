// Opening what the editor's links point at: a web page in the browser, or
// the product's manual folder under the applications folder. Every request is
// recorded (tests read the record); nothing here runs a shell, and only web
// pages (https) and plain application names are accepted.
#pragma once

#include <string>
#include <vector>

namespace kxmac {

// [main thread] true when the https address was handed on.
bool openWebPage(const char* url);
// [main thread] Opens "<applications folder>/Quintavelle/<name>/Manual"; true
// when that folder exists. A name that is empty or holds "/", NUL or a
// control byte, or starts with ".", opens nothing.
bool openManualFolder(const char* name);

struct LinkOpening {
    std::string target; // the address, or the folder's path
    bool opened;
};
// [main thread, tests] The requests so far, in order, and their reset.
std::vector<LinkOpening> linkOpenings();
void clearLinkOpenings();

} // namespace kxmac
