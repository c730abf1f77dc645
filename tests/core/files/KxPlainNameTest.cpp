/*
 * Runs a table of names through isPlainPathComponent and compares each answer with the expected
 * one.
 */
#include "KxPlainName.h"

#include <gtest/gtest.h>

#include <string>

TEST(KxPlainName, OnlySingleComponentsThatCannotClimbArePlain) {
    struct Case {
        std::string name;
        bool plain;
    };
    // "name.." passes because its dots are not at the start. The NUL case states its length, 5,
    // since a string built from the bare literal would end at "nul".
    const Case cases[] = {
        {"Bass", true},          {"Deep Bass 2", true},   {"a.kxe", true},      {"Ünïcode", true},
        {"name..", true},        {"", false},             {".", false},         {"..", false},
        {".hidden", false},      {"a/b", false},          {"../x", false},      {"/abs", false},
        {"a\\b", false},         {"..\\x", false},        {"tab\there", false}, {"line\nbreak", false},
        {std::string("nul\0x", 5), false},                {"del\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlainPathComponent(c.name), c.plain) << c.name;
}
