// Names and printing for the rows of parameterised tests, so every case reads as what it checks: in
// ctest's list, in --gtest_filter and in a failure's "GetParam()".
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace nb::test {

// A row that says what it is.
template <class R>
concept LabelledRow = requires(const R& r) {
    { r.label } -> std::convertible_to<std::string_view>;
};

// gtest takes letters, digits and underscores in a case's name: anything else becomes one underscore,
// and a minus sign a word, so "x -1" and "x 1" stay two cases.
inline std::string CaseName(std::string_view text) {
    std::string name;
    auto separate = [&] {
        if (!name.empty() && name.back() != '_') name += '_';
    };
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (c == '-') {
            separate();
            name += "minus";
        } else {
            separate();
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "unnamed" : name;
}

// The name generator of every INSTANTIATE_TEST_SUITE_P: a row's `label`, a plain string parameter
// itself, else what the row prints (its PrintTo).
struct RowName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        if constexpr (LabelledRow<P>)
            return CaseName(info.param.label);
        else if constexpr (std::convertible_to<P, std::string_view>)
            return CaseName(info.param);
        else
            return CaseName(::testing::PrintToString(info.param));
    }
};

// Prints a labelled row as its label (instead of its bytes). gtest finds it by argument-dependent lookup:
// a test file brings it into the rows' namespace with `using test::PrintTo;`.
template <LabelledRow R>
void PrintTo(const R& row, std::ostream* os) {
    *os << row.label;
}

}  // namespace nb::test
