// Compact text forms of parse and layout results, so test tables read like the cues.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "converter/cue/sheet.h"

namespace velmora::cue::test_support {

// "04 AUDIO f0 [01@0]; 05 AUDIO f0 [00@150 01@300]", or "error line N: text".
std::string summary(const ParseResult& result);

// "01 off=0 n=300 gap=0; 02 off=1058400 n=550 gap=150", or "error line N: text".
std::string summary(const LayoutResult& result);

// `expected` is either the whole summary, or "error line N: fragment": then the actual
// summary must be an error on line N whose message holds the fragment.
::testing::AssertionResult matches(const std::string& actual, const std::string& expected);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

bool exists(const std::string& path);

// Names parameterised cases after their `name` field; files become identifiers
// ("bad-msf-1.cue" -> "bad_msf_1").
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string out;
        for (const char* p = info.param.name; *p && *p != '.'; ++p) out += (*p == '-') ? '_' : *p;
        return out;
    }
};

}  // namespace velmora::cue::test_support
