// Names the cases of a TEST_P table after the `name` member of each parameter:
// INSTANTIATE_TEST_SUITE_P(, Suite, testing::ValuesIn(kCases), kvtest::CaseName());
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kvtest {

struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace kvtest
