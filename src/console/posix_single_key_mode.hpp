// For POSIX terminals only: the single-key mode the program's key wait takes,
// shared with the key inspector so that a terminal sends the inspector what
// it sends the program.
#pragma once

#include <termios.h>

namespace bubblesort {

// Returns mode changed to single-key input: no line editing or echo, no
// characters taken for signals, flow control or implementation extensions,
// carriage return kept as it is, every byte delivered as soon as it arrives.
inline termios single_key(termios mode) noexcept {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

}  // namespace bubblesort
