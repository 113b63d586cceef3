// The table's geometry as the page and its tests take it from the program
// (demo/demonstration.hpp), printed as one line of JSON:
//
//   {"rowWidth":64,"tableRows":21,"labelWidth":4,"cellWidth":3,"cells":20}
//
// rowWidth, a row's characters; tableRows, the table's rows at most;
// labelWidth, the label's characters at the start of a row; cellWidth, each
// value's (its digits and the space after them); cells, the values a row.
#pragma once

#include <cstdio>

#include "demo/demonstration.hpp"

namespace bubblesort {

inline void print_page_geometry() {
    std::printf(
        "{\"rowWidth\":%zu,\"tableRows\":%d,\"labelWidth\":%zu,\"cellWidth\":%zu,"
        "\"cells\":%zu}\n",
        kRowWidth, kTableRows, kLabelWidth, kCellWidth, kCells);
}

}  // namespace bubblesort
