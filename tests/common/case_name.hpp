// The name a parameterised test's case gives itself, for the test's name:
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, values, case_name<Case>), and for
// GoogleTest to print a case by in a failure's report.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

namespace bubblesort::testing {

// Returns the case's name field.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
}

// Writes a table's case as its name field.
template <typename Case, typename = std::enable_if_t<std::is_convertible_v<
                             decltype(std::declval<Case>().name), const char*>>>
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// GoogleTest finds operator<< beside the case's type, which the tests
// declare in an unnamed namespace of bubblesort or of bubblesort::testing.
namespace {
using bubblesort::testing::operator<<;
}  // namespace

}  // namespace bubblesort::testing

namespace bubblesort {
namespace {
using bubblesort::testing::operator<<;
}  // namespace
}  // namespace bubblesort
