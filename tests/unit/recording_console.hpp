// A console that keeps everything the demonstration does with it, for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace bubblesort::testing {

// Returns the palette number of colour, as a RecordingConsole records it.
constexpr int palette(Colour colour) noexcept {
    return static_cast<int>(colour);
}

class RecordingConsole final : public Console {
public:
    struct Piece {
        int colour;  // -1 before any colour is set
        std::string text;
    };

    explicit RecordingConsole(int key) : key_(key) {}

    void set_colour(Colour colour) noexcept override { colour_ = palette(colour); }

    void write(std::string_view text) noexcept override {
        if (key_reads_ > 0) {
            writes_after_key_ = true;
        }
        if (!pieces_.empty() && pieces_.back().colour == colour_) {
            pieces_.back().text += text;
        } else {
            pieces_.push_back({colour_, std::string(text)});
        }
    }

    int read_key() noexcept override {
        ++key_reads_;
        colour_at_key_ = colour_;
        return key_;
    }

    // The text written, runs of one colour merged.
    const std::vector<Piece>& pieces() const { return pieces_; }

    // All the text written, without colours.
    std::string text() const {
        std::string all;
        for (const Piece& piece : pieces_) {
            all += piece.text;
        }
        return all;
    }

    // The lines of the text, each without its CR LF; text after the last CR LF is a line too.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        const std::string all = text();
        std::size_t start = 0;
        for (std::size_t end = all.find("\r\n"); end != std::string::npos;
             end = all.find("\r\n", start)) {
            result.push_back(all.substr(start, end - start));
            start = end + 2;
        }
        if (start < all.size()) {
            result.push_back(all.substr(start));
        }
        return result;
    }

    int key_reads() const { return key_reads_; }
    int colour_at_key() const { return colour_at_key_; }
    bool writes_after_key() const { return writes_after_key_; }

private:
    int key_;
    int colour_ = -1;
    int key_reads_ = 0;
    int colour_at_key_ = -1;
    bool writes_after_key_ = false;
    std::vector<Piece> pieces_;
};

}  // namespace bubblesort::testing
