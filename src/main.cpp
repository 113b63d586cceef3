// Wires the platform's console and clock to the demonstration. The exit status
// is the code of the key that ended the wait (255 when there was none to read).
#include <cstdint>
#include <ctime>

#include "console/system_console.hpp"
#include "demo/demonstration.hpp"

int main() {
    bubblesort::SystemConsole console;
    // The seed is the calendar time in whole seconds, its low 32 bits.
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    return bubblesort::demonstrate(console, bubblesort::draw_values(seed));
}
