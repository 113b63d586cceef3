#include "demo/demonstration.hpp"

#include <string_view>

namespace bubblesort {
namespace {

constexpr std::size_t kValuesSize = kCells * kCellWidth + 2;  // "NN " a cell, then CR LF

// Returns n (0 to 99) as two decimal digits, the first possibly 0.
constexpr std::array<char, 2> two_digits(int n) noexcept {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Returns the label "NN. " of row n.
constexpr std::array<char, kLabelWidth> label_text(int n) noexcept {
    const auto digits = two_digits(n);
    return {digits[0], digits[1], '.', ' '};
}

// Returns the cells' numbers (0 to 99), each as two digits and a space, then CR LF.
constexpr std::array<char, kValuesSize> cells_text(const Row& cells) noexcept {
    std::array<char, kValuesSize> text{};
    std::size_t at = 0;
    for (const std::int8_t value : cells) {
        const auto digits = two_digits(value);
        text[at++] = digits[0];
        text[at++] = digits[1];
        text[at++] = ' ';
    }
    text[at++] = '\r';
    text[at] = '\n';
    return text;
}

// Returns the column numbers, 1 to 20.
constexpr Row column_numbers() noexcept {
    Row columns{};
    for (std::size_t i = 0; i < kCells; ++i) {
        columns[i] = static_cast<std::int8_t>(i + 1);
    }
    return columns;
}

// The column header: four spaces over the labels, then each column's number.
constexpr std::array<char, kLabelWidth> kHeaderLabel = {' ', ' ', ' ', ' '};
constexpr auto kHeaderColumns = cells_text(column_numbers());

template <std::size_t N>
void write_text(Console& console, const std::array<char, N>& text) noexcept {
    console.write(std::string_view(text.data(), text.size()));
}

// Writes one table row: its bright yellow label, then its values in values_colour.
void write_row(Console& console, int label, Colour values_colour, const Row& row) noexcept {
    console.set_colour(Colour::bright_yellow);
    write_text(console, label_text(label));
    console.set_colour(values_colour);
    write_text(console, cells_text(row));
}

// Makes one pass of the sort over row: all nineteen comparisons of
// neighbours, exchanging the two where the left is the greater (equal
// neighbours stay put). Returns whether it exchanged any.
bool exchange_pass(Row& row) noexcept {
    bool exchanged = false;
    for (std::size_t j = 0; j + 1 < kCells; ++j) {
        if (row[j] > row[j + 1]) {
            const std::int8_t larger = row[j];
            row[j] = row[j + 1];
            row[j + 1] = larger;
            exchanged = true;
        }
    }
    return exchanged;
}

}  // namespace

Row draw_values(std::uint32_t seed) noexcept {
    RandomSource source(seed);
    Row row{};
    for (std::int8_t& cell : row) {
        cell = static_cast<std::int8_t>(source.next() % kValueRange);
    }
    return row;
}

int demonstrate(Console& console, Row row) noexcept {
    console.set_colour(Colour::bright_yellow);
    write_text(console, kHeaderLabel);
    write_text(console, kHeaderColumns);
    write_row(console, 0, Colour::green, row);

    // The first pass is always printed; a later pass that exchanged nothing
    // found the row sorted, and ends the sort unprinted.
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        const bool exchanged = exchange_pass(row);
        if (pass > 1 && !exchanged) {
            break;
        }
        write_row(console, pass, Colour::bright_white, row);
    }
    return console.read_key();
}

}  // namespace bubblesort
