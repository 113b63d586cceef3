// The name a parameterised test's case gives itself, for the test's name:
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, values, case_name<Case>).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace bubblesort::testing {

// Returns the case's name field.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
}

}  // namespace bubblesort::testing
