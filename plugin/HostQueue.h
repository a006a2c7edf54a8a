#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zem::tovens
{

/** A fixed ring buffer between exactly one writer thread and one reader
    thread. A push that would make the write index meet the read index drops
    the new entry, so N slots hold at most N - 1 entries. Never allocates,
    never waits: safe on the audio thread at either end. */
template <typename Entry, int Slots>
class HostQueue
{
public:
    static_assert (Slots >= 2);
    static constexpr int capacity = Slots - 1;

    /** Writer thread. False (and nothing stored) when the queue is full. */
    bool push (const Entry& entry) noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) % Slots;
        if (next == readIndex.load (std::memory_order_acquire)) // the reader is done with that slot
            return false;
        slots[static_cast<std::size_t> (write)] = entry;
        writeIndex.store (next, std::memory_order_release);      // entry visible before the index
        return true;
    }

    /** Reader thread. False when empty. */
    bool pop (Entry& out) noexcept
    {
        const auto read = readIndex.load (std::memory_order_relaxed);
        if (read == writeIndex.load (std::memory_order_acquire)) // pairs with push's release
            return false;
        out = slots[static_cast<std::size_t> (read)];
        readIndex.store ((read + 1) % Slots, std::memory_order_release); // slot free only after the copy
        return true;
    }

    /** Reader thread: pops at most maxCount entries into out, oldest first. */
    int popInto (Entry* out, int maxCount) noexcept
    {
        int count = 0;
        while (count < maxCount && pop (out[count]))
            ++count;
        return count;
    }

    /** Reader thread: drops every waiting entry. */
    void clear() noexcept
    {
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    }

private:
    std::array<Entry, Slots> slots {};
    std::atomic<std::int32_t> writeIndex { 0 };
    std::atomic<std::int32_t> readIndex { 0 };
};

/** A ring cell hit for the view: the cell number (see ringcells) and its level. */
struct RingCellHit
{
    std::int32_t cell = 0;
    float level = 0.0f;     // accent weight of a ring hit, velocity of a centre hit
};

/** A pad played in the view, for the MIDI output of the next block. */
struct AuditionRequest
{
    std::int32_t pad = 0;   // 0..15
    float velocity = 0.0f;  // 0..1
};

} // namespace zem::tovens
