// Readable names for the rows of a parameterised test: every row has a
// `what` text, and the name generator turns it into the test name (letters,
// digits and "_"), so that `ctest -R` can pick a row and the names stay the
// same from build to build.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct ByWhat {
    template <typename P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        std::string name;
        for (char ch : std::string(info.param.what)) {
            bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
            if (word) name += ch;
            else if (!name.empty() && name.back() != '_') name += '_';
        }
        while (!name.empty() && name.back() == '_') name.pop_back();
        return name.empty() ? "row" + std::to_string(info.index) : name;
    }
};
