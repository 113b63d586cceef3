// The table's rows as the tests expect them, written here apart from the
// program's own formatter: each row without its CR LF.
#pragma once

#include <cstdio>
#include <string>

#include "demo/demonstration.hpp"

namespace bubblesort::testing {

// Returns n (0 to 99) as two digits.
inline std::string two_digits(int n) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%02d", n);
    return digits;
}

// Returns the label of row n: "NN. ".
inline std::string label_text(int n) {
    return two_digits(n) + ". ";
}

// Returns the values of a row, each as two digits and a space.
inline std::string values_text(const Row& row) {
    std::string text;
    for (const std::int8_t value : row) {
        text += two_digits(value) + " ";
    }
    return text;
}

// Returns the column header: four spaces, then 01 to 20, each with a space.
inline std::string header_row() {
    std::string text = "    ";
    for (std::size_t column = 1; column <= kCells; ++column) {
        text += two_digits(static_cast<int>(column)) + " ";
    }
    return text;
}

// Returns table row n (00 the starting row, then the pass rows) for the values.
inline std::string table_row(int n, const Row& row) {
    return label_text(n) + values_text(row);
}

// Returns a row as a screen shows it: without its trailing spaces.
inline std::string as_seen(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

}  // namespace bubblesort::testing
