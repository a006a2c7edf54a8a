/*
 * Keeps the message thread's record of every pad and bus setting and passes each change on to the
 * core as a queued command. A setter writes the record first and then posts; when the post fails,
 * the pad or bus section is flagged, and a later post, trigger or release resends that whole
 * record through resync. Sample buffers are owned here while the core is handed bare pointers, so
 * a replaced buffer is retired and destroyed only once the core reports that it can go. The
 * process and triggerPadAt methods skip the queue and call the core directly on the audio thread,
 * and the preview player is rendered beside the core.
 */
#include "engine/DrumEngine.h"

#include "dsp/MasterBusProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zem::tovens
{
namespace
{
    // Replaces NaN and both infinities only; a finite value passes unchanged however far out of
    // range it is.
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    // Supplies the fallbacks for non-finite input, and is what padSettings returns by reference
    // for a bad pad number, so it has to outlive every call.
    const PadSettings defaultPad {};
    const BusSettings defaultBus {};
    const std::vector<float> noSamples;
    // The rate posted along with the null sample of a cleared pad. It goes to padPostedRates only,
    // so padRates still holds the rate of the last loaded sample.
    constexpr float clearedPadRate = 48000.0f;
}

DrumEngine::DrumEngine()
{
    // Sends the default reverb and delay records, both of which have enabled set to true. The
    // other sections post nothing until one of their setters runs.
    postForBus (BusSection::reverb, [this] { return core.postReverb (bus.reverb); });
    postForBus (BusSection::delay, [this] { return core.postDelay (bus.delay); });
}

DrumEngine::~DrumEngine() = default;

// device thread ------------------------------------------------------------------------

void DrumEngine::prepare (float newRate)
{
    // NaN, zero and negative rates fail the comparison and infinity fails isfinite, so all of them
    // become the default rate. The result is kept because settle applies it again.
    rate = newRate > 0.0f && std::isfinite (newRate) ? newRate : EngineCore::defaultRate;
    core.setSampleRate (rate);
    preview.prepare (rate);
}

void DrumEngine::stop()
{
    core.reset();
}

void DrumEngine::settle() noexcept
{
    core.reset();
    core.setSampleRate (rate);
}

// audio thread -----------------------------------------------------------------------------

void DrumEngine::process (float* const* channels, int channelCount, int sampleCount) noexcept
{
    core.process (channels, channelCount, sampleCount);
    // Rendered after the core has finished the block, so the preview does not pass through the
    // core's processing.
    preview.render (channels, channelCount, sampleCount);
}

void DrumEngine::triggerPadAt (int pad, float velocity, int offset) noexcept
{
    // Reaches the core without a queued command, which is why it belongs to the audio thread; a
    // bad pad number is ignored silently.
    if (validPad (pad))
        core.triggerAt (pad, velocity, offset, 0.0f);
}

// posting and resync ---------------------------------------------------------------------------

void DrumEngine::markPad (int pad) noexcept
{
    // The pad number must already be valid, as it indexes the flags unchecked. The summary flag
    // must be set with it, because the posting methods look at that one alone to decide whether a
    // resync is due.
    padOutOfSync[static_cast<std::size_t> (pad)] = true;
    anyOutOfSync = true;
}

void DrumEngine::markBus (BusSection section) noexcept
{
    busOutOfSync[static_cast<std::size_t> (section)] = true;
    anyOutOfSync = true;
}

template <typename Post>
bool DrumEngine::postForPad (int pad, Post&& post)
{
    // Older failures are retried first. If that clears this pad, its record, new value included,
    // has just been sent and the post below repeats the value, which changes nothing. If the pad
    // stays flagged, nothing is posted on its own. A false result therefore means that the value
    // is recorded but still waiting, not that it is lost.
    if (anyOutOfSync && ! resyncing)
        resync();
    // A pad waiting for its resync gets its whole record then, this value included.
    if (padOutOfSync[static_cast<std::size_t> (pad)])
        return false;
    if (post())
        return true;
    markPad (pad);
    return false;
}

template <typename Post>
bool DrumEngine::postForBus (BusSection section, Post&& post)
{
    // Follows the same steps as postForPad, but one flag covers a whole section: a single failed
    // cutoff post makes the next resync send all twelve master filter and drive values again.
    if (anyOutOfSync && ! resyncing)
        resync();
    if (busOutOfSync[static_cast<std::size_t> (section)])
        return false;
    if (post())
        return true;
    markBus (section);
    return false;
}

bool DrumEngine::resync()
{
    // Returns true only when nothing is left waiting. Pads go before buses, in index order, and
    // the first record that does not fit ends the pass. For example, with pads 2 and 5 flagged and
    // room for one record, pad 2 is sent, pad 5 keeps its flag and the bus loop does not run.
    if (! anyOutOfSync)
        return true;
    resyncing = true;

    // Each record goes whole or not at all, so it never lands half-applied;
    // with a single producer the free count only grows until we push.
    bool roomLeft = true;
    for (int pad = 0; pad < padCount && roomLeft; ++pad)
    {
        auto& flag = padOutOfSync[static_cast<std::size_t> (pad)];
        if (! flag)
            continue;
        // padRecordCommands has to cover every command pushed by postPadSampleNow and
        // repostPadSettings together. Adding a post to either one means raising it, or a record
        // could be cut off halfway.
        if (core.freeCommandSlots() < padRecordCommands)
        {
            roomLeft = false;
            break;
        }
        // Cleared before posting because repostPadSettings sets the same flag when it fails;
        // clearing it afterwards would wipe out that mark. The sample goes first, and if it fails
        // the settings are not tried at all.
        flag = false;
        if (! postPadSampleNow (pad) || ! repostPadSettings (pad))
            flag = true;
    }

    for (int s = 0; s < busSectionCount && roomLeft; ++s)
    {
        auto& flag = busOutOfSync[static_cast<std::size_t> (s)];
        if (! flag)
            continue;
        const auto section = static_cast<BusSection> (s);
        // The master section is posted field by field and the master bus record can take several
        // commands, so each has its own count; the remaining sections need one slot.
        const auto needed = section == BusSection::master ? masterSectionCommands
                          : section == BusSection::masterBus ? masterBusCommands : 1u;
        if (core.freeCommandSlots() < needed)
        {
            roomLeft = false;
            break;
        }
        // The flag is set straight from the outcome, so a section whose post fails stays marked
        // for the next pass.
        flag = ! postBusSection (section);
    }

    // Worked out afresh from all the flags, since the loops may have stopped early or set a flag
    // again.
    anyOutOfSync = std::any_of (padOutOfSync.begin(), padOutOfSync.end(), [] (bool b) { return b; })
                || std::any_of (busOutOfSync.begin(), busOutOfSync.end(), [] (bool b) { return b; });
    resyncing = false;
    return ! anyOutOfSync;
}

bool DrumEngine::postPadSampleNow (int pad)
{
    // The core receives the address of the vector's storage, not a copy, so that storage must stay
    // alive until canFreeSample agrees. An empty buffer is posted as null with length 0. The rate
    // comes from padPostedRates, so a resync repeats exactly the rate that belongs to the buffer,
    // also after a clear.
    const auto& buffer = sampleBuffers[static_cast<std::size_t> (pad)];
    return core.postPadSample (pad, buffer.empty() ? nullptr : buffer.data(),
                               static_cast<int> (buffer.size()), padPostedRates[static_cast<std::size_t> (pad)]);
}

bool DrumEngine::repostPadSettings (int pad)
{
    const auto& s = padRecord (pad);
    // In each line below the post stands to the left of "&& ok", so it runs even after an earlier
    // one has failed. With the operands swapped, the first failure would skip all the later posts.
    bool ok = core.postPadTune (pad, s.tune);
    ok = core.postPadGain (pad, s.gain) && ok;
    ok = core.postPadMuteGroup (pad, s.muteGroup) && ok;
    ok = core.postPadPolyphony (pad, s.polyphony) && ok;
    ok = core.postPadMuted (pad, s.muted) && ok;
    ok = core.postPadSoloed (pad, s.soloed) && ok;
    ok = core.postPadRegion (pad, s.startMs, s.endMs, s.attackMs, s.releaseMs) && ok;
    ok = core.postPadPlayback (pad, s.reverse, s.loopMode) && ok;
    ok = core.postPadFilterType (pad, s.filterType) && ok;
    ok = core.postPadFilterStyle (pad, s.filterStyle) && ok;
    ok = core.postPadFilterCutoff (pad, s.filterCutoff) && ok;
    ok = core.postPadFilterResonance (pad, s.filterResonance) && ok;
    ok = core.postPadFilterMix (pad, s.filterMix) && ok;
    ok = core.postPadFilterOn (pad, s.filterOn) && ok;
    ok = core.postPadDriveStyle (pad, s.driveStyle) && ok;
    ok = core.postPadDriveAmount (pad, s.drive) && ok;
    ok = core.postPadDriveMix (pad, s.driveMix) && ok;
    ok = core.postPadDriveLevel (pad, s.driveLevel) && ok;
    ok = core.postPadDriveOn (pad, s.driveOn) && ok;
    ok = core.postPadFilterFirst (pad, s.filterFirst) && ok;
    for (int send = 0; send < sendCount; ++send)
    {
        ok = core.postSendLevel (pad, send, s.sendLevel[static_cast<std::size_t> (send)]) && ok;
        // The pre-fader choice is stored once per send in the bus record but posted for each pad,
        // so it has to be part of every pad's resend.
        ok = core.postSendPreFader (pad, send, bus.sendPreFader[static_cast<std::size_t> (send)]) && ok;
    }
    // Some of the values may have got in, so the pad is flagged and a later resync sends the
    // complete record again.
    if (! ok)
        markPad (pad);
    return ok;
}

bool DrumEngine::postMasterSectionFields()
{
    // Posts straight to the core and leaves the section's flag alone; resync sets the flag from
    // the result.
    bool ok = core.postMasterFilterType (bus.masterFilterType);
    ok = core.postMasterFilterStyle (bus.masterFilterStyle) && ok;
    ok = core.postMasterFilterCutoff (bus.masterCutoff) && ok;
    ok = core.postMasterFilterResonance (bus.masterResonance) && ok;
    ok = core.postMasterFilterMix (bus.masterFilterMix) && ok;
    ok = core.postMasterFilterOn (bus.masterFilterOn) && ok;
    ok = core.postMasterDriveStyle (bus.masterDriveStyle) && ok;
    ok = core.postMasterDriveAmount (bus.masterDriveAmount) && ok;
    ok = core.postMasterDriveMix (bus.masterDriveMix) && ok;
    ok = core.postMasterDriveLevel (bus.masterDriveLevel) && ok;
    ok = core.postMasterDriveOn (bus.masterDriveOn) && ok;
    ok = core.postMasterFilterFirst (bus.masterFilterFirst) && ok;
    return ok;
}

bool DrumEngine::postBusSection (BusSection section)
{
    switch (section)
    {
        case BusSection::master:    return postMasterSectionFields();
        case BusSection::masterBus: return core.postMasterBus (bus.masterBus);
        case BusSection::reverb:    return core.postReverb (bus.reverb);
        case BusSection::delay:     return core.postDelay (bus.delay);
        case BusSection::stutter:   return core.postStutterSettings (stutterShape);
    }
    return false;
}

// pads ---------------------------------------------------------------------------------------------

bool DrumEngine::setPadGain (int pad, float gain)
{
    // The pad setters share this pattern. A bad pad number returns false and changes nothing;
    // otherwise the record takes the value even if the post fails, so the getters show it at once.
    // Here NaN stores the default gain, while a finite gain is not limited.
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.gain = finiteOr (gain, defaultPad.gain);
    return postForPad (pad, [&] { return core.postPadGain (pad, r.gain); });
}

bool DrumEngine::setPadTune (int pad, float semitones)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.tune = finiteOr (semitones, defaultPad.tune);
    return postForPad (pad, [&] { return core.postPadTune (pad, r.tune); });
}

bool DrumEngine::setPadMuteGroup (int pad, std::uint8_t group)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).muteGroup = group;
    return postForPad (pad, [&] { return core.postPadMuteGroup (pad, group); });
}

bool DrumEngine::setPadPolyphony (int pad, int voices)
{
    // The voice count is recorded and posted as given, without a range check at this point.
    if (! validPad (pad))
        return false;
    padRecord (pad).polyphony = voices;
    return postForPad (pad, [&] { return core.postPadPolyphony (pad, voices); });
}

bool DrumEngine::setPadMuted (int pad, bool muted)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).muted = muted;
    return postForPad (pad, [&] { return core.postPadMuted (pad, muted); });
}

bool DrumEngine::setPadSoloed (int pad, bool soloed)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).soloed = soloed;
    return postForPad (pad, [&] { return core.postPadSoloed (pad, soloed); });
}

bool DrumEngine::setPadRegion (int pad, float startMs, float endMs, float attackMs, float releaseMs)
{
    if (! validPad (pad))
        return false;
    // Each of the four times falls back separately: a NaN start with an end of 500 stores the
    // default start and keeps 500. They travel in a single post, so the core is given a matching
    // set.
    auto& r = padRecord (pad);
    r.startMs = finiteOr (startMs, defaultPad.startMs);
    r.endMs = finiteOr (endMs, defaultPad.endMs);
    r.attackMs = finiteOr (attackMs, defaultPad.attackMs);
    r.releaseMs = finiteOr (releaseMs, defaultPad.releaseMs);
    return postForPad (pad, [&] { return core.postPadRegion (pad, r.startMs, r.endMs, r.attackMs, r.releaseMs); });
}

bool DrumEngine::setPadPlayback (int pad, bool reverse, std::uint8_t loopMode)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.reverse = reverse;
    r.loopMode = loopMode;
    return postForPad (pad, [&] { return core.postPadPlayback (pad, reverse, loopMode); });
}

bool DrumEngine::setPadFilterType (int pad, std::uint8_t type)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).filterType = type;
    return postForPad (pad, [&] { return core.postPadFilterType (pad, type); });
}

bool DrumEngine::setPadFilterStyle (int pad, std::uint8_t style)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).filterStyle = style;
    return postForPad (pad, [&] { return core.postPadFilterStyle (pad, style); });
}

bool DrumEngine::setPadFilterCutoff (int pad, float hz)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.filterCutoff = finiteOr (hz, defaultPad.filterCutoff);
    return postForPad (pad, [&] { return core.postPadFilterCutoff (pad, r.filterCutoff); });
}

bool DrumEngine::setPadFilterResonance (int pad, float resonance)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.filterResonance = finiteOr (resonance, defaultPad.filterResonance);
    return postForPad (pad, [&] { return core.postPadFilterResonance (pad, r.filterResonance); });
}

bool DrumEngine::setPadFilterMix (int pad, float mix)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.filterMix = finiteOr (mix, defaultPad.filterMix);
    return postForPad (pad, [&] { return core.postPadFilterMix (pad, r.filterMix); });
}

bool DrumEngine::setPadFilterOn (int pad, bool on)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).filterOn = on;
    return postForPad (pad, [&] { return core.postPadFilterOn (pad, on); });
}

bool DrumEngine::setPadDriveStyle (int pad, std::uint8_t style)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).driveStyle = style;
    return postForPad (pad, [&] { return core.postPadDriveStyle (pad, style); });
}

bool DrumEngine::setPadDrive (int pad, float amount)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.drive = finiteOr (amount, defaultPad.drive);
    return postForPad (pad, [&] { return core.postPadDriveAmount (pad, r.drive); });
}

bool DrumEngine::setPadDriveMix (int pad, float mix)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.driveMix = finiteOr (mix, defaultPad.driveMix);
    return postForPad (pad, [&] { return core.postPadDriveMix (pad, r.driveMix); });
}

bool DrumEngine::setPadDriveLevel (int pad, float level)
{
    if (! validPad (pad))
        return false;
    auto& r = padRecord (pad);
    r.driveLevel = finiteOr (level, defaultPad.driveLevel);
    return postForPad (pad, [&] { return core.postPadDriveLevel (pad, r.driveLevel); });
}

bool DrumEngine::setPadDriveOn (int pad, bool on)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).driveOn = on;
    return postForPad (pad, [&] { return core.postPadDriveOn (pad, on); });
}

bool DrumEngine::setPadFilterFirst (int pad, bool filterFirst)
{
    if (! validPad (pad))
        return false;
    padRecord (pad).filterFirst = filterFirst;
    return postForPad (pad, [&] { return core.postPadFilterFirst (pad, filterFirst); });
}

bool DrumEngine::setPadSend (int pad, int send, float level)
{
    if (! validPad (pad) || send < 0 || send >= sendCount)
        return false;
    auto& stored = padRecord (pad).sendLevel[static_cast<std::size_t> (send)];
    // Unlike the other pad values, a send level is limited before it is stored: 1.5 becomes 1 and
    // -0.2 becomes 0. The finite check has to come first, because std::clamp hands NaN back
    // unchanged.
    stored = std::clamp (finiteOr (level, 0.0f), 0.0f, 1.0f);
    return postForPad (pad, [&] { return core.postSendLevel (pad, send, stored); });
}

bool DrumEngine::releasePad (int pad)
{
    if (! validPad (pad))
        return false;
    // Waiting records go ahead of the release. The release itself is not part of any record, so if
    // its post fails it is not sent again later.
    if (anyOutOfSync)
        resync();
    return core.postReleasePad (pad);
}

bool DrumEngine::triggerPad (int pad, float velocity, double delaySeconds)
{
    if (! validPad (pad))
        return false;
    // A pending resync goes first, so the hit plays the pad as the view shows it.
    if (anyOutOfSync)
        resync();
    // Zero, a negative delay and NaN all fail this test and take the undelayed form. As with a
    // release, a hit that does not fit in the queue is dropped and reported as false.
    if (delaySeconds > 0.0)
        return core.postTrigger (pad, velocity, static_cast<float> (delaySeconds), 0.0f);
    return core.postTrigger (pad, velocity);
}

// samples ----------------------------------------------------------------------------------------------

bool DrumEngine::replacePadSample (int pad, std::vector<float>&& samples, float rateHz)
{
    // The caller must have checked the pad number. Moving a vector keeps its heap block, so the
    // address the core may still be playing from stays valid while the old buffer passes through
    // the local variable into retiredSamples.
    const auto p = static_cast<std::size_t> (pad);
    std::vector<float> old = std::exchange (sampleBuffers[p], std::move (samples));
    padPostedRates[p] = rateHz;
    const bool posted = postForPad (pad, [&] { return postPadSampleNow (pad); });
    // Read after the post: when it got in, the count includes the replacing command.
    if (! old.empty())
        retiredSamples.push_back ({ std::move (old), core.getPostedCount() });
    return posted;
}

std::size_t DrumEngine::sampleFramesAvailable (int pad)
{
    // Collecting first keeps buffers that can already go from counting against the budget.
    collectRetiredSamples();
    std::size_t held = 0;
    // The pad's own buffer is left out because a load replaces it, but once retired it counts like
    // the others. With a budget of 1000 frames, 600 in the other pads and 150 retired, 250 are
    // available.
    for (int p = 0; p < padCount; ++p)
        if (p != pad)
            held += sampleBuffers[static_cast<std::size_t> (p)].size();
    for (const auto& retired : retiredSamples)
        held += retired.samples.size();
    const auto budget = sampleBudgetBytes / sizeof (float);
    // The comparison guards the unsigned subtraction, which would wrap round to a huge allowance
    // if more than the budget were held.
    return held >= budget ? 0 : budget - held;
}

bool DrumEngine::setPadSample (int pad, std::vector<float>&& samples, float rateHz)
{
    // Nothing has been moved yet when a load is turned down here, so the caller's vector is left
    // as it was.
    if (! validPad (pad) || samples.empty() || samples.size() > sampleFramesAvailable (pad))
        return false;
    const auto p = static_cast<std::size_t> (pad);
    // The sample is posted before the settings, in the same order as in a resync. From here on,
    // false means only that not every post got in at the first attempt: the sample is stored and
    // the pad counts as loaded either way.
    bool ok = replacePadSample (pad, std::move (samples), rateHz);
    padRates[p] = rateHz;
    ok = postForPad (pad, [&] { return repostPadSettings (pad); }) && ok;
    padLoaded[p] = true;
    collectRetiredSamples();
    return ok;
}

bool DrumEngine::clearPadSample (int pad)
{
    if (! validPad (pad))
        return false;
    // An empty vector is posted as a null sample. The pad's settings stay in the record and apply
    // to the next sample loaded.
    const bool ok = replacePadSample (pad, {}, clearedPadRate);
    padLoaded[static_cast<std::size_t> (pad)] = false;
    collectRetiredSamples();
    return ok;
}

void DrumEngine::collectRetiredSamples()
{
    // Erasing an entry destroys its vector, so the memory is released on the calling thread and
    // not during audio processing. Both the posted count and the address are given to the core for
    // its decision.
    std::erase_if (retiredSamples, [this] (const RetiredSample& r)
    {
        return core.canFreeSample (r.postedCount, r.samples.data());
    });
}

void DrumEngine::copyStateFrom (const DrumEngine& other, bool withEffects)
{
    // Start from an empty ring so each pad's commands fit.
    core.beginBlock();
    // Has to be copied before the loop, because repostPadSettings reads it for each pad and none
    // of the bus setters called further down touches it.
    bus.sendPreFader = other.bus.sendPreFader;

    for (int pad = 0; pad < padCount; ++pad)
    {
        const auto p = static_cast<std::size_t> (pad);
        pads[p] = other.pads[p];
        // Zeroed in the record before anything is posted, so the levels of the other engine are
        // not sent.
        if (! withEffects)
            pads[p].sendLevel = { 0.0f, 0.0f };

        if (other.padLoaded[p] && ! other.sampleBuffers[p].empty())
        {
            // A full copy, since each engine owns and destroys its own buffers; a shared address
            // would dangle once the other engine replaced its sample.
            std::vector<float> copy (other.sampleBuffers[p]);
            replacePadSample (pad, std::move (copy), other.padRates[p]);
            padRates[p] = other.padRates[p];
            postForPad (pad, [&] { return repostPadSettings (pad); });
            padLoaded[p] = true;
        }
        else
        {
            // Replaces whatever this engine held before, so no earlier sample survives on a pad
            // that is empty in the other engine.
            replacePadSample (pad, {}, clearedPadRate);
            padLoaded[p] = false;
            postForPad (pad, [&] { return repostPadSettings (pad); });
        }
        collectRetiredSamples();
        // Empties the queue after each pad, so that the next pad's record finds the same room as
        // the first.
        core.beginBlock();
    }

    // Without effects only the switches are turned off. Cutoffs, times and the other values are
    // still copied, so an effect switched on later starts from the other engine's settings.
    BusSettings copy = other.bus;
    if (! withEffects)
    {
        copy.masterFilterOn = false;
        copy.masterDriveOn = false;
        copy.masterBus.on = false;
        copy.reverb.enabled = false;
        copy.delay.enabled = false;
    }
    setMasterSection (copy);
    setReverb (copy.reverb);
    setDelay (copy.delay);

    setMasterGain (other.masterGain);
    // Applies the bus commands just posted. The collection after it picks up buffers the loop
    // could not release yet, such as the one replaced on the last pad.
    core.beginBlock();
    collectRetiredSamples();
}

void DrumEngine::setMasterGain (float gain)
{
    // Handed to the core directly, not as a command, so it cannot fail on a full queue and takes
    // no part in a resync. A non-finite gain becomes 1.
    masterGain = finiteOr (gain, 1.0f);
    core.setMasterGain (masterGain);
}

// buses ------------------------------------------------------------------------------------------------

bool DrumEngine::setMasterFilterType (std::uint8_t type)
{
    // The bus setters have no index to reject, so false from them means only that the recorded
    // value still waits for a resync.
    bus.masterFilterType = type;
    return postForBus (BusSection::master, [&] { return core.postMasterFilterType (type); });
}

bool DrumEngine::setMasterFilterStyle (std::uint8_t style)
{
    bus.masterFilterStyle = style;
    return postForBus (BusSection::master, [&] { return core.postMasterFilterStyle (style); });
}

bool DrumEngine::setMasterFilterCutoff (float hz)
{
    bus.masterCutoff = finiteOr (hz, defaultBus.masterCutoff);
    return postForBus (BusSection::master, [&] { return core.postMasterFilterCutoff (bus.masterCutoff); });
}

bool DrumEngine::setMasterFilterResonance (float resonance)
{
    bus.masterResonance = finiteOr (resonance, defaultBus.masterResonance);
    return postForBus (BusSection::master, [&] { return core.postMasterFilterResonance (bus.masterResonance); });
}

bool DrumEngine::setMasterFilterMix (float mix)
{
    bus.masterFilterMix = finiteOr (mix, defaultBus.masterFilterMix);
    return postForBus (BusSection::master, [&] { return core.postMasterFilterMix (bus.masterFilterMix); });
}

bool DrumEngine::setMasterFilterOn (bool on)
{
    bus.masterFilterOn = on;
    return postForBus (BusSection::master, [&] { return core.postMasterFilterOn (on); });
}

bool DrumEngine::setMasterDriveStyle (std::uint8_t style)
{
    bus.masterDriveStyle = style;
    return postForBus (BusSection::master, [&] { return core.postMasterDriveStyle (style); });
}

bool DrumEngine::setMasterDrive (float amount)
{
    bus.masterDriveAmount = finiteOr (amount, defaultBus.masterDriveAmount);
    return postForBus (BusSection::master, [&] { return core.postMasterDriveAmount (bus.masterDriveAmount); });
}

bool DrumEngine::setMasterDriveMix (float mix)
{
    bus.masterDriveMix = finiteOr (mix, defaultBus.masterDriveMix);
    return postForBus (BusSection::master, [&] { return core.postMasterDriveMix (bus.masterDriveMix); });
}

bool DrumEngine::setMasterDriveLevel (float level)
{
    bus.masterDriveLevel = finiteOr (level, defaultBus.masterDriveLevel);
    return postForBus (BusSection::master, [&] { return core.postMasterDriveLevel (bus.masterDriveLevel); });
}

bool DrumEngine::setMasterDriveOn (bool on)
{
    bus.masterDriveOn = on;
    return postForBus (BusSection::master, [&] { return core.postMasterDriveOn (on); });
}

bool DrumEngine::setMasterFilterFirst (bool filterFirst)
{
    bus.masterFilterFirst = filterFirst;
    return postForBus (BusSection::master, [&] { return core.postMasterFilterFirst (filterFirst); });
}

bool DrumEngine::setMasterBus (const MasterBusSettings& settings)
{
    bus.masterBus = settings;
    // An atomic copy of the switch lets latencySamples answer without reading the bus record.
    // Relaxed order is enough because no other data is read on the strength of it. It changes
    // here, before the core has applied the new settings.
    masterBusOn.store (settings.on, std::memory_order_relaxed);
    return postForBus (BusSection::masterBus, [&] { return core.postMasterBus (bus.masterBus); });
}

bool DrumEngine::setReverb (const ReverbSettings& settings)
{
    bus.reverb = settings;
    return postForBus (BusSection::reverb, [&] { return core.postReverb (bus.reverb); });
}

bool DrumEngine::setDelay (const DelaySettings& settings)
{
    bus.delay = settings;
    return postForBus (BusSection::delay, [&] { return core.postDelay (bus.delay); });
}

bool DrumEngine::setSendPreFader (int send, bool preFader)
{
    if (send < 0 || send >= sendCount)
        return false;
    bus.sendPreFader[static_cast<std::size_t> (send)] = preFader;
    bool ok = true;
    // One setting fans out to every pad. A pad whose post fails is flagged by itself, and the loop
    // carries on with the others.
    for (int pad = 0; pad < padCount; ++pad)
        ok = postForPad (pad, [&] { return core.postSendPreFader (pad, send, preFader); }) && ok;
    return ok;
}

int DrumEngine::latencySamples() const noexcept
{
    // The master bus stage adds delay only while it is switched on and the core has its effects;
    // in all other cases the latency is 0.
    return masterBusOn.load (std::memory_order_relaxed) && core.hasEffects() ? zem::dsp::MasterBusProcessor::latencySamples : 0;
}

bool DrumEngine::setMasterSection (const BusSettings& s)
{
    // Goes through the setters, so each value is checked, recorded and flagged on failure like a
    // single change. The reverb, delay and pre-fader fields of the argument are ignored;
    // copyStateFrom handles those itself.
    bool ok = setMasterFilterType (s.masterFilterType);
    ok = setMasterFilterStyle (s.masterFilterStyle) && ok;
    ok = setMasterFilterCutoff (s.masterCutoff) && ok;
    ok = setMasterFilterResonance (s.masterResonance) && ok;
    ok = setMasterFilterMix (s.masterFilterMix) && ok;
    ok = setMasterFilterOn (s.masterFilterOn) && ok;
    ok = setMasterDriveStyle (s.masterDriveStyle) && ok;
    ok = setMasterDrive (s.masterDriveAmount) && ok;
    ok = setMasterDriveMix (s.masterDriveMix) && ok;
    ok = setMasterDriveLevel (s.masterDriveLevel) && ok;
    ok = setMasterDriveOn (s.masterDriveOn) && ok;
    ok = setMasterFilterFirst (s.masterFilterFirst) && ok;
    return setMasterBus (s.masterBus) && ok;
}

bool DrumEngine::postStutterSettings (const zem::dsp::stutter::Settings& settings)
{
    // Recorded first, because both this post and a later resync send the stored shape.
    stutterShape = settings;
    return postForBus (BusSection::stutter, [&] { return core.postStutterSettings (stutterShape); });
}

// readouts and preview ------------------------------------------------------------------------------------

const PadSettings& DrumEngine::padSettings (int pad) const noexcept
{
    return validPad (pad) ? pads[static_cast<std::size_t> (pad)] : defaultPad;
}

bool DrumEngine::padHasSample (int pad) const noexcept
{
    // Follows the record, not the core: it turns true as soon as a load is stored, even while its
    // command still waits.
    return validPad (pad) && padLoaded[static_cast<std::size_t> (pad)];
}

const std::vector<float>& DrumEngine::padSample (int pad) const noexcept
{
    // The reference is to the live buffer, which the next load or clear of this pad replaces, so
    // pointers into it must not be kept across those calls.
    return validPad (pad) ? sampleBuffers[static_cast<std::size_t> (pad)] : noSamples;
}

float DrumEngine::padSampleRate (int pad) const noexcept
{
    // A cleared pad still reports the rate of its last loaded sample, so check padHasSample first;
    // a bad pad number gives 0.
    return validPad (pad) ? padRates[static_cast<std::size_t> (pad)] : 0.0f;
}

void DrumEngine::previewSample (std::vector<float>&& samples, float sampleRateHz)
{
    // The preview takes over the samples. They are not counted by sampleFramesAvailable and use
    // neither the command queue nor the resync.
    preview.play (std::move (samples), sampleRateHz);
}

void DrumEngine::stopPreview()
{
    preview.stop();
}

void DrumEngine::setPreviewGain (float gain)
{
    preview.setGain (gain);
}

float DrumEngine::previewPosition() const noexcept
{
    return preview.getPosition();
}

} // namespace zem::tovens
