#pragma once

#include "engine/EngineCommand.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zem::tovens
{

/** Single-producer, single-consumer queue of EngineCommands: 1024 slots, at
    most 1023 pending. The producer (message thread) pushes; the consumer
    (audio thread) applies slots in place and frees each one as soon as it is
    applied. No locks, no allocation, no waiting on either side. */
class CommandRing
{
public:
    static constexpr std::uint32_t slotCount = 1024;
    static constexpr std::uint32_t capacity = slotCount - 1;

    // producer
    /** Copies the command in; false (command lost) when 1023 are pending.
        `postedCount`, when given, is incremented before the slot is published. */
    bool push (const EngineCommand& command, std::uint32_t* postedCount = nullptr) noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) % slotCount;
        // acquire: the consumer has finished applying every slot it released
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        slots[write] = command;
        if (postedCount != nullptr)
            ++*postedCount;
        // release: the slot's contents are visible before the consumer sees it
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    /** Pushes that would succeed now (0..1023); producer side only. Only grows
        until the producer pushes again. */
    [[nodiscard]] std::uint32_t freeSlots() const noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto read = readIndex.load (std::memory_order_acquire);
        return capacity - (write - read + slotCount) % slotCount;
    }

    // consumer
    /** Calls apply(const EngineCommand&) for every pending slot in push order,
        including ones pushed while it runs; returns how many it applied. */
    template <typename Apply>
    std::uint32_t drain (Apply&& apply) noexcept
    {
        auto read = readIndex.load (std::memory_order_relaxed);
        std::uint32_t applied = 0;
        // acquire: see the slot contents the producer wrote before publishing
        while (read != writeIndex.load (std::memory_order_acquire))
        {
            apply (slots[read]);
            ++applied;
            read = (read + 1) % slotCount;
            // release: the slot is no longer read, the producer may reuse it
            readIndex.store (read, std::memory_order_release);
        }
        return applied;
    }

    /** Commands waiting, as the consumer sees them (diagnostics and tests). */
    [[nodiscard]] std::uint32_t pendingCount() const noexcept
    {
        const auto write = writeIndex.load (std::memory_order_acquire);
        const auto read = readIndex.load (std::memory_order_acquire);
        return (write - read + slotCount) % slotCount;
    }

private:
    std::array<EngineCommand, slotCount> slots {};
    alignas (64) std::atomic<std::uint32_t> writeIndex { 0 };
    alignas (64) std::atomic<std::uint32_t> readIndex { 0 };
    // Keeps whatever follows the ring off the read index's cache line.
    [[maybe_unused]] char tailPadding[64 - sizeof (std::atomic<std::uint32_t>)] {};
};

} // namespace zem::tovens
