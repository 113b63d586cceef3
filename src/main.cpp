// Wires the platform's console and clock to the demonstration. The exit status
// is the code of the key that ended the wait (255 when there was none to read).
#include <cstdint>
#include <ctime>

#include "console/system_console.hpp"
#include "demo/demonstration.hpp"

// A 32-bit time_t runs out in 2038 (the build asks for 64 bits where the C
// library would give 32).
static_assert(sizeof(std::time_t) >= 8, "the calendar time needs a 64-bit time_t");

int main() {
    bubblesort::SystemConsole console;
    // The seed is the calendar time in whole seconds, its low 32 bits.
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    return bubblesort::demonstrate(console, bubblesort::draw_values(seed));
}
