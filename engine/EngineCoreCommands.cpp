// EngineCore's command side: the posters (message thread) that turn a value
// into an EngineCommand, and the drain and dispatch (audio thread) that apply
// them in push order at the top of a block.

#include "engine/EngineCore.h"
#include "engine/PadSettings.h"

#include "dsp/AnalogDelay.h"
#include "dsp/DigitalDelay.h"
#include "dsp/MasterBusProcessor.h"
#include "dsp/PlateReverb.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zem::tovens
{
namespace
{
    using Kind = EngineCommandKind;

    // Replaces NaN and both infinities, and passes finite values through however large, so range
    // limits remain the caller's job. It has to run before std::clamp, because a NaN fails both of
    // clamp's comparisons and would come out unchanged.
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
    // The cast wraps, so the pad must be range-checked first: 256 would turn into pad 0. The pad
    // posters call validPad before they get here.
    std::uint8_t asByte (int pad) noexcept { return static_cast<std::uint8_t> (pad); }
    std::uint8_t asFlag (bool b) noexcept { return b ? 1 : 0; }

    // Defaults of the audio side, used for values that arrive non-finite.
    const EnginePad padDefaults {};
    const EngineCore::MasterChain masterDefaults {};

    // The added half turns the caller's truncating cast into rounding to nearest for non-negative
    // input: 1.6 samples becomes 2.1 and is cut to 2, while 1.4 becomes 1.9 and is cut to 1.
    float samplesAt (float seconds, float rate) noexcept
    {
        return seconds * rate + 0.5f;
    }
}

// Converts a time to a whole sample count that is never negative. Times are held to 0..600 s, and
// the result is capped so that even an absurd rate cannot overflow. At 48000 Hz, 0.25 s gives
// 12000.5 and is cut to 12000.
std::int32_t EngineCore::secondsToSamples (float seconds, float rate) noexcept
{
    // A non-finite time counts as zero, so positive infinity yields 0 samples and not the 600 s
    // limit.
    if (! std::isfinite (seconds))
        seconds = 0.0f;
    seconds = std::clamp (seconds, 0.0f, 600.0f);
    const float samples = samplesAt (seconds, rate);
    // Far beyond any real rate x 600 s; keeps the conversion defined.
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max() / 2;
    // Written as a negated comparison so that a NaN, which an unusable rate can produce, also
    // returns 0 and never reaches the integer cast.
    if (! (samples > 0.0f))
        return 0;
    // The comparison is made in float, where the limit rounds up to 2^30. Anything below that fits
    // in an int32, so the cast is defined, and everything else takes the limit.
    return samples < static_cast<float> (largest) ? static_cast<std::int32_t> (samples) : largest;
}

// pads --------------------------------------------------------------------------

namespace
{
    /** Every frame finite and of magnitude at most 2^126, so the difference of
        two neighbours is finite too (message thread, once per posted sample). */
    bool framesBounded (const float* data, int length) noexcept
    {
        // No data means not bounded. A non-null pointer with a length of zero or less skips the
        // loop and returns true.
        if (data == nullptr)
            return false;
        // Two frames of opposite sign at this limit differ by 2^127, which is still below the
        // largest finite float, just under 2^128.
        constexpr float largest = 8.50705917e37f; // 2^126
        bool bounded = true;
        // The loop reads every frame even after one has failed, because the non-short-circuit &
        // avoids a branch per frame. Length must therefore not exceed the frames that data really
        // points to.
        for (int i = 0; i < length; ++i)
            bounded = bounded & (std::fabs (data[i]) <= largest); // false for a NaN
        return bounded;
    }
} // namespace

// Queues the pointer itself, and applyCommand stores that same pointer in the pad. Nothing here
// copies or frees the frames, so the caller must keep them alive and unchanged for as long as the
// audio side may read them. A null pointer leaves the pad without a sample. False means a bad pad
// number or a failed push.
bool EngineCore::postPadSample (int pad, const float* data, int length, float rate) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadSample);
    // The scan runs here, and its result travels as a flag, so the audio thread never walks the
    // whole sample. Changing the frames after this point would make the flag stale.
    c.args.padSample = { asByte (pad), data, length, rate, static_cast<std::uint8_t> (framesBounded (data, length) ? 1 : 0) };
    return push (c);
}

// A non-finite value selects the pad's default tune and not a limit, so infinity does not become
// 24. The range is enforced again with padRange::maxTune in applyCommand, so widening it means
// changing both places.
bool EngineCore::postPadTune (int pad, float semitones) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadTune);
    c.args.padValue = { asByte (pad), std::clamp (finiteOr (semitones, padDefaults.tune), -24.0f, 24.0f) };
    return push (c);
}

// Follows the same pattern as the tune: the default replaces non-finite input, then the value is
// clamped. applyCommand clamps again to padRange::maxGain, and the smaller of the two upper limits
// wins.
bool EngineCore::postPadGain (int pad, float gain) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadGain);
    c.args.padValue = { asByte (pad), std::clamp (finiteOr (gain, padDefaults.gain), 0.0f, 4.0f) };
    return push (c);
}

// The group number is stored on the pad exactly as given, with no range check here or in
// applyCommand.
bool EngineCore::postPadMuteGroup (int pad, std::uint8_t group) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadMuteGroup);
    c.args.padByte = { asByte (pad), group };
    return push (c);
}

bool EngineCore::postPadPolyphony (int pad, int voiceLimit) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadPolyphony);
    // Clamping comes before narrowing. A request for 256 voices gives 8 this way, whereas casting
    // first would wrap it to 0 and end up as 1.
    c.args.padByte = { asByte (pad), static_cast<std::uint8_t> (std::clamp (voiceLimit, 1, 8)) };
    return push (c);
}

// Muting does more than set a flag: when the command is applied, the pad's voices are released
// too. Unmuting does not bring them back.
bool EngineCore::postPadMuted (int pad, bool muted) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadMuted);
    c.args.padByte = { asByte (pad), asFlag (muted) };
    return push (c);
}

// In contrast to muting, applying this changes and publishes the flag without releasing voices.
bool EngineCore::postPadSoloed (int pad, bool soloed) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadSoloed);
    c.args.padByte = { asByte (pad), asFlag (soloed) };
    return push (c);
}

bool EngineCore::postPadRegion (int pad, float startMs, float endMs, float attackMs, float releaseMs) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadRegion);
    // Start, attack and release are floored at zero, but the end is merely made finite. A negative
    // end, or one before the start, reaches the pad as given, so code that reads the region has to
    // interpret it.
    c.args.padRegion = { asByte (pad),
                         std::max (0.0f, finiteOr (startMs, padDefaults.startMs)),
                         finiteOr (endMs, padDefaults.endMs),
                         std::max (0.0f, finiteOr (attackMs, padDefaults.attackMs)),
                         std::max (0.0f, finiteOr (releaseMs, padDefaults.releaseMs)) };
    return push (c);
}

bool EngineCore::postPadPlayback (int pad, bool reverse, std::uint8_t loopMode) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::setPadPlayback);
    c.args.padPlayback = { asByte (pad), asFlag (reverse), loopMode };
    return push (c);
}

// The immediate form sends offset 0 and pitch 0, which applyCommand passes to triggerPad with its
// immediate argument true. A non-finite velocity becomes 0, and the trigger is still queued.
bool EngineCore::postTrigger (int pad, float velocity) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::trigger);
    c.args.trigger = { asByte (pad), std::clamp (finiteOr (velocity, 0.0f), 0.0f, 1.0f), 0, 0.0f };
    return push (c);
}

bool EngineCore::postTrigger (int pad, float velocity, float delaySeconds, float pitch) noexcept
{
    if (! validPad (pad))
        return false;
    // The limit is applied in seconds, before conversion, which keeps the sample count small: 10 s
    // at 48000 Hz is 480000. A non-finite delay means no delay.
    const float delay = std::clamp (finiteOr (delaySeconds, 0.0f), 0.0f, 10.0f);
    auto c = makeCommand (Kind::trigger);
    c.args.trigger = { asByte (pad),
                       std::clamp (finiteOr (velocity, 0.0f), 0.0f, 1.0f),
                       static_cast<std::int32_t> (samplesAt (delay, getSampleRate())),
                       std::clamp (finiteOr (pitch, 0.0f), -48.0f, 48.0f) };
    return push (c);
}

bool EngineCore::postReleasePad (int pad) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::releasePad);
    // The second byte is filler, since applyCommand reads just the pad for this kind.
    c.args.padByte = { asByte (pad), 0 };
    return push (c);
}

// pad filter and drive ----------------------------------------------------------

namespace
{
    // Starts a partial update in which the mask names the fields that count. The caller must then
    // fill each field it named; applyPadFilter skips the rest, so a cutoff change cannot overwrite
    // the resonance.
    EngineCommand padFilterCommand (int pad, std::uint8_t mask) noexcept
    {
        auto c = makeCommand (Kind::padFilter);
        c.args.padFilter.pad = asByte (pad);
        c.args.padFilter.mask = mask;
        return c;
    }

    // Same partial-update scheme as the filter, except that this mask can also carry the on/off
    // switch, as postPadDriveOn shows.
    EngineCommand padDriveCommand (int pad, std::uint8_t mask) noexcept
    {
        auto c = makeCommand (Kind::padDrive);
        c.args.padDrive.pad = asByte (pad);
        c.args.padDrive.mask = mask;
        return c;
    }
}

bool EngineCore::postPadFilterType (int pad, std::uint8_t type) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padFilterCommand (pad, filterField::type);
    c.args.padFilter.type = type;
    return push (c);
}

bool EngineCore::postPadFilterStyle (int pad, std::uint8_t style) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padFilterCommand (pad, filterField::style);
    c.args.padFilter.style = style;
    return push (c);
}

bool EngineCore::postPadFilterCutoff (int pad, float hz) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padFilterCommand (pad, filterField::cutoff);
    // Only finiteness is ensured for the filter's continuous values. No range is imposed here or
    // in applyPadFilter, so the pad holds whatever finite number was posted.
    c.args.padFilter.cutoff = finiteOr (hz, padDefaults.filterCutoff);
    return push (c);
}

bool EngineCore::postPadFilterResonance (int pad, float resonance) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padFilterCommand (pad, filterField::resonance);
    c.args.padFilter.resonance = finiteOr (resonance, padDefaults.filterResonance);
    return push (c);
}

bool EngineCore::postPadFilterMix (int pad, float mix) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padFilterCommand (pad, filterField::mix);
    c.args.padFilter.mix = finiteOr (mix, padDefaults.filterMix);
    return push (c);
}

// The filter switch has a command kind of its own, unlike the drive switch, which travels in the
// mask. Applying it sets the pad's flag and does not call updatePadVoiceEffects.
bool EngineCore::postPadFilterOn (int pad, bool on) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::padFilterSwitch);
    c.args.padByte = { asByte (pad), asFlag (on) };
    return push (c);
}

bool EngineCore::postPadDriveStyle (int pad, std::uint8_t style) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padDriveCommand (pad, driveField::style);
    c.args.padDrive.style = style;
    return push (c);
}

bool EngineCore::postPadDriveAmount (int pad, float amount) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padDriveCommand (pad, driveField::amount);
    c.args.padDrive.amount = finiteOr (amount, padDefaults.driveAmount);
    return push (c);
}

bool EngineCore::postPadDriveMix (int pad, float mix) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padDriveCommand (pad, driveField::mix);
    c.args.padDrive.mix = finiteOr (mix, padDefaults.driveMix);
    return push (c);
}

bool EngineCore::postPadDriveLevel (int pad, float level) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = padDriveCommand (pad, driveField::level);
    c.args.padDrive.level = finiteOr (level, padDefaults.driveLevel);
    return push (c);
}

bool EngineCore::postPadDriveOn (int pad, bool on) noexcept
{
    if (! validPad (pad))
        return false;
    // Two bits are needed: switchBit says that the command carries a switch state, and switchOn is
    // that state. Switching off sends switchBit alone, which applyPadDrive can tell apart from an
    // amount or mix update that has neither bit.
    const auto mask = static_cast<std::uint8_t> (driveField::switchBit | (on ? driveField::switchOn : 0));
    return push (padDriveCommand (pad, mask));
}

bool EngineCore::postPadFilterFirst (int pad, bool filterFirst) noexcept
{
    if (! validPad (pad))
        return false;
    auto c = makeCommand (Kind::padOrder);
    c.args.padByte = { asByte (pad), asFlag (filterFirst) };
    return push (c);
}

bool EngineCore::postSendLevel (int pad, int send, float level) noexcept
{
    // The send index is checked before it is narrowed to a byte. applyCommand later masks it with
    // & 1, so if sendCount ever rose above 2, send 2 would land on send 0 unless that mask changed
    // as well.
    if (! validPad (pad) || send < 0 || send >= sendCount)
        return false;
    auto c = makeCommand (Kind::sendLevel);
    c.args.sendLevel = { asByte (pad), static_cast<std::uint8_t> (send),
                         std::clamp (finiteOr (level, 0.0f), 0.0f, 1.0f) };
    return push (c);
}

bool EngineCore::postSendPreFader (int pad, int send, bool preFader) noexcept
{
    if (! validPad (pad) || send < 0 || send >= sendCount)
        return false;
    auto c = makeCommand (Kind::sendPreFader);
    c.args.sendPreFader = { asByte (pad), static_cast<std::uint8_t> (send), asFlag (preFader) };
    return push (c);
}

// master filter and drive --------------------------------------------------------

namespace
{
    // The master counterpart of padFilterCommand: one mask bit per field, with no pad number
    // because there is a single master chain.
    EngineCommand masterFilterCommand (std::uint8_t mask) noexcept
    {
        auto c = makeCommand (Kind::masterFilter);
        c.args.masterFilter.mask = mask;
        return c;
    }

    EngineCommand masterDriveCommand (std::uint8_t mask) noexcept
    {
        auto c = makeCommand (Kind::masterDrive);
        c.args.masterDrive.mask = mask;
        return c;
    }
}

bool EngineCore::postMasterFilterType (std::uint8_t type) noexcept
{
    auto c = masterFilterCommand (filterField::type);
    c.args.masterFilter.type = type;
    return push (c);
}

bool EngineCore::postMasterFilterStyle (std::uint8_t style) noexcept
{
    auto c = masterFilterCommand (filterField::style);
    c.args.masterFilter.style = style;
    return push (c);
}

bool EngineCore::postMasterFilterCutoff (float hz) noexcept
{
    auto c = masterFilterCommand (filterField::cutoff);
    // As for the pads, non-finite input takes the default and finite input is not clamped.
    // applyMasterFilter applies its own floor when it derives the glide target.
    c.args.masterFilter.cutoff = finiteOr (hz, masterDefaults.cutoff);
    return push (c);
}

bool EngineCore::postMasterFilterResonance (float resonance) noexcept
{
    auto c = masterFilterCommand (filterField::resonance);
    c.args.masterFilter.resonance = finiteOr (resonance, masterDefaults.resonance);
    return push (c);
}

bool EngineCore::postMasterFilterMix (float mix) noexcept
{
    auto c = masterFilterCommand (filterField::mix);
    c.args.masterFilter.mix = finiteOr (mix, masterDefaults.filterMix);
    return push (c);
}

bool EngineCore::postMasterFilterOn (bool on) noexcept
{
    auto c = makeCommand (Kind::masterFilterSwitch);
    c.args.onOff.on = asFlag (on);
    return push (c);
}

bool EngineCore::postMasterDriveStyle (std::uint8_t style) noexcept
{
    auto c = masterDriveCommand (driveField::style);
    c.args.masterDrive.style = style;
    return push (c);
}

bool EngineCore::postMasterDriveAmount (float amount) noexcept
{
    auto c = masterDriveCommand (driveField::amount);
    c.args.masterDrive.amount = finiteOr (amount, masterDefaults.driveAmount);
    return push (c);
}

bool EngineCore::postMasterDriveMix (float mix) noexcept
{
    auto c = masterDriveCommand (driveField::mix);
    c.args.masterDrive.mix = finiteOr (mix, masterDefaults.driveMix);
    return push (c);
}

bool EngineCore::postMasterDriveLevel (float level) noexcept
{
    auto c = masterDriveCommand (driveField::level);
    c.args.masterDrive.level = finiteOr (level, masterDefaults.driveLevel);
    return push (c);
}

bool EngineCore::postMasterDriveOn (bool on) noexcept
{
    // Uses the same two bits as the pad version, so "off" differs from "not mentioned". The cast
    // is needed because | on bytes produces an int.
    return push (masterDriveCommand (static_cast<std::uint8_t> (driveField::switchBit | (on ? driveField::switchOn : 0))));
}

bool EngineCore::postMasterFilterFirst (bool filterFirst) noexcept
{
    auto c = makeCommand (Kind::masterOrder);
    c.args.onOff.on = asFlag (filterFirst);
    return push (c);
}

// buses, stutter, whole engine ----------------------------------------------------

bool EngineCore::postReverb (const ReverbSettings& s) noexcept
{
    auto c = makeCommand (Kind::reverb);
    // The braces fill the command by position. Most members are floats, so swapping two would
    // still compile; keep this order in step with the command's declaration. The values are sent
    // as given, with no clamping on this side.
    c.args.reverb = { asFlag (s.enabled), s.size, s.decaySec, s.preDelayMs, s.dampingHz, s.lowCutHz };
    return push (c);
}

bool EngineCore::postDelay (const DelaySettings& s) noexcept
{
    auto c = makeCommand (Kind::delay);
    // Settings for both delay models always travel together, whichever is selected, because
    // applyDelay updates both units each time.
    c.args.delay = { asFlag (s.enabled), s.model, asFlag (s.pingPong), asFlag (s.freeze),
                     s.digitalTimeSec, s.digitalFeedback, s.digitalToneHz,
                     s.analogTimeSec, s.analogFeedback, s.warmth, s.wobble };
    return push (c);
}

// Spreads one settings object over five commands: the bus, three bands and the glue stage. They
// are queued separately, so a failed push can leave some parts applied and others not. The result
// is true only if all five were accepted, and after a false result the caller can post the whole
// set again.
bool EngineCore::postMasterBus (const MasterBusSettings& s) noexcept
{
    auto bus = makeCommand (Kind::masterBus);
    // The five switches are packed into one byte, which applyMasterBus unpacks with the same
    // masterBusFlag bits.
    std::uint8_t flags = 0;
    if (s.on)           flags |= masterBusFlag::on;
    if (s.bassMono)     flags |= masterBusFlag::bassMono;
    if (s.multiband)    flags |= masterBusFlag::multiband;
    if (s.saturationOn) flags |= masterBusFlag::saturation;
    if (s.autoGain)     flags |= masterBusFlag::autoGain;
    bus.args.masterBus = { flags, s.saturationModel, s.bassMonoHz, s.lowSplitHz, s.highSplitHz,
                           s.saturationDriveDb, s.saturationToneHz, s.saturationAmount,
                           s.outputGainDb, s.width, s.ceilingDb };
    bool ok = push (bus);

    for (std::size_t band = 0; band < 3; ++band)
    {
        auto c = makeCommand (Kind::masterBand);
        c.args.masterBand = { static_cast<std::uint8_t> (band), asFlag (s.bandSolo[band]),
                              s.bandThresholdDb[band], s.bandRatio[band], s.bandGainDb[band] };
        // push stands on the left of && so that it runs even after an earlier failure. Reversed,
        // the first failed push would stop the remaining bands from being sent.
        ok = push (c) && ok;
    }

    auto glue = makeCommand (Kind::glue);
    glue.args.glue = { asFlag (s.glueOn), s.glueThresholdDb, s.glueRatio, s.glueAttackMs,
                       s.glueReleaseSec, s.glueMakeupDb, s.glueMix };
    // Again push comes first, so the glue settings are attempted whatever happened to the bus and
    // bands.
    return push (glue) && ok;
}

bool EngineCore::postStutterSettings (const zem::dsp::stutter::Settings& settings) noexcept
{
    // Sanitising happens before queueing, so applyCommand can copy the fields across without
    // checks of its own.
    const auto s = zem::dsp::stutter::sanitize (settings);
    auto c = makeCommand (Kind::stutterShape);
    c.args.stutterShape = { s.gate, s.decay, s.pitch, s.ramp, s.filter, s.mix, s.reverse };
    return push (c);
}

// Converts every time to samples on the message thread. Slice, auto-stop and beat may run up to
// the 600 s limit of secondsToSamples, while the start delay is held to 10 s. At 48000 Hz a slice
// of 0.125 s becomes 6000 samples.
bool EngineCore::postStutterStart (float sliceSeconds, float delaySeconds, float autoStopSeconds, float beatSeconds) noexcept
{
    const float rate = getSampleRate();
    auto c = makeCommand (Kind::stutterStart);
    c.args.stutterStart = { secondsToSamples (sliceSeconds, rate),
                            secondsToSamples (std::min (delaySeconds, 10.0f), rate),
                            autoStopSeconds > 0.0f ? secondsToSamples (autoStopSeconds, rate) : -1,
                            secondsToSamples (beatSeconds, rate) };
    return push (c);
}

bool EngineCore::postStutterStop (float delaySeconds) noexcept
{
    auto c = makeCommand (Kind::stutterStop);
    // The delay is treated as in postStutterStart, so a start and a stop posted with the same
    // delay and sample rate get the same offset.
    c.args.stutterStop = { secondsToSamples (std::min (delaySeconds, 10.0f), getSampleRate()) };
    return push (c);
}

bool EngineCore::postFinishLoops() noexcept
{
    return push (makeCommand (Kind::finishLoops));
}

bool EngineCore::postPanic() noexcept
{
    return push (makeCommand (Kind::panic));
}

// audio thread: drain and dispatch --------------------------------------------------

void EngineCore::drainCommands() noexcept
{
    // Must come before the drain, because commands are applied inside the callback below; clearing
    // afterwards would wipe any flag set while they run.
    padCommandTriggered.fill (false);
    ring.drain ([this] (const EngineCommand& c) noexcept
    {
        applyCommand (c);
        // Counts every drained command once it has been applied, including kinds that the switch
        // ignores.
        ++appliedCount;
    });
}

void EngineCore::applyPadFilter (const command::PadFilter& a) noexcept
{
    // The reference stays on the pad's stored settings, and each masked field is overwritten on
    // its own. Fields whose bit is clear keep their earlier values.
    auto& p = pads[a.pad & 15];
    if ((a.mask & filterField::type) != 0)      p.filterType = a.type;
    if ((a.mask & filterField::style) != 0)     p.filterStyle = a.style;
    if ((a.mask & filterField::cutoff) != 0)    p.filterCutoff = a.cutoff;
    if ((a.mask & filterField::resonance) != 0) p.filterResonance = a.resonance;
    if ((a.mask & filterField::mix) != 0)       p.filterMix = a.mix;
    // Called once after all fields are in place, so the voices are updated from the complete new
    // settings and not from a half-written set.
    updatePadVoiceEffects (a.pad & 15);
}

void EngineCore::applyPadDrive (const command::PadDrive& a) noexcept
{
    auto& p = pads[a.pad & 15];
    if ((a.mask & driveField::style) != 0)     p.driveStyle = a.style;
    if ((a.mask & driveField::amount) != 0)    p.driveAmount = a.amount;
    if ((a.mask & driveField::mix) != 0)       p.driveMix = a.mix;
    if ((a.mask & driveField::level) != 0)     p.driveLevel = a.level;
    // The switch changes only when switchBit is present. Without this test, every amount, mix,
    // level or style update would turn the drive off.
    if ((a.mask & driveField::switchBit) != 0) p.driveOn = (a.mask & driveField::switchOn) != 0;
    updatePadVoiceEffects (a.pad & 15);
}

// Keeps two views in step: masterChain holds the values as posted, while the filter and the
// smoothers hold what is derived from them. Type and style are switched at once; cutoff, resonance
// and mix become smoother targets.
void EngineCore::applyMasterFilter (const command::MasterFilter& f) noexcept
{
    auto& m = masterChain;
    if ((f.mask & filterField::type) != 0)
    {
        m.filterType = f.type;
        masterFilter.type = f.type;
    }
    if ((f.mask & filterField::style) != 0)
    {
        m.filterStyle = f.style;
        masterFilter.style = f.style;
    }
    if ((f.mask & filterField::cutoff) != 0)
    {
        // The cutoff glides in octaves.
        m.cutoff = f.cutoff;
        // Working in log2 makes equal steps equal musical intervals: halfway between 500 Hz and
        // 2000 Hz is 1000 Hz, not 1250. The floor of 1 Hz keeps log2 away from zero and negative
        // input, so the lowest target is 0. m.cutoff keeps the posted value without that floor.
        masterSmoothers[cutoffLog2Smoother].setTarget (std::log2 (std::max (f.cutoff, 1.0f)));
    }
    if ((f.mask & filterField::resonance) != 0)
    {
        m.resonance = f.resonance;
        masterSmoothers[resonanceSmoother].setTarget (f.resonance);
    }
    if ((f.mask & filterField::mix) != 0)
    {
        m.filterMix = f.mix;
        masterSmoothers[filterMixSmoother].setTarget (f.mix);
    }
    // Comes after the targets are set, so the call already sees the new ones.
    snapMasterSmoothers();
}

// Mirrors applyMasterFilter: style changes at once, while amount, mix and level go through
// smoothers. The on/off switch is handled last, by mask bit, since it has no command kind of its
// own.
void EngineCore::applyMasterDrive (const command::MasterDrive& d) noexcept
{
    auto& m = masterChain;
    if ((d.mask & driveField::style) != 0)
    {
        m.driveStyle = d.style;
        masterDrive.style = d.style;
    }
    if ((d.mask & driveField::amount) != 0)
    {
        m.driveAmount = d.amount;
        masterSmoothers[driveAmountSmoother].setTarget (d.amount);
    }
    if ((d.mask & driveField::mix) != 0)
    {
        m.driveMix = d.mix;
        masterSmoothers[driveMixSmoother].setTarget (d.mix);
    }
    if ((d.mask & driveField::level) != 0)
    {
        m.driveLevel = d.level;
        masterSmoothers[driveLevelSmoother].setTarget (d.level);
    }
    // At this point m.driveOn still holds the previous state, because the switch is written
    // afterwards.
    snapMasterSmoothers();
    if ((d.mask & driveField::switchBit) != 0)
        m.driveOn = (d.mask & driveField::switchOn) != 0;
}

void EngineCore::applyMasterBus (const command::MasterBus& a) noexcept
{
    // Without a bus object the command is dropped whole, and masterBusOn keeps its old value.
    if (masterBus == nullptr)
        return;
    const bool on = (a.flags & masterBusFlag::on) != 0;
    // The edge has to be worked out before masterBusOn is overwritten on the next line. It makes
    // the reset at the end run on an off-to-on change alone; posting new settings while the bus is
    // already on does not reset it. The reset follows the setters, so it runs with the new
    // settings in place.
    const bool turningOn = on && ! masterBusOn;
    masterBusOn = on;
    auto& b = *masterBus;
    b.setBassMono ((a.flags & masterBusFlag::bassMono) != 0);
    b.setBassMonoFrequency (a.bassMonoHz);
    b.setMultiband ((a.flags & masterBusFlag::multiband) != 0);
    b.setCrossovers (a.lowSplitHz, a.highSplitHz);
    b.setSaturationEnabled ((a.flags & masterBusFlag::saturation) != 0);
    // Model numbers above 2 fall back to 2, so the setter never receives one outside 0..2.
    b.setSaturationModel (std::min<std::uint8_t> (a.saturationModel, 2));
    b.setSaturationDrive (a.saturationDriveDb);
    b.setSaturationTone (a.saturationToneHz);
    b.setSaturationAmount (a.saturationAmount);
    b.setAutoGain ((a.flags & masterBusFlag::autoGain) != 0);
    b.setOutputGain (a.outputGainDb);
    b.setWidth (a.width);
    b.setCeiling (a.ceilingDb);
    // Each switch-on starts from clean state.
    if (turningOn)
        b.reset();
}

void EngineCore::applyReverb (const command::Reverb& a) noexcept
{
    if (reverb == nullptr)
        return;
    reverb->setSize (a.size);
    reverb->setDecay (a.decaySec);
    reverb->setPreDelay (a.preDelayMs);
    reverb->setDamping (a.dampingHz);
    reverb->setLowCut (a.lowCutHz);
    reverb->setMix (1.0f);     // a send return: wet only, the dry reaches the main mix directly
    // The switch is set last, so when the reverb is turned on its new settings have already been
    // handed over.
    reverb->setEnabled (a.on != 0);
}

void EngineCore::applyDelay (const command::Delay& a) noexcept
{
    // Both delays always take their settings; the model picks the one switched
    // on, so a model change fades one out while the other fades in.
    if (digitalDelay != nullptr)
    {
        digitalDelay->setTime (a.digitalTimeSec);
        digitalDelay->setFeedback (a.digitalFeedback);
        digitalDelay->setTone (a.digitalToneHz);
        digitalDelay->setPingPong (a.pingPong != 0);
        // The mix is fully wet for the same reason as the reverb's: the delays also act as send
        // returns.
        digitalDelay->setMix (1.0f);
        // Model 0 selects the digital delay and any other value the analog one. The two conditions
        // exclude each other, so at most one is enabled, and a clear on flag disables both.
        digitalDelay->setEnabled (a.on != 0 && a.model == 0);
    }
    if (analogDelay != nullptr)
    {
        analogDelay->setTime (a.analogTimeSec);
        analogDelay->setFeedback (a.analogFeedback);
        analogDelay->setWarmth (a.warmth);
        analogDelay->setWobble (a.wobble);
        // Freeze goes to the analog delay alone, just as ping-pong goes to the digital one.
        analogDelay->setFreeze (a.freeze != 0);
        analogDelay->setMix (1.0f);
        analogDelay->setEnabled (a.on != 0 && a.model != 0);
    }
}

void EngineCore::applyCommand (const EngineCommand& c) noexcept
{
    // The posters guarantee pad 0..15; "& 15" only keeps a stray byte in bounds.
    const auto& a = c.args;

    // Each case must read the args member that the matching poster filled; several kinds share
    // padByte or onOff, so a new kind has to agree with its poster on the member. Commands run in
    // push order, so a trigger sees the pad settings queued before it.
    switch (c.getKind())
    {
        case Kind::setPadSample:
        {
            auto& p = pads[a.padSample.pad & 15];
            p.sample = a.padSample.data;
            // A negative length becomes 0, so the pad never stores a negative frame count.
            p.length = std::max<std::int32_t> (0, a.padSample.length);
            // A zero, negative or NaN rate fails the comparison and is replaced by defaultRate.
            p.sampleRate = a.padSample.sampleRate > 0.0f ? a.padSample.sampleRate : defaultRate;
            // The flag is kept only together with a real pointer, so a pad without a sample is
            // never marked as bounded.
            p.sampleBounded = p.sample != nullptr && a.padSample.bounded != 0;
            break;
        }
        case Kind::setPadTune:
            pads[a.padValue.pad & 15].tune = std::clamp (a.padValue.value, -padRange::maxTune, padRange::maxTune);
            break;
        case Kind::setPadGain:      pads[a.padValue.pad & 15].gain = std::clamp (a.padValue.value, 0.0f, padRange::maxGain); break;
        case Kind::setPadMuteGroup: pads[a.padByte.pad & 15].muteGroup = a.padByte.value; break;
        case Kind::setPadPolyphony:
            pads[a.padByte.pad & 15].polyphony = std::clamp<std::uint8_t> (a.padByte.value, 1, padRange::maxPolyphony);
            break;
        case Kind::setPadMuted:
        {
            const auto p = a.padByte.pad & 15;
            pads[p].muted = a.padByte.value != 0;
            // The atomic copy lets other threads read the state without touching pads. Relaxed
            // order is enough for a lone flag, but a reader must not conclude from it that other
            // pad fields are already up to date.
            publishedPadMuted[p].store (pads[p].muted, std::memory_order_relaxed);
            if (pads[p].muted)
                releasePadVoices (p);
            break;
        }
        case Kind::setPadSoloed:
        {
            const auto p = a.padByte.pad & 15;
            pads[p].soloed = a.padByte.value != 0;
            publishedPadSoloed[p].store (pads[p].soloed, std::memory_order_relaxed);
            break;
        }
        case Kind::setPadRegion:
        {
            auto& p = pads[a.padRegion.pad & 15];
            p.startMs = std::max (0.0f, a.padRegion.startMs);
            p.endMs = a.padRegion.endMs;
            p.attackMs = std::max (0.0f, a.padRegion.attackMs);
            p.releaseMs = std::max (0.0f, a.padRegion.releaseMs);
            break;
        }
        case Kind::setPadPlayback:
        {
            auto& p = pads[a.padPlayback.pad & 15];
            p.reverse = a.padPlayback.reverse != 0;
            p.loopMode = a.padPlayback.loopMode;
            break;
        }
        case Kind::trigger:
            // The fourth argument marks a trigger with no delay: offset 0 gives true, while an
            // offset of 24000 samples gives false.
            triggerPad (a.trigger.pad & 15, a.trigger.velocity, a.trigger.offset, a.trigger.offset <= 0, a.trigger.pitch);
            break;
        case Kind::releasePad:
            releasePadVoices (a.padByte.pad & 15);
            break;

        case Kind::masterFilter:       applyMasterFilter (a.masterFilter); break;
        case Kind::masterFilterSwitch: masterChain.filterOn = a.onOff.on != 0; break;
        case Kind::masterDrive:        applyMasterDrive (a.masterDrive); break;
        case Kind::masterOrder:        masterChain.filterFirst = a.onOff.on != 0; break;

        case Kind::padFilter:       applyPadFilter (a.padFilter); break;
        case Kind::padFilterSwitch: pads[a.padByte.pad & 15].filterOn = a.padByte.value != 0; break;
        case Kind::padDrive:        applyPadDrive (a.padDrive); break;
        case Kind::padOrder:        pads[a.padByte.pad & 15].filterFirst = a.padByte.value != 0; break;
        case Kind::sendLevel:
            // The mask keeps the index within two sends, and the level is clamped again just
            // before it is stored.
            pads[a.sendLevel.pad & 15].sendLevel[a.sendLevel.send & 1] = std::clamp (a.sendLevel.level, 0.0f, 1.0f);
            break;
        case Kind::sendPreFader:
            pads[a.sendPreFader.pad & 15].sendPreFader[a.sendPreFader.send & 1] = a.sendPreFader.preFader != 0;
            break;

        case Kind::masterBus: applyMasterBus (a.masterBus); break;
        case Kind::masterBand:
            if (masterBus != nullptr)
            {
                // Band numbers above 2 are folded onto the last band, so the setters receive 0..2.
                const int band = std::min<int> (a.masterBand.band, 2);
                masterBus->setBandThreshold (band, a.masterBand.thresholdDb);
                masterBus->setBandRatio (band, a.masterBand.ratio);
                masterBus->setBandGain (band, a.masterBand.makeupDb);
                masterBus->setBandSolo (band, a.masterBand.solo != 0);
            }
            break;
        case Kind::glue:
            if (masterBus != nullptr)
            {
                const auto& g = a.glue;
                masterBus->setGlueEnabled (g.on != 0);
                masterBus->setGlueThreshold (g.thresholdDb);
                masterBus->setGlueRatio (g.ratio);
                masterBus->setGlueAttack (g.attackMs);
                masterBus->setGlueRelease (g.releaseSec);
                masterBus->setGlueMakeup (g.makeupDb);
                masterBus->setGlueMix (g.mix);
            }
            break;
        case Kind::reverb: applyReverb (a.reverb); break;
        case Kind::delay:  applyDelay (a.delay); break;
        case Kind::stutterShape:
        {
            const auto& t = a.stutterShape;
            // Fields are copied by name into a fresh settings object, so a field added to the
            // stutter settings must also be added here and to the command, or it stays at its
            // default.
            zem::dsp::stutter::Settings shape;
            shape.gate = t.gate;
            shape.decay = t.decay;
            shape.pitch = t.pitch;
            shape.ramp = t.ramp;
            shape.filter = t.filter;
            shape.mix = t.mix;
            shape.reverse = t.reverse;
            stutter.setSettings (shape);
            break;
        }
        case Kind::stutterStart:
            stutter.start (a.stutterStart.slice, a.stutterStart.offset, a.stutterStart.autoStop, a.stutterStart.beat);
            break;
        case Kind::stutterStop: stutter.stop (a.stutterStop.offset); break;

        case Kind::finishLoops:
            // The flag is set on every voice without testing whether it is sounding. The pads'
            // loopMode is left as it was.
            for (auto& v : voices)
                v.finishLoops = true;
            break;
        case Kind::panic:
        {
            // Releases every voice but leaves pad settings, mutes and solos alone.
            for (auto& v : voices)
                v.release();
            // Ten milliseconds in samples: 480 at 48000 Hz. The lower limit of 1 keeps panicLength
            // above zero at any rate. Both counters are set together, so a second panic starts
            // again at full length.
            const auto length = std::max (1, static_cast<int> (getSampleRate() * 0.01f));
            panicRemaining = length;
            panicLength = length;
            break;
        }
        default:
            break;  // unassigned kinds (5, 12, above 32) are ignored
    }
}

} // namespace zem::tovens
