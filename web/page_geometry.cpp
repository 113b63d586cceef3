// Prints the table's geometry (page_geometry.hpp) for make_page.mjs, which
// puts it in the page: built with the page, and run in node.
#include "page_geometry.hpp"

int main() {
    bubblesort::print_page_geometry();
    return 0;
}
