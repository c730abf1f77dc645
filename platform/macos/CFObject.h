// The one object behind every Core Foundation reference of this stand-in: a kind,
// its text (a string's characters, a URL's path) and a reference count.
#pragma once

#include <string>

struct CFObject {
    enum Kind { String, URL };
    Kind kind;
    std::string text;
    long references;

    // [any thread] A new object with one reference, known to CFRelease.
    static CFObject* make(Kind kind, std::string text);
    // [any thread] True while object has not been freed and is of kind.
    static bool isAlive(const CFObject* object, Kind kind);
};
