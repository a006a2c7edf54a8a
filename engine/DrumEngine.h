#pragma once

#include "engine/BusSettings.h"
#include "engine/EngineCore.h"
#include "engine/PadSettings.h"
#include "engine/SamplePreviewPlayer.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zem::tovens
{

/** The sound engine of both deliverables: sixteen sample pads, 32 voices,
    the block render and the sample preview.

    Two halves. `core` is the audio-thread half. The rest is the message
    thread's: the settings the user edits (PadSettings, BusSettings), the
    sample memory the voices read, and the posting of every change as an
    EngineCommand. Each setter stores its value first and then posts it.

    A post can fail while the command ring is full (it drains only while
    audio runs, so a plug-in before its first block or a stand-alone without
    a device can fill it). The record the failed post belonged to, a pad or a
    bus section, is then marked out of sync, and its whole current record is
    posted again as soon as the ring has room: on the next post, or on
    resync(), which the owners call from their timer. So the audio side ends
    up equal to the message side, and nothing the audio side may still read
    is freed meanwhile.

    Needs 64-byte alignment (plain `new` and members provide it). Not copyable;
    copyStateFrom makes one engine sound like another. */
class DrumEngine
{
public:
    static constexpr int padCount = EngineCore::padCount;
    static constexpr int sendCount = EngineCore::sendCount;

    /** A buffer taken out of a pad that the audio side may still be reading. */
    struct RetiredSample
    {
        std::vector<float> samples;
        std::uint32_t postedCount = 0;  // the core's posted count right after the replacing post
    };

    // message thread: life cycle ---------------------------------------------------
    /** Pads and buses at their defaults; posts the reverb and delay settings. */
    DrumEngine();
    /** Frees every buffer; the host has removed the audio callback first. */
    ~DrumEngine();
    DrumEngine (const DrumEngine&) = delete;
    DrumEngine& operator= (const DrumEngine&) = delete;

    // device thread, while no block is rendered ------------------------------------
    /** Prepares the core and the preview; a rate not above 0 counts as 48000. */
    void prepare (float rate);
    /** After audio has stopped: pending commands applied, voices stopped, effects reset. */
    void stop();
    /** stop, then the effects prepared again at the current rate: what a
        prepare after a stop gives, so the next block starts settled at every
        setting posted so far. Allocates nothing: also the audio thread's, at
        the top of a block. */
    void settle() noexcept;

    // audio thread -------------------------------------------------------------------
    /** Renders the block into every channel (at least one), the preview on top. */
    void process (float* const* channels, int channelCount, int sampleCount) noexcept;
    /** Starts the pad offset samples into the current block (sequencer hits). */
    void triggerPadAt (int pad, float velocity, int offset) noexcept;
    /** Applies pending commands; hosts call it before the block's sequencer events. */
    void beginBlock() noexcept { core.beginBlock(); }

    // message thread: pads -------------------------------------------------------------
    // Each stores into the pad's record and posts; false when the value has not
    // reached the ring yet (it follows with the pad's next resync) or the index
    // is out of range (then nothing changes).
    bool setPadGain (int pad, float gain);
    bool setPadTune (int pad, float semitones);
    bool setPadMuteGroup (int pad, std::uint8_t group);
    bool setPadPolyphony (int pad, int voices);
    bool setPadMuted (int pad, bool muted);
    bool setPadSoloed (int pad, bool soloed);
    bool setPadRegion (int pad, float startMs, float endMs, float attackMs, float releaseMs);
    bool setPadPlayback (int pad, bool reverse, std::uint8_t loopMode);
    bool setPadFilterType (int pad, std::uint8_t type);
    bool setPadFilterStyle (int pad, std::uint8_t style);
    bool setPadFilterCutoff (int pad, float hz);
    bool setPadFilterResonance (int pad, float resonance);
    bool setPadFilterMix (int pad, float mix);
    bool setPadFilterOn (int pad, bool on);
    bool setPadDriveStyle (int pad, std::uint8_t style);
    bool setPadDrive (int pad, float amount);
    bool setPadDriveMix (int pad, float mix);
    bool setPadDriveLevel (int pad, float level);
    bool setPadDriveOn (int pad, bool on);
    bool setPadFilterFirst (int pad, bool filterFirst);
    /** Send 0 (A) or 1 (B); the level is stored clamped to 0..1. */
    bool setPadSend (int pad, int send, float level);

    /** Releases every voice of the pad; false when the ring was full (lost). */
    bool releasePad (int pad);
    /** Audition or message-thread trigger, delay 0..10 s (0 or less: next block).
        False when the ring was full (the hit is lost; triggers are not replayed). */
    bool triggerPad (int pad, float velocity, double delaySeconds = 0.0);

    /** Decoded sample memory the sixteen pads of one engine may hold together,
        on top of each loader's cap on a single sample: a host's project naming
        long samples on every pad must not take the machine's memory. */
    static constexpr std::size_t defaultSampleMemoryBytes = std::size_t { 2 } << 30;

    /** Hands the pad a mono buffer (moved in) at the given rate. False, leaving
        the buffer with the caller, for a pad outside 0..15, an empty buffer or
        one longer than `sampleFramesAvailable` allows. Otherwise the engine owns
        it and the pad is loaded; false then means the ring was full and the
        sample follows with the pad's resync. */
    bool setPadSample (int pad, std::vector<float>&& samples, float rate);
    /** The most frames a new sample of the pad may have: the budget less what
        the other pads hold and what replaced buffers hold until they are freed
        (the pad's own buffer is replaced, so it does not count). Loaders ask
        before they decode. */
    [[nodiscard]] std::size_t sampleFramesAvailable (int pad);
    [[nodiscard]] std::size_t sampleMemoryBudget() const noexcept { return sampleBudgetBytes; }
    /** Another budget than defaultSampleMemoryBytes (tests use small ones). */
    void setSampleMemoryBudget (std::size_t bytes) noexcept { sampleBudgetBytes = bytes; }
    /** Empties the pad; false when out of range or when the change waits for resync. */
    bool clearPadSample (int pad);
    /** Frees replaced buffers that the audio side no longer reads. */
    void collectRetiredSamples();

    /** Makes this engine sound like the other (pads, samples copied, buses,
        master gain). Only for an engine whose audio side is not running: it
        applies the commands itself. Without effects, sends are 0 and the
        master filter, drive, bus processor, reverb and delay are off. */
    void copyStateFrom (const DrumEngine& other, bool withEffects);

    /** Stores the gain unclamped; the core multiplies by it clamped to 0..1. */
    void setMasterGain (float gain);
    [[nodiscard]] float getMasterGain() const noexcept { return masterGain; }

    // message thread: buses --------------------------------------------------------------
    bool setMasterFilterType (std::uint8_t type);
    bool setMasterFilterStyle (std::uint8_t style);
    bool setMasterFilterCutoff (float hz);
    bool setMasterFilterResonance (float resonance);
    bool setMasterFilterMix (float mix);
    bool setMasterFilterOn (bool on);
    bool setMasterDriveStyle (std::uint8_t style);
    bool setMasterDrive (float amount);
    bool setMasterDriveMix (float mix);
    bool setMasterDriveLevel (float level);
    bool setMasterDriveOn (bool on);
    bool setMasterFilterFirst (bool filterFirst);
    bool setMasterBus (const MasterBusSettings& settings);
    bool setReverb (const ReverbSettings& settings);
    bool setDelay (const DelaySettings& settings);
    /** Send 0 or 1 takes the voices before the pad gain; posted for all 16 pads. */
    bool setSendPreFader (int send, bool preFader);
    /** The master filter, drive, order and master-bus fields of the record, one
        at a time as the single setters post them; reverb, delay and pre-fader
        flags of the record are not used. */
    bool setMasterSection (const BusSettings& settings);
    /** The stutter's repeat shape (the view's copy lives in the RingModel);
        kept here only so a post lost to a full ring is sent again. */
    bool postStutterSettings (const zem::dsp::stutter::Settings& settings);

    // message thread: keeping both sides equal ------------------------------------------
    /** Posts every out-of-sync record that fits into the ring now; true when
        nothing is left out of sync. Owners call it from their timer. */
    bool resync();
    [[nodiscard]] bool isInSync() const noexcept { return ! anyOutOfSync; }

    // message thread: readouts -------------------------------------------------------------
    /** The pad's record; a shared default record for an index outside 0..15. */
    [[nodiscard]] const PadSettings& padSettings (int pad) const noexcept;
    [[nodiscard]] bool padHasSample (int pad) const noexcept;
    /** The pad's buffer as the message thread holds it (empty when none). */
    [[nodiscard]] const std::vector<float>& padSample (int pad) const noexcept;
    /** The rate passed with the pad's buffer (0 before the first). */
    [[nodiscard]] float padSampleRate (int pad) const noexcept;
    [[nodiscard]] float sampleRate() const noexcept { return rate; }
    [[nodiscard]] const BusSettings& busSettings() const noexcept { return bus; }
    /** Samples by which the output comes later than what is triggered, as the
        bus settings stand: the master-bus processor's delay while it is on.
        Any thread (a host's latency query). */
    [[nodiscard]] int latencySamples() const noexcept;
    /** Voices sounding, 0..32, as of the last block. */
    [[nodiscard]] int activeVoiceCount() const noexcept { return core.publishedActiveVoiceCount(); }
    [[nodiscard]] int padVoiceCount (int pad) const noexcept { return core.publishedPadVoiceCount (pad); }
    /** Read position in frames of the pad's newest voice, -1 when none sounds. */
    [[nodiscard]] float padPlayhead (int pad) const noexcept { return core.padPlayhead (pad); }
    /** The flags as the audio side holds them. */
    [[nodiscard]] bool isPadMuted (int pad) const noexcept { return core.isPadMutedPublished (pad); }
    [[nodiscard]] bool isPadSoloed (int pad) const noexcept { return core.isPadSoloedPublished (pad); }
    [[nodiscard]] std::size_t retiredSampleCount() const noexcept { return retiredSamples.size(); }
    /** False when the effects block could not be allocated at construction:
        the engine then runs without reverb, delays, stutter and master-bus
        processor (worth telling the user). Any thread. */
    [[nodiscard]] bool hasEffects() const noexcept { return core.hasEffects(); }

    // message thread: preview -----------------------------------------------------------------
    void previewSample (std::vector<float>&& samples, float sampleRateHz);
    void stopPreview();
    /** Linear gain, clamped 0..2 by the player. */
    void setPreviewGain (float gain);
    /** 0..1 while a preview plays, else -1. */
    [[nodiscard]] float previewPosition() const noexcept;

    /** The audio-thread half; hosts and the view reach its posters
        (finish loops, panic, stutter) and beginBlock through it. */
    EngineCore core;

private:
    enum class BusSection : std::uint8_t { master, masterBus, reverb, delay, stutter };
    static constexpr int busSectionCount = 5;
    // Commands each record takes when posted whole.
    static constexpr std::uint32_t padRecordCommands = 25;  // sample and 24 settings
    static constexpr std::uint32_t masterSectionCommands = 12;
    static constexpr std::uint32_t masterBusCommands = 5;

    [[nodiscard]] static bool validPad (int pad) noexcept { return pad >= 0 && pad < padCount; }
    PadSettings& padRecord (int pad) noexcept { return pads[static_cast<std::size_t> (pad)]; }

    /** Posts one pad command through `post` unless the pad waits for its
        resync; marks the pad out of sync when the ring is full. */
    template <typename Post> bool postForPad (int pad, Post&& post);
    template <typename Post> bool postForBus (BusSection section, Post&& post);
    void markPad (int pad) noexcept;
    void markBus (BusSection section) noexcept;

    bool replacePadSample (int pad, std::vector<float>&& samples, float rateHz);
    bool postPadSampleNow (int pad);
    bool repostPadSettings (int pad);
    bool postBusSection (BusSection section);
    bool postMasterSectionFields();

    SamplePreviewPlayer preview;
    std::array<PadSettings, padCount> pads {};
    std::array<std::vector<float>, padCount> sampleBuffers {};
    std::vector<RetiredSample> retiredSamples;
    std::array<bool, padCount> padLoaded {};
    std::array<float, padCount> padRates {};        // as the caller passed them
    std::array<float, padCount> padPostedRates {};  // as posted with the buffer (48000 for a cleared pad)
    float masterGain = 1.0f;
    float rate = EngineCore::defaultRate;
    BusSettings bus;
    /** bus.masterBus.on for latencySamples on other threads (relaxed: a whole flag, read on its own). */
    std::atomic<bool> masterBusOn { false };
    zem::dsp::stutter::Settings stutterShape;   // as last posted

    std::array<bool, padCount> padOutOfSync {};
    std::array<bool, busSectionCount> busOutOfSync {};
    bool anyOutOfSync = false;
    bool resyncing = false;
    std::size_t sampleBudgetBytes = defaultSampleMemoryBytes;
};

} // namespace zem::tovens
