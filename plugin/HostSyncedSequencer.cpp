// The processor's audio thread: each block of the host, the steps of the
// host's timeline that fall into it, their engine triggers and MIDI notes,
// the note-offs that fall due, the pads played in the view and bypass.
//
// Design notes:
// - A block is sequenced as one span of the host's timeline, or as several
//   when the host loops inside it without splitting it at the loop end: the
//   span up to the loop end, then from the loop start on (a wrap, not a jump).
// - Every MIDI note of this side is made in time order within a block, and a
//   channel never holds the same note twice: a note sounding on a channel is
//   ended where it starts again (or merged, when it starts again at the same
//   sample). One pending note-off per channel and note is kept, found through
//   `pendingSlot`.
// - Nothing here locks, allocates or waits; the lists are fixed arrays.

#include "plugin/ZemTovensAudioProcessor.h"

#include "engine/DrumEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zem::tovens
{
namespace
{
/** Further from where the last block ended than this, in beats, is a jump. */
constexpr double jumpToleranceBeats = 0.02;
/** Shortest loop followed inside a block, in beats; wraps in one block at most. */
constexpr double shortestLoopBeats = 1.0 / 64.0;
constexpr int maxWrapsPerBlock = 64;

juce::uint8 velocityByte (float velocity) noexcept
{
    return static_cast<juce::uint8> (RingSequencer::midiVelocity (velocity));
}

int clampOffset (double samples, int n) noexcept
{
    // Truncated toward zero, then kept inside the block.
    if (! (samples > 0.0))
        return 0;
    return samples >= static_cast<double> (n - 1) ? n - 1 : static_cast<int> (samples);
}

int keyOf (int channel, int note) noexcept
{
    return ((channel - 1) & 0x0f) * 128 + (note & 0x7f);
}
} // namespace

//==============================================================================
// Pending note-offs

void ZemTovensAudioProcessor::addPending (const PendingNoteOff& off) noexcept
{
    pendingSlot[static_cast<std::size_t> (keyOf (off.channel, off.note))] = static_cast<std::int16_t> (pendingCount);
    pendingNoteOffs[static_cast<std::size_t> (pendingCount++)] = off;
}

void ZemTovensAudioProcessor::removePending (int index) noexcept
{
    const auto& gone = pendingNoteOffs[static_cast<std::size_t> (index)];
    pendingSlot[static_cast<std::size_t> (keyOf (gone.channel, gone.note))] = -1;
    const auto last = --pendingCount;
    if (index == last)
        return;
    const auto& moved = pendingNoteOffs[static_cast<std::size_t> (last)];
    pendingSlot[static_cast<std::size_t> (keyOf (moved.channel, moved.note))] = static_cast<std::int16_t> (index);
    pendingNoteOffs[static_cast<std::size_t> (index)] = moved;
}

int ZemTovensAudioProcessor::dueOffset (double beat, int n) const noexcept
{
    if (! spanActive || beat > span.endBeat)
        return INT_MAX;
    return clampOffset (span.firstSample + (beat - span.startBeat) * spanSamplesPerBeat, n);
}

void ZemTovensAudioProcessor::noteOnWithNoteOff (juce::MidiBuffer& midi, int channel, int note, float velocity,
                                                  int offset, double offBeat, int n) noexcept
{
    note &= 0x7f;
    if (const auto slot = pendingSlot[static_cast<std::size_t> (keyOf (channel, note))]; slot >= 0)
    {
        auto& sounding = pendingNoteOffs[static_cast<std::size_t> (slot)];
        if (sounding.block == blockCounter && sounding.onOffset == offset)
        {
            // The same note at the same sample (two rings on one pad): one note, the longer one.
            sounding.beat = std::max (sounding.beat, offBeat);
            return;
        }
        // Ended before it starts again, or where it was due if that comes first.
        addNoteOff (midi, channel, note, std::min (offset, dueOffset (sounding.beat, n)));
        removePending (slot);
    }
    addNoteOn (midi, channel, note, velocityByte (velocity), offset);
    addPending ({ offBeat, blockCounter, offset, static_cast<std::uint8_t> (channel), static_cast<std::uint8_t> (note) });
}

void ZemTovensAudioProcessor::flushNoteOffs (juce::MidiBuffer& midi, int offset) noexcept
{
    for (int i = 0; i < pendingCount; ++i)
    {
        const auto& off = pendingNoteOffs[static_cast<std::size_t> (i)];
        addNoteOff (midi, off.channel, off.note, offset);
        pendingSlot[static_cast<std::size_t> (keyOf (off.channel, off.note))] = -1;
    }
    pendingCount = 0;
}

void ZemTovensAudioProcessor::emitDueNoteOffs (juce::MidiBuffer& midi, int n) noexcept
{
    for (int i = 0; i < pendingCount;)
    {
        const auto& off = pendingNoteOffs[static_cast<std::size_t> (i)];
        if (off.beat > span.endBeat)
        {
            ++i;
            continue;
        }
        addNoteOff (midi, off.channel, off.note, dueOffset (off.beat, n));
        removePending (i); // the moved entry is looked at next
    }
}

//==============================================================================
// MIDI events of the block

void ZemTovensAudioProcessor::useReservedMidi (juce::MidiBuffer& midi) noexcept
{
    // The host's buffer keeps the storage handed to it last block, unless it
    // is a buffer of its own: then its events move into a reserved one, whose
    // storage it gets in exchange (no allocation either way while the host's
    // events fit; its own storage is kept as a spare until the next prepare).
    const auto isReserved = [this] (const juce::MidiBuffer& b)
    {
        const auto* data = b.data.begin();
        return data != nullptr && std::find (reservedMidiStorage.begin(), reservedMidiStorage.end(), data) != reservedMidiStorage.end();
    };
    if (isReserved (midi))
        return;
    for (auto& spare : spareMidi)
    {
        if (! isReserved (spare))
            continue;
        spare.clear();
        spare.data.addArray (midi.data.begin(), midi.data.size());
        midi.swapWith (spare);
        return;
    }
}

void ZemTovensAudioProcessor::addShortMessage (juce::MidiBuffer& midi, std::uint8_t status, std::uint8_t data1,
                                               std::uint8_t data2, int offset) noexcept
{
    if (blockEventCount == maxBlockEvents)
        commitMidi (midi);
    blockEvents[static_cast<std::size_t> (blockEventCount)] = {
        offset, static_cast<std::uint32_t> (blockEventCount), { status, data1, data2 }
    };
    ++blockEventCount;
}

void ZemTovensAudioProcessor::addNoteOn (juce::MidiBuffer& midi, int channel, int note, juce::uint8 velocity, int offset) noexcept
{
    addShortMessage (midi, static_cast<std::uint8_t> (0x90 | ((channel - 1) & 0x0f)), static_cast<std::uint8_t> (note & 0x7f),
                     velocity, offset);
}

void ZemTovensAudioProcessor::addNoteOff (juce::MidiBuffer& midi, int channel, int note, int offset) noexcept
{
    addShortMessage (midi, static_cast<std::uint8_t> (0x80 | ((channel - 1) & 0x0f)), static_cast<std::uint8_t> (note & 0x7f),
                     0, offset);
}

void ZemTovensAudioProcessor::commitMidi (juce::MidiBuffer& midi) noexcept
{
    if (blockEventCount == 0)
        return;
    // Room for exactly what goes in: nothing happens within the storage
    // reserved by prepareToPlay (more only beyond its worst case).
    const auto needed = static_cast<std::size_t> (midi.data.size())
                      + static_cast<std::size_t> (blockEventCount) * midiEventBytes;
    midi.ensureSize (needed);
    // By time, and in the order they were made at one time: what adding each
    // with MidiBuffer::addEvent gives, without its scan from the start of the
    // buffer for every event (thousands on a dense step).
    const auto begin = blockEvents.begin();
    const auto end = begin + blockEventCount;
    std::sort (begin, end, [] (const BlockEvent& a, const BlockEvent& b)
    {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    blockEventCount = 0;

    if (midi.isEmpty() || midi.getLastEventTime() <= begin->time)
    {
        for (auto e = begin; e != end; ++e)
            appendMidiEvent (midi, e->time, e->bytes.data(), 3);
        return;
    }

    // The host's events stay first among events of the same time.
    mergedMidi.clear();
    mergedMidi.ensureSize (needed);
    auto ours = begin;
    for (const auto host : midi)
    {
        for (; ours != end && ours->time < host.samplePosition; ++ours)
            appendMidiEvent (mergedMidi, ours->time, ours->bytes.data(), 3);
        appendMidiEvent (mergedMidi, host.samplePosition, host.data, host.numBytes);
    }
    for (; ours != end; ++ours)
        appendMidiEvent (mergedMidi, ours->time, ours->bytes.data(), 3);
    midi.clear();
    midi.data.addArray (mergedMidi.data.begin(), mergedMidi.data.size());
}

void ZemTovensAudioProcessor::appendMidiEvent (juce::MidiBuffer& midi, int time, const juce::uint8* bytes, int size) noexcept
{
    // The buffer's own layout (JUCE 7): the time, the size, the bytes. Only
    // ever appended at or after the last event's time, so the order holds;
    // the tests check it against MidiBuffer::addEvent.
    const auto time32 = static_cast<std::int32_t> (time);
    const auto size16 = static_cast<std::uint16_t> (size);
    std::array<juce::uint8, sizeof (time32) + sizeof (size16)> header {};
    std::memcpy (header.data(), &time32, sizeof (time32));
    std::memcpy (header.data() + sizeof (time32), &size16, sizeof (size16));
    midi.data.addArray (header.data(), static_cast<int> (header.size()));
    midi.data.addArray (bytes, size);
}

//==============================================================================
// Pads played in the view

void ZemTovensAudioProcessor::drainAuditionQueue (juce::MidiBuffer& midi, int n, double offBeat) noexcept
{
    const auto anySolo = std::any_of (audioModel.padSolo.begin(), audioModel.padSolo.end(), [] (bool s) { return s; });
    AuditionRequest request;
    while (auditionQueue.pop (request))
    {
        if (request.pad < 0 || request.pad >= padCount)
            continue;
        const auto p = static_cast<std::size_t> (request.pad);
        if (audioModel.padMute[p] || (anySolo && ! audioModel.padSolo[p]))
            continue;
        noteOnWithNoteOff (midi, 1, audioModel.padBaseNote + request.pad, request.velocity, 0, offBeat, n);
    }
}

//==============================================================================
// The host-synced sequencer

void ZemTovensAudioProcessor::pushRingHits (std::int64_t step) noexcept
{
    std::array<RingHit, 4> ringHits {};
    const auto count = sequencer.ringHitsAtStep (step, ringHits.data(), static_cast<int> (ringHits.size()));
    for (int i = 0; i < count; ++i)
        if (const auto& hit = ringHits[static_cast<std::size_t> (i)]; hit.audible)
            ringHitQueue.push ({ hit.cell, hit.weight });
    if (audioModel.centreAudible (audioModel.centre))
    {
        std::array<float, 8> velocities {};
        if (sequencer.centreHits (step, velocities.data(), static_cast<int> (velocities.size())) > 0)
            ringHitQueue.push ({ ringcells::centre, velocities[0] });
    }
}

void ZemTovensAudioProcessor::applyStutterAction (const StutterAction& action, int offset, double beatsPerSecond) noexcept
{
    if (engine == nullptr || action.kind == StutterAction::none)
        return;
    if (action.kind == StutterAction::start)
    {
        const auto secondsPerBeat = 1.0 / std::max (beatsPerSecond, 0.001);
        engine->core.startStutter (static_cast<float> (action.sliceBeats * secondsPerBeat), offset,
                                   static_cast<float> (action.lengthBeats * secondsPerBeat),
                                   static_cast<float> (secondsPerBeat));
    }
    else
    {
        engine->core.stopStutter (offset);
    }
}

void ZemTovensAudioProcessor::emitScheduledHits (juce::MidiBuffer& midi, int n) noexcept
{
    // In time order, so that the notes of one channel follow each other.
    std::sort (keptHits.begin(), keptHits.begin() + keptCount, [] (const KeptHit& a, const KeptHit& b) { return a.beat < b.beat; });
    int due = 0;
    for (; due < keptCount && keptHits[static_cast<std::size_t> (due)].beat <= span.endBeat; ++due)
    {
        const auto& kept = keptHits[static_cast<std::size_t> (due)];
        const auto offset = clampOffset (span.firstSample + (kept.beat - span.startBeat) * spanSamplesPerBeat, n);
        noteOnWithNoteOff (midi, kept.channel, kept.note, kept.velocity, offset, kept.beat + kept.gate, n);
        ringHitQueue.push ({ ringcells::centre, kept.velocity });
        if (kept.pad >= 0)
        {
            padHitQueue.push ({ kept.pad, -1, kept.velocity });
            if (engine != nullptr)
                engine->triggerPadAt (kept.pad, kept.velocity, offset);
        }
    }
    std::move (keptHits.begin() + due, keptHits.begin() + keptCount, keptHits.begin());
    keptCount -= due;
}

void ZemTovensAudioProcessor::emitStepHits (juce::MidiBuffer& midi, std::int64_t step, int stepOffset, double stepBeat,
                                            int n) noexcept
{
    auto* hits = hitScratch.data();
    const auto count = sequencer.collectPadHits (step, hits, RingSequencer::maxPadHitsPerStep);
    const auto replaying = RingSequencer::stutterMayRetrigger (audioModel, stutterScheduler, step, true);

    // In time order (the centre's sub-hits come later in the step than the
    // rings' hits); an insertion sort, as it is nearly always sorted already.
    auto& offsets = hitOffsets;
    for (int i = 0; i < count; ++i)
    {
        const auto hit = hits[i];
        const auto offset = sequencer.hitOffsetBeats (hit, step);
        int j = i;
        for (; j > 0 && offsets[static_cast<std::size_t> (j - 1)] > offset; --j)
        {
            hits[j] = hits[j - 1];
            offsets[static_cast<std::size_t> (j)] = offsets[static_cast<std::size_t> (j - 1)];
        }
        hits[j] = hit;
        offsets[static_cast<std::size_t> (j)] = offset;
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& hit = hits[i];
        // Channel 1, the voice's own (2 centre, 3..6 rings), then 7..16 in order.
        const auto mask = sequencer.midiChannelMask (hit);
        const auto note = sequencer.midiNote (hit);
        const auto beatOffset = offsets[static_cast<std::size_t> (i)];
        const auto hitBeat = stepBeat + beatOffset;
        const auto sampleOffset = static_cast<std::int64_t> (beatOffset * spanSamplesPerBeat) + stepOffset;

        // Past the span's end: kept for the next block (or dropped at a loop end).
        if (static_cast<double> (sampleOffset) < span.endSample && sampleOffset < n)
        {
            const auto offset = static_cast<int> (sampleOffset);
            for (int c = 0; c < 16; ++c)
                if ((mask & (1u << c)) != 0)
                    noteOnWithNoteOff (midi, c + 1, note, hit.velocity, offset, hitBeat + hit.gate, n);
            if (! replaying)
                padHitQueue.push ({ hit.pad, hit.voice, hit.velocity });
            if (engine != nullptr)
                engine->triggerPadAt (hit.pad, hit.velocity, offset);
            continue;
        }

        bool first = true;
        for (int c = 0; c < 16 && keptCount < maxKeptHits; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            keptHits[static_cast<std::size_t> (keptCount++)] = {
                hitBeat, hit.gate, hit.velocity, first ? hit.pad : -1,
                static_cast<std::uint8_t> (c + 1), static_cast<std::uint8_t> (note)
            };
            first = false;
        }
    }

    if (! replaying)
        pushRingHits (step);

    // While the stutter repeats, the view shows what it replays.
    std::array<std::int64_t, 16> sources {};
    const auto sourceCount = RingSequencer::stutterReplaySteps (audioModel, stutterScheduler, step, sources.data(),
                                                                static_cast<int> (sources.size()));
    auto* replayed = hitScratch.data() + RingSequencer::maxPadHitsPerStep;
    for (int s = 0; s < sourceCount; ++s)
    {
        pushRingHits (sources[static_cast<std::size_t> (s)]);
        const auto replayCount = sequencer.collectPadHits (sources[static_cast<std::size_t> (s)], replayed,
                                                           RingSequencer::maxPadHitsPerStep);
        for (int i = 0; i < replayCount; ++i)
            padHitQueue.push ({ replayed[i].pad, replayed[i].voice, replayed[i].velocity });
    }
}

void ZemTovensAudioProcessor::sequenceSpan (juce::MidiBuffer& midi, int n, const Span& s, double samplesPerBeat,
                                            double beatsPerSecond) noexcept
{
    span = s;
    spanSamplesPerBeat = samplesPerBeat;
    spanActive = true;

    const auto swingOffset = sequencer.stepStartBeat (1) - 0.25;
    const auto firstStep = static_cast<std::int64_t> (std::floor ((s.startBeat - swingOffset) * 4.0)) - 1;
    const auto lastStep = static_cast<std::int64_t> (std::floor ((s.endBeat + swingOffset) * 4.0)) + 1;

    emitScheduledHits (midi, n);

    for (auto j = firstStep; j <= lastStep; ++j)
    {
        const auto t = sequencer.stepStartBeat (j);
        const auto u = s.firstSample + (t - s.startBeat) * samplesPerBeat;
        // A step that rounds into the next span is that span's.
        if (! (u >= s.firstSample - 0.5 && u < s.endSample - 0.5))
            continue;
        const auto offset = std::clamp (static_cast<int> (std::round (u)), 0, n - 1);
        applyStutterAction (stutterScheduler.onStep (audioModel, j, t), offset, beatsPerSecond);
        emitStepHits (midi, j, offset, t, n);
    }

    // After the steps: a note that starts again here has been ended where it did.
    emitDueNoteOffs (midi, n);
    spanActive = false;
}

void ZemTovensAudioProcessor::wrapTimeline (const LoopRange& loop) noexcept
{
    // Notes sounding over the loop end keep their length in the loop's time;
    // hits kept for beats past the loop end never come.
    const auto length = loop.end - loop.start;
    for (int i = 0; i < pendingCount; ++i)
        pendingNoteOffs[static_cast<std::size_t> (i)].beat -= length;
    keptCount = 0;
}

void ZemTovensAudioProcessor::runHostSync (juce::MidiBuffer& midi, int n, double tempo, double position,
                                           std::optional<LoopRange> loop) noexcept
{
    const auto beatsPerSecond = tempo / 60.0;
    const auto samplesPerBeat = sampleRate / beatsPerSecond;

    // The spans of the block: a loop end inside it wraps to the loop start.
    auto beat = position;
    auto at = 0.0;
    for (int wraps = 0;; ++wraps)
    {
        const auto end = beat + (static_cast<double> (n) - at) / samplesPerBeat;
        if (loop && beat < loop->end && loop->end < end && wraps < maxWrapsPerBlock)
        {
            const auto wrapAt = at + (loop->end - beat) * samplesPerBeat;
            sequenceSpan (midi, n, { at, wrapAt, beat, loop->end }, samplesPerBeat, beatsPerSecond);
            wrapTimeline (*loop);
            at = wrapAt;
            beat = loop->start;
            continue;
        }
        sequenceSpan (midi, n, { at, static_cast<double> (n), beat, end }, samplesPerBeat, beatsPerSecond);
        expectedBlockStart = end;
        break;
    }
    applyStutterAction (stutterScheduler.releaseIfHeldEnded (audioModel), 0, beatsPerSecond);

    const auto s = static_cast<std::int64_t> (std::floor (4.0 * position));
    if (stutterScheduler.active)
    {
        stutterRateReadout.store (stutterScheduler.division, std::memory_order_relaxed);
        stutterBeatsReadout.store (std::max (position - stutterScheduler.startBeat, 0.0), std::memory_order_relaxed);
        const auto source = RingSequencer::stutterSourceStep (audioModel, stutterScheduler, s, position);
        stutterStepReadout.store (source != s ? static_cast<std::int32_t> (source) : -1, std::memory_order_relaxed);
    }
    else
    {
        stutterRateReadout.store (-1, std::memory_order_relaxed);
        stutterBeatsReadout.store (-1.0, std::memory_order_relaxed);
        stutterStepReadout.store (-1, std::memory_order_relaxed);
    }

    hostStep.store (static_cast<std::int32_t> (s), std::memory_order_relaxed);
    hostStepPosition.store (4.0 * position, std::memory_order_relaxed);
}

void ZemTovensAudioProcessor::leaveHostSync (juce::MidiBuffer& midi) noexcept
{
    flushNoteOffs (midi, 0);
    stutterScheduler.reset();
    stutterRateReadout.store (-1, std::memory_order_relaxed);
    stutterBeatsReadout.store (-1.0, std::memory_order_relaxed);
    stutterStepReadout.store (-1, std::memory_order_relaxed);
    keptCount = 0;
    if (engine != nullptr)
        engine->core.stopStutter (0);
    hostSynced = false;
    hostSyncedReadout.store (false, std::memory_order_relaxed);
}

//==============================================================================
// The host's calls

void ZemTovensAudioProcessor::startBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    buffer.clear();
    ++blockCounter;

    takeSettings();
    if (engine != nullptr)
    {
        // acquire: the restore's engine commands are in the ring by now.
        if (settleAtNextBlock.exchange (false, std::memory_order_acquire))
            engine->settle();
        else
            engine->beginBlock();
    }
    useReservedMidi (midi);

    if (flushPendingAtNextBlock)
    {
        // Notes that sounded when the host last stopped processing.
        flushNoteOffs (midi, 0);
        flushPendingAtNextBlock = false;
    }
}

void ZemTovensAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;
    startBlock (buffer, midi);
    bypassed = false;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();
    const auto tempo = position ? position->getBpm() : juce::Optional<double>();
    const auto ppq = position ? position->getPpqPosition() : juce::Optional<double>();
    const auto synced = position && position->getIsPlaying() && tempo && *tempo > 0.0 && std::isfinite (*tempo)
                        && ppq && std::isfinite (*ppq);

    if (synced)
    {
        std::optional<LoopRange> loop;
        if (const auto points = position->getLoopPoints(); position->getIsLooping() && points
            && std::isfinite (points->ppqStart) && std::isfinite (points->ppqEnd)
            && points->ppqEnd - points->ppqStart >= shortestLoopBeats)
            loop = LoopRange { points->ppqStart, points->ppqEnd };

        if (! hostSynced)
        {
            flushNoteOffs (midi, 0);
            keptCount = 0;
            hostSynced = true;
        }
        else if (expectedBlockStart >= 0.0 && std::abs (expectedBlockStart - *ppq) > jumpToleranceBeats)
        {
            // A host that ends its block at the loop end starts the next at the
            // loop start: a wrap. Any other move (a jump, a relocation) ends
            // what sounds at once.
            if (loop && std::abs (expectedBlockStart - loop->end) <= jumpToleranceBeats
                && std::abs (*ppq - loop->start) <= jumpToleranceBeats)
            {
                wrapTimeline (*loop);
            }
            else
            {
                flushNoteOffs (midi, 0);
                keptCount = 0;
            }
        }
        hostSyncedReadout.store (true, std::memory_order_relaxed);

        // Pads played in the view sound a sixteenth past this block.
        drainAuditionQueue (midi, n, *ppq + static_cast<double> (n) / sampleRate * (*tempo / 60.0) + 0.25);
        runHostSync (midi, n, *tempo, *ppq, loop);
    }
    else
    {
        if (hostSynced)
            leaveHostSync (midi);
        hostSyncedReadout.store (false, std::memory_order_relaxed);
        if (ppq && std::isfinite (*ppq))
        {
            hostStep.store (static_cast<std::int32_t> (std::floor (4.0 * *ppq)), std::memory_order_relaxed);
            hostStepPosition.store (4.0 * *ppq, std::memory_order_relaxed);
        }
        // Without a timeline the pads played in the view end with the block.
        drainAuditionQueue (midi, n, 0.0);
        flushNoteOffs (midi, std::max (n - 1, 0));
    }

    commitMidi (midi);

    if (engine != nullptr && buffer.getNumChannels() > 0)
        engine->process (buffer.getArrayOfWritePointers(), std::min (buffer.getNumChannels(), 2), n);
}

void ZemTovensAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    if (buffer.getNumSamples() <= 0)
        return;
    startBlock (buffer, midi);

    if (! bypassed)
    {
        // What sounds ends in this block: the notes at its first sample, the
        // engine's voices and tails at once (nothing of them resumes later).
        bypassed = true;
        if (hostSynced)
            leaveHostSync (midi);
        flushNoteOffs (midi, 0);
        keptCount = 0;
        expectedBlockStart = -1.0;
        if (engine != nullptr)
            engine->core.reset();
    }

    // Pads played in the view while bypassed make no notes; the host's own
    // MIDI passes through as it came.
    AuditionRequest dropped;
    while (auditionQueue.pop (dropped))
    {
    }
    commitMidi (midi);
}

} // namespace zem::tovens
