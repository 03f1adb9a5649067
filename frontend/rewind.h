// The rewind ring: the machine's state after every frame, kept as the difference from the state
// after it (XOR, then zlib at its fastest level), with the newest state whole. Stepping back
// undoes one difference at a time; the oldest differences go first when the ring is full, by
// count or by bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RewindRing {
public:
    // At most `frames` steps back and `bytes` of differences; the ring is emptied.
    void configure(size_t frames, size_t bytes);
    void clear();
    // After a frame that ran with `pads`: the machine's state now becomes the newest. False when
    // it could not be taken (the ring is then emptied and starts again from the next frame).
    bool record(uint32_t pads);
    // One frame back: the machine is left exactly in the state before the newest, which becomes
    // the newest. With `replay`, the frame that led to that state is run again first from the
    // one before it, with the pads it had, so that its picture is drawn; `replay` gets the pads.
    // False when there is nothing to go back to (the machine is untouched).
    bool step_back(void (*replay)(uint32_t pads));
    size_t frames() const { return count_; }  // steps back available
    size_t bytes() const { return bytes_; }   // the differences held
    size_t state_bytes() const { return top_.size(); }

private:
    struct Entry {
        std::vector<uint8_t> delta;  // compressed: this state XOR the one before it
        uint32_t pads = 0;           // what the frame that made this state ran with
    };
    bool take_state(std::vector<uint8_t>& out);
    bool undo(const Entry& e, const std::vector<uint8_t>& from, std::vector<uint8_t>& to);
    void drop_oldest();

    std::vector<Entry> entries_;  // circular, oldest at first_
    size_t first_ = 0, count_ = 0, bytes_ = 0, byte_cap_ = 0;
    std::vector<uint8_t> top_, now_, work_, packed_, back1_, back2_;
};
