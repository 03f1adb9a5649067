/*
 * Saves the machine's state frame by frame and restores it backwards. Recording serialises the
 * core into now_, packs its XOR with top_ into the next slot and swaps now_ into top_; stepping
 * back unpacks the newest slot, XORs it with top_ and loads the result into the core. Each
 * difference can be read only with the state after it at hand, so a failed recording empties the
 * whole ring. The work buffers are members, reused from call to call.
 */
#include "frontend/rewind.h"

#include <zlib.h>

#include <cstring>

#include "core/vexo_core.h"

namespace {

struct Sink {
    uint8_t* data;
    size_t capacity, size;
};

// Has the shape of fwrite. It takes a block whole or returns 0, so size never passes capacity and
// the subtraction cannot wrap.
size_t sink_write(void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<Sink*>(stream);
    const size_t n = size * count;
    if (n > s->capacity - s->size) return 0;
    std::memcpy(s->data + s->size, buffer, n);
    s->size += n;
    return count;
}

// XOR is its own inverse, so the same routine makes a difference and undoes it. For n = 20 it
// handles two 8-byte words, then 4 single bytes; memcpy keeps the word reads valid at any
// alignment.
void xor_into(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(out + i, &x, 8);
    }
    for (; i < n; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace

void RewindRing::configure(size_t frames, size_t bytes) {
    entries_.assign(frames, Entry{});
    byte_cap_ = bytes;
    clear();
}

// With top_ empty, the next recorded state finds no match in size and becomes a new starting
// point.
void RewindRing::clear() {
    for (Entry& e : entries_) e.delta.clear();
    first_ = count_ = bytes_ = 0;
    top_.clear();
}

bool RewindRing::take_state(std::vector<uint8_t>& out) {
    // One walk of the machine that also tells the size (the state's length follows the options).
    out.resize(core_state_max_size);
    Sink sink{out.data(), out.size(), 0};
    if (core_state_save(&sink, sink_write) != 0) return false;
    out.resize(sink.size);
    return true;
}

// Needs count_ > 0. Losing the oldest difference leaves the others usable, because they are undone
// from the newest end.
void RewindRing::drop_oldest() {
    Entry& e = entries_[first_];
    bytes_ -= e.delta.size();
    e.delta.clear();
    first_ = (first_ + 1) % entries_.size();
    --count_;
}

bool RewindRing::record(uint32_t pads) {
    if (!take_state(now_)) {
        clear();
        return false;
    }
    if (entries_.empty() || top_.size() != now_.size()) {
        // The first state, or one of another shape (the options changed): nothing to go back to.
        clear();
        top_.swap(now_);
        return true;
    }
    work_.resize(now_.size());
    xor_into(work_.data(), now_.data(), top_.data(), now_.size());
    // compressBound gives the worst case, so even a state that does not shrink fits.
    packed_.resize(compressBound(uLong(work_.size())));
    uLongf packed_size = uLongf(packed_.size());
    if (compress2(packed_.data(), &packed_size, work_.data(), uLong(work_.size()), 1) != Z_OK) {
        clear();
        return false;
    }
    if (count_ == entries_.size()) drop_oldest();
    while (count_ && bytes_ + packed_size > byte_cap_) drop_oldest();
    // The slot after the newest, wrapping round: with 4 slots, first_ = 3 and count_ = 2 it is
    // slot 1.
    Entry& e = entries_[(first_ + count_) % entries_.size()];
    e.delta.assign(packed_.begin(), packed_.begin() + ptrdiff_t(packed_size));
    e.pads = pads;
    bytes_ += packed_size;
    ++count_;
    top_.swap(now_);
    return true;
}

// From the state after e's frame, makes the one before it. The size check rejects a difference
// that does not match; on failure `to` is left as it was.
bool RewindRing::undo(const Entry& e, const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
    work_.resize(from.size());
    uLongf size = uLongf(work_.size());
    if (uncompress(work_.data(), &size, e.delta.data(), uLong(e.delta.size())) != Z_OK || size != from.size())
        return false;
    to.resize(from.size());
    xor_into(to.data(), from.data(), work_.data(), from.size());
    return true;
}

bool RewindRing::step_back(void (*replay)(uint32_t pads)) {
    if (!count_) return false;
    const Entry& newest = entries_[(first_ + count_ - 1) % entries_.size()];
    if (!undo(newest, top_, back1_)) {
        clear();
        return false;
    }
    if (replay && count_ >= 2) {
        // The state before that one, and the frame between them run again for its picture.
        const Entry& before = entries_[(first_ + count_ - 2) % entries_.size()];
        // A failure here costs only the picture, since back1_ is already complete and is loaded
        // below.
        if (undo(before, back1_, back2_) && core_state_load_memory(back2_.data(), back2_.size()) == 0)
            replay(before.pads);
    }
    // Whatever the replay did, the machine ends exactly in the recorded state.
    if (core_state_load_memory(back1_.data(), back1_.size()) != 0) {
        clear();
        return false;
    }
    // Subtract before the clear below: newest refers to that same slot, whose size would then read
    // 0.
    bytes_ -= newest.delta.size();
    entries_[(first_ + count_ - 1) % entries_.size()].delta.clear();
    --count_;
    top_.swap(back1_);
    return true;
}
