#include "documents/LoopRender.h"

#include "engine/DrumEngine.h"
#include "engine/RingSequencer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zem::tovens
{

namespace
{
    std::int64_t lcm64 (std::int64_t a, std::int64_t b) noexcept
    {
        return a / std::gcd (a, b) * b;
    }

    /** An output channel grows into fresh memory, where the first write to
        each 4 KiB page costs a page fault (and the kernel's zeroing and
        accounting): about as much, here, as rendering the samples into it.
        The system is asked for the pages of the next stretch in one go, and
        for large pages where it has them. Linux only; elsewhere, or when the
        system declines, the pages come as they are first written. */
    class ChannelMemory
    {
    public:
        /** Samples whose pages are asked for at a time (1 MiB). */
        static constexpr std::size_t stretch = 1u << 18;

        explicit ChannelMemory (std::vector<float>& c) noexcept : channel (c)
        {
            advise (0, channel.capacity(), largePages);
        }

        /** The pages under [0, end) of the channel's reserved storage are backed. */
        void backUpTo (std::size_t end) noexcept
        {
            if (end <= backed)
                return;
            const auto upTo = std::min (channel.capacity(), std::max (end, backed + stretch));
            advise (backed, upTo, populate);
            backed = upTo;
        }

    private:
        enum Advice { largePages, populate };

        void advise (std::size_t from, std::size_t to, Advice advice) const noexcept
        {
#if defined(__linux__)
            constexpr std::uintptr_t page = 4096;
            const auto begin = (reinterpret_cast<std::uintptr_t> (channel.data() + from) + page - 1) & ~(page - 1);
            const auto end = reinterpret_cast<std::uintptr_t> (channel.data() + to) & ~(page - 1);
            if (end > begin)
                ::madvise (reinterpret_cast<void*> (begin), end - begin, advice == largePages ? MADV_HUGEPAGE : MADV_POPULATE_WRITE);
#else
            (void) from;
            (void) to;
            (void) advice;
#endif
        }

        std::vector<float>& channel;
        std::size_t backed = 0;
    };

    // Sample counts as integers. Kept below 4e18 so that no length wraps round:
    // a request that large then fails to reserve its buffers instead.
    std::int64_t toSamples (double samples) noexcept
    {
        return samples > 0.0 ? std::llround (std::min (samples, 4.0e18)) : 0;
    }

    // Samples per beat at the model's tempo; a tempo below 1 BPM (or NaN) counts as 1.
    double samplesPerBeatFor (const RingModel& model, double sampleRate) noexcept
    {
        return 60.0 / std::max (1.0, model.bpm) * sampleRate;
    }
} // namespace

std::int64_t loopLengthSteps (const RingModel& model) noexcept
{
    std::int64_t length = 1;
    for (const auto& ring : model.rings)
    {
        // A ring of fewer than 2 steps repeats every step; one of more than 32
        // never hits (the sequencer's rule), so neither lengthens the cycle.
        const std::int64_t n = (ring.n < 2 || ring.n > RingSettings::maxSteps) ? 1 : ring.n;
        length = lcm64 (length, n);
    }

    const int period = RingSequencer::centreRate (std::clamp (model.centre.rate, 0, 10)).periodSteps;
    length = lcm64 (length, period < 2 ? 1 : period);

    // A swung loop ends on a whole swing pair.
    if (std::abs (model.swing - 0.5) > 1e-9)
        length = lcm64 (length, 2);
    return length;
}

std::int64_t exportLengthSteps (const RingModel& model, int bars) noexcept
{
    if (bars > 0)
        return static_cast<std::int64_t> (bars) * 16;
    constexpr std::int64_t longestWholeCycle = 1024;  // 64 bars
    constexpr std::int64_t proposedLength = 256;      // 16 bars
    const auto length = loopLengthSteps (model);
    return length <= longestWholeCycle ? length : proposedLength;
}

namespace loop_export
{

std::vector<PadEvent> collectPadEvents (const RingModel& model, std::int64_t lengthSteps, int repeats)
{
    const RingModel copy = model;
    const RingSequencer sequencer (copy);
    std::array<PadHit, RingSequencer::maxPadHitsPerStep> hits {};

    const std::int64_t stepCount = std::max<std::int64_t> (lengthSteps, 0) * std::max (repeats, 0);
    std::vector<PadEvent> events;
    for (std::int64_t step = 0; step < stepCount; ++step)
    {
        const double start = sequencer.stepStartBeat (step);
        const int count = sequencer.collectPadHits (step, hits.data(), static_cast<int> (hits.size()));
        for (int i = 0; i < count; ++i)
        {
            const auto& hit = hits[static_cast<std::size_t> (i)];
            double beat = start;
            if (hit.voice == -1 && hit.subCount >= 2)
                beat += static_cast<double> (hit.sub) / static_cast<double> (hit.subCount) * sequencer.stepLength (step);
            events.push_back ({ beat, hit.pad, hit.voice, hit.velocity, hit.gate });
        }
    }

    std::stable_sort (events.begin(), events.end(),
                      [] (const PadEvent& a, const PadEvent& b) { return a.beat < b.beat; });
    return events;
}

RenderResult renderEvents (const RenderSettings& settings, std::vector<std::vector<float>>& channels,
                           RenderSource& source, const std::atomic<bool>* cancel)
{
    const int channelCount = std::max (1, settings.channels);
    const int blockSize = std::max (1, settings.blockSize);
    const std::int64_t loopLen = toSamples (std::max (settings.repeats, 0) * settings.loopSamples);
    const std::int64_t maxTail = toSamples (settings.maxTailSamples);
    const std::int64_t hold = toSamples (settings.silenceHoldSamples > 0.0
                                             ? settings.silenceHoldSamples
                                             : 2.0 * std::max (settings.samplesPerBeat, 1.0));
    const double samplesPerBeat = settings.samplesPerBeat;

    channels.assign (static_cast<std::size_t> (channelCount), {});
    // The source's first `skip` samples come before the output starts; the
    // block that holds them is rendered in place and moved down.
    const std::int64_t latency = std::max<std::int64_t> (0, settings.latencySamples);
    std::int64_t skip = latency;
    // Room for the longest possible tail (at most 20 s, small beside a long
    // loop): the output never grows, so a loop held whole in memory is never
    // copied into a buffer twice its size. The source renders straight into
    // it, block after block.
    const auto capacity = static_cast<std::size_t> (loopLen + maxTail + latency);
    std::vector<ChannelMemory> memory;
    memory.reserve (channels.size());
    for (auto& channel : channels)
    {
        channel.reserve (capacity);
        memory.emplace_back (channel);
    }
    std::vector<float*> pointers (static_cast<std::size_t> (channelCount), nullptr);

    std::int64_t lastLoud = -1;   // highest position over all channels above the threshold
    std::int64_t pos = 0;         // output position of the next block

    const auto isCancelled = [cancel] { return cancel != nullptr && cancel->load (std::memory_order_relaxed); };

    // One source block of `count` samples, of which the output keeps those
    // past the skipped start; scanned for the last loud sample when asked.
    const auto renderBlock = [&] (std::int64_t count, bool trigger, bool scan)
    {
        const int n = static_cast<int> (count);
        const auto at = static_cast<std::size_t> (pos);
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            memory[c].backUpTo (at + static_cast<std::size_t> (n));
            channels[c].resize (at + static_cast<std::size_t> (n));
            pointers[c] = channels[c].data() + at;
        }
        const std::int64_t sourcePos = pos + latency - skip;
        if (trigger)
            source.triggerDue (sourcePos, sourcePos + n);
        source.renderBlock (pointers.data(), n);
        const int first = static_cast<int> (std::min<std::int64_t> (skip, n));
        skip -= first;
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            auto& channel = channels[c];
            if (first > 0)
            {
                std::copy (channel.begin() + static_cast<std::ptrdiff_t> (at) + first, channel.end(),
                           channel.begin() + static_cast<std::ptrdiff_t> (at));
                channel.resize (channel.size() - static_cast<std::size_t> (first));
            }
            if (! scan)
                continue;
            for (std::size_t i = channel.size(); i > at; --i)
            {
                if (std::abs (channel[i - 1]) > settings.threshold)
                {
                    lastLoud = std::max (lastLoud, static_cast<std::int64_t> (i - 1));
                    break;
                }
            }
        }
        pos += n - first;
    };
    // Source blocks keep their size; the first ones also fill the skipped start.
    const auto blockFor = [&] (std::int64_t outputLeft) { return std::min<std::int64_t> (blockSize, outputLeft + skip); };

    const auto cancelledResult = [&] { return RenderResult { loopLen, pos, 0, false }; };

    while (pos < loopLen)
    {
        if (isCancelled())
            return cancelledResult();
        renderBlock (blockFor (loopLen - pos), true, true);
    }

    // The tail stops at the first block boundary where the output has stayed
    // quiet for hold samples after both the loop end and the last loud sample.
    const std::int64_t end = loopLen + maxTail;
    while (pos < end && pos - std::max (lastLoud + 1, loopLen) < hold)
    {
        if (isCancelled())
            return cancelledResult();
        renderBlock (blockFor (end - pos), false, true);
    }

    // Cut while still sounding; nothing sounded at all is no cut.
    bool tailCut = pos >= end && lastLoud >= 0 && lastLoud + 1 >= loopLen && lastLoud + 1 > pos - hold;

    // The tail ends on a whole beat after the last loud sample.
    std::int32_t tailBeats = 0;
    const auto lengthWithTail = [&] (std::int32_t beats)
    { return loopLen + std::llround (beats * samplesPerBeat); };
    if (lastLoud + 1 > loopLen && samplesPerBeat > 0.0)
    {
        tailBeats = static_cast<std::int32_t> (std::ceil (static_cast<double> (lastLoud + 1 - loopLen) / samplesPerBeat - 1e-9));
        while (lengthWithTail (tailBeats) < lastLoud + 1)
            ++tailBeats;
        tailBeats = std::max (tailBeats, 0);
    }
    std::int64_t total = lengthWithTail (tailBeats);

    if (total > end)
    {
        while (tailBeats > 0 && lengthWithTail (tailBeats) > end)
            --tailBeats;
        total = lengthWithTail (tailBeats);
        tailCut = true;
    }

    while (pos < total)
    {
        if (isCancelled())
            return cancelledResult();
        renderBlock (blockFor (total - pos), false, false);
    }

    for (auto& channel : channels)
        channel.resize (static_cast<std::size_t> (total), 0.0f);

    if (tailCut && total > 0)
    {
        const std::int64_t fade = std::min<std::int64_t> (
            std::llround (settings.fadeSamples > 0.0 ? settings.fadeSamples : 480.0), total);
        for (auto& channel : channels)
            for (std::int64_t k = 0; k < fade; ++k)
                channel[static_cast<std::size_t> (total - 1 - k)] *= static_cast<float> (k) / static_cast<float> (fade);
    }

    return { loopLen, total, tailBeats, tailCut };
}

namespace
{
    /** Hands the events to the engine at their sample positions, in list order. */
    class EngineSource final : public RenderSource
    {
    public:
        EngineSource (DrumEngine& e, const std::vector<PadEvent>& list, double spb) noexcept
            : engine (e), events (list), samplesPerBeat (spb) {}

        void triggerDue (std::int64_t blockStart, std::int64_t blockEnd) override
        {
            while (next < events.size())
            {
                const auto& event = events[next];
                const std::int64_t position = std::llround (samplesPerBeat * event.beat);
                if (position >= blockEnd)
                    break;
                engine.triggerPadAt (event.pad, event.velocity,
                                     static_cast<int> (std::max<std::int64_t> (0, position - blockStart)));
                ++next;
            }
        }

        void renderBlock (float* const* channels, int sampleCount) override
        {
            engine.process (channels, 2, sampleCount);
        }

    private:
        DrumEngine& engine;
        const std::vector<PadEvent>& events;
        double samplesPerBeat;
        std::size_t next = 0;
    };
} // namespace

RenderResult renderLoop (DrumEngine& engine, const RingModel& model, const std::vector<PadEvent>& events,
                         std::int64_t lengthSteps, double sampleRate, std::vector<std::vector<float>>& channels,
                         int repeats, bool letTailRingOut, const std::atomic<bool>* cancel)
{
    const double samplesPerBeat = samplesPerBeatFor (model, sampleRate);
    // Nobody reads the private engine's meters.
    engine.core.setMasterBusMetering (false);

    RenderSettings settings;
    settings.loopSamples = static_cast<double> (lengthSteps) * 0.25 * samplesPerBeat;
    settings.repeats = repeats;
    settings.samplesPerBeat = samplesPerBeat;
    settings.maxTailSamples = letTailRingOut ? 20.0 * sampleRate : 0.0;
    settings.silenceHoldSamples = 0.0;
    settings.threshold = 0.001f;
    settings.fadeSamples = 0.01 * sampleRate;
    settings.blockSize = 512;
    settings.channels = 2;
    settings.latencySamples = engine.core.latencySamples();

    EngineSource source (engine, events, samplesPerBeat);
    return renderEvents (settings, channels, source, cancel);
}

void normalizeLoop (std::vector<std::vector<float>>& channels) noexcept
{
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (const float x : channel)
            peak = std::max (peak, std::abs (x));
    if (! (peak > 1e-6f))
        return;
    const auto gain = static_cast<float> (0.891251 / static_cast<double> (peak));
    for (auto& channel : channels)
        for (float& x : channel)
            x *= gain;
}

} // namespace loop_export
} // namespace zem::tovens
