// A table case's name as a test's name: its letters and digits alone, as the test
// framework takes them.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::ValuesIn(kCases), kxtest::CaseName());
#pragma once

#include <cctype>
#include <string>

namespace kxtest {

inline std::string caseName(const char* name) {
    std::string letters;
    for (const char* p = name; *p != 0; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) letters += *p;
    }
    return letters;
}

// The name generator for cases with a `name` member.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return caseName(info.param.name);
    }
};

} // namespace kxtest
