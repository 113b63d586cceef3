// The key reader's source for tests and the fuzzer: bytes that arrive at
// given moments on a clock of the source's own, so that every timing case
// runs without sleeping, and the input's end (a hang-up) at a moment, or
// never. Once ended it says so at once to every wait and read, as a hung-up
// terminal does; a reader that keeps asking would spin for ever there, so
// after a few such answers the end no longer shows to wait_for_byte, and the
// case fails instead of hanging.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/key_reader.hpp"

namespace bubblesort::testing {

// Bytes that arrive together at a moment, in milliseconds from the start.
struct Arrival {
    int at_ms;
    std::string bytes;
};

class TimedKeySource final : public KeySource {
public:
    // The arrivals in the order of their moments; the input ends at
    // ends_at_ms once they are read, or never.
    TimedKeySource(const std::vector<Arrival>& arrivals, std::optional<int> ends_at_ms)
        : ends_at_ms_(ends_at_ms) {
        for (const Arrival& arrival : arrivals) {
            bytes_ += arrival.bytes;
            times_.insert(times_.end(), arrival.bytes.size(), arrival.at_ms);
        }
    }

    bool read_byte(unsigned char& byte) noexcept override {
        if (next_ < bytes_.size()) {
            now_ = std::max(now_, times_[next_]);
            byte = static_cast<unsigned char>(bytes_[next_++]);
            return true;
        }
        ++reads_at_the_end_;
        if (ends_at_ms_) {
            now_ = std::max(now_, *ends_at_ms_);
        } else {
            waited_for_ever_ = true;  // a real read would never return
        }
        return false;
    }

    bool wait_for_byte(int timeout_ms) noexcept override {
        constexpr int kAnswersBeforeTheEndHides = 8;
        std::optional<int> due = ends_at_ms_;
        if (next_ < bytes_.size()) {
            due = times_[next_];
        } else if (reads_at_the_end_ + waits_at_the_end_ >= kAnswersBeforeTheEndHides) {
            due = std::nullopt;
        }
        if (due && *due <= now_ + timeout_ms) {
            now_ = std::max(now_, *due);
            waits_at_the_end_ += next_ == bytes_.size() ? 1 : 0;
            return true;
        }
        now_ += timeout_ms;
        return false;
    }

    // Returns how many bytes have been read.
    [[nodiscard]] std::size_t read() const { return next_; }
    // Returns the bytes not read.
    [[nodiscard]] std::string unread() const { return bytes_.substr(next_); }
    // Returns the moment of the source's clock.
    [[nodiscard]] int now() const { return now_; }
    // Returns whether a read waited for a byte that never comes.
    [[nodiscard]] bool waited_for_ever() const { return waited_for_ever_; }
    // Returns how many reads found no byte left: the end, or nothing for ever.
    [[nodiscard]] int reads_at_the_end() const { return reads_at_the_end_; }

private:
    std::string bytes_;
    std::vector<int> times_;
    std::optional<int> ends_at_ms_;
    std::size_t next_ = 0;
    int now_ = 0;
    bool waited_for_ever_ = false;
    int reads_at_the_end_ = 0;
    int waits_at_the_end_ = 0;
};

}  // namespace bubblesort::testing
