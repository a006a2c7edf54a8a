#pragma once

#include "engine/BusSettings.h"
#include "engine/CommandRing.h"
#include "engine/EngineCommand.h"
#include "engine/EnginePad.h"
#include "engine/SampleVoice.h"

#include "dsp/DriveStage.h"
#include "dsp/ParamSmoother.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/Stutter.h"
#include "dsp/StutterProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace zem::dsp
{
class AnalogDelay;
class DigitalDelay;
class MasterBusProcessor;
class PlateReverb;
}

namespace zem::tovens
{

/** The audio-thread half of DrumEngine: the pads as the audio side sees
    them, the 32 voices, the command ring from the message thread, the block
    render and the readouts the user interface polls.

    Design: the message thread never writes audio-side state. Every change is
    an EngineCommand pushed into `ring` and applied, in push order, at the top
    of the next block. The audio side publishes what the message thread may
    read (voice and pad sample pointers, playheads, counts) as relaxed
    atomics, then the applied-command count with release order, so a reader
    that acquires the count sees pointers at least as new as that block.

    The render is one channel: everything works on channel 0 and the last step
    copies it to every output channel.

    Effect routing, in block order: each voice through its pad's filter and
    drive; while a send effect is live the voices are rendered in chunks of
    at most 512 samples into the main mix and two send buses, the stutter
    runs over all three, send A feeds the digital and analog delays and send
    B the plate reverb, and their wet outputs return into the main mix (else
    the voices add straight into the output and the stutter, when busy, runs
    over the main mix alone); then the master filter and drive, the panic
    fade and the master-bus processor. The delays, the reverb, the stutter's
    capture memory and the master-bus processor share one heap block made at
    construction; without it the engine runs dry (hasEffects() says so). */
class alignas (64) EngineCore
{
public:
    static constexpr int padCount = 16;
    static constexpr int voiceCount = 32;
    static constexpr int sendCount = 2;
    static constexpr int chunkSamples = 512;     // the effect paths' work buffers
    static constexpr float defaultRate = 48000.0f;

    /** Pads, voices and master chain at their defaults; allocates the
        effects block (without it the engine runs dry), prepares for 48 kHz. */
    EngineCore();
    ~EngineCore();
    EngineCore (const EngineCore&) = delete;
    EngineCore& operator= (const EngineCore&) = delete;

    // message thread: posters -------------------------------------------------
    // Each pushes one command (the bus posters a few) and answers whether it
    // got into the ring; a pad index outside 0..15 or a send outside 0..1
    // posts nothing and answers false. Non-finite values become the field's
    // default before they travel.

    /** Sample data (null for none), its length in frames and rate in Hz. */
    bool postPadSample (int pad, const float* data, int length, float rate) noexcept;
    bool postPadTune (int pad, float semitones) noexcept;
    bool postPadGain (int pad, float gain) noexcept;
    bool postPadMuteGroup (int pad, std::uint8_t group) noexcept;
    /** Voices clamped to 1..8. */
    bool postPadPolyphony (int pad, int voiceLimit) noexcept;
    bool postPadMuted (int pad, bool muted) noexcept;
    bool postPadSoloed (int pad, bool soloed) noexcept;
    /** Milliseconds; start, attack and release raised to at least 0. */
    bool postPadRegion (int pad, float startMs, float endMs, float attackMs, float releaseMs) noexcept;
    bool postPadPlayback (int pad, bool reverse, std::uint8_t loopMode) noexcept;
    /** Immediate trigger at the start of the next block; velocity 0..1. */
    bool postTrigger (int pad, float velocity) noexcept;
    /** Trigger delay seconds (0..10) into the next block, pitch -48..48 semitones. */
    bool postTrigger (int pad, float velocity, float delaySeconds, float pitch) noexcept;
    bool postReleasePad (int pad) noexcept;

    bool postMasterFilterType (std::uint8_t type) noexcept;
    bool postMasterFilterStyle (std::uint8_t style) noexcept;
    bool postMasterFilterCutoff (float hz) noexcept;
    bool postMasterFilterResonance (float resonance) noexcept;
    bool postMasterFilterMix (float mix) noexcept;
    bool postMasterFilterOn (bool on) noexcept;
    bool postMasterDriveStyle (std::uint8_t style) noexcept;
    bool postMasterDriveAmount (float amount) noexcept;
    bool postMasterDriveMix (float mix) noexcept;
    bool postMasterDriveLevel (float level) noexcept;
    bool postMasterDriveOn (bool on) noexcept;
    bool postMasterFilterFirst (bool filterFirst) noexcept;

    bool postPadFilterType (int pad, std::uint8_t type) noexcept;
    bool postPadFilterStyle (int pad, std::uint8_t style) noexcept;
    bool postPadFilterCutoff (int pad, float hz) noexcept;
    bool postPadFilterResonance (int pad, float resonance) noexcept;
    bool postPadFilterMix (int pad, float mix) noexcept;
    bool postPadFilterOn (int pad, bool on) noexcept;
    bool postPadDriveStyle (int pad, std::uint8_t style) noexcept;
    bool postPadDriveAmount (int pad, float amount) noexcept;
    bool postPadDriveMix (int pad, float mix) noexcept;
    bool postPadDriveLevel (int pad, float level) noexcept;
    bool postPadDriveOn (int pad, bool on) noexcept;
    bool postPadFilterFirst (int pad, bool filterFirst) noexcept;
    /** Send level 0..1. */
    bool postSendLevel (int pad, int send, float level) noexcept;
    bool postSendPreFader (int pad, int send, bool preFader) noexcept;

    bool postReverb (const ReverbSettings& settings) noexcept;
    bool postDelay (const DelaySettings& settings) noexcept;
    /** Five commands: the bus, bands 0..2, the glue compressor; true when all got in. */
    bool postMasterBus (const MasterBusSettings& settings) noexcept;
    /** The stutter's repeat shape, sanitised before it travels. */
    bool postStutterSettings (const zem::dsp::stutter::Settings& settings) noexcept;
    /** Slice, delay (0..10), auto-stop (none when not above 0) and beat, in seconds. */
    bool postStutterStart (float sliceSeconds, float delaySeconds, float autoStopSeconds, float beatSeconds) noexcept;
    bool postStutterStop (float delaySeconds) noexcept;
    /** Looping voices play to the end of their current pass and stop. */
    bool postFinishLoops() noexcept;
    /** Every voice released, the output faded to 0 over 10 ms, the effects reset. */
    bool postPanic() noexcept;

    /** Seconds at a rate to samples: non-finite counts as 0, clamped 0..600 s, rounded. */
    [[nodiscard]] static std::int32_t secondsToSamples (float seconds, float rate) noexcept;

    /** Commands pushed so far (wraps); producer side. */
    [[nodiscard]] std::uint32_t getPostedCount() const noexcept { return postedCount; }
    /** Pushes that would succeed now; producer side. */
    [[nodiscard]] std::uint32_t freeCommandSlots() const noexcept { return ring.freeSlots(); }
    /** Whether a replaced buffer may be freed: its replacing command (posted
        as number postedCountAtRetire) is applied and no published pad or
        voice pointer refers to it. Message thread. */
    [[nodiscard]] bool canFreeSample (std::uint32_t postedCountAtRetire, const float* data) const noexcept;

    // any thread: readouts, up to one block old --------------------------------
    [[nodiscard]] int publishedActiveVoiceCount() const noexcept;
    [[nodiscard]] int publishedPadVoiceCount (int pad) const noexcept;
    /** Read position in frames of the pad's newest sounding voice, -1 none. */
    [[nodiscard]] float padPlayhead (int pad) const noexcept;
    [[nodiscard]] bool isPadMutedPublished (int pad) const noexcept;
    [[nodiscard]] bool isPadSoloedPublished (int pad) const noexcept;
    [[nodiscard]] std::uint32_t getPublishedAppliedCount() const noexcept
    {
        return publishedAppliedCount.load (std::memory_order_acquire);
    }
    /** Output gain 0..1 multiplied into every later block. */
    void setMasterGain (float gain) noexcept;
    [[nodiscard]] float getMasterGain() const noexcept { return masterGain.load (std::memory_order_relaxed); }
    /** The rate last prepared; the posters convert seconds with it. */
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    /** False when the effects block could not be allocated: no reverb,
        delays, stutter or master-bus processor; set once at construction. */
    [[nodiscard]] bool hasEffects() const noexcept { return effects != nullptr; }
    /** The master-bus processor for its meters and histories (thread-safe
        readers only), or null without the effects block. */
    [[nodiscard]] const zem::dsp::MasterBusProcessor* masterBusProcessor() const noexcept { return masterBus; }

    // audio thread ---------------------------------------------------------------
    /** Applies pending commands, renders the block into every channel (at
        least one), publishes the readouts. */
    void process (float* const* channels, int channelCount, int sampleCount) noexcept;
    /** Applies every pending command; hosts call it before the block's events. */
    void beginBlock() noexcept { drainCommands(); }
    /** Off: the master-bus processor keeps no meters or histories, for an
        engine whose meters nobody reads (an export's); the sound is the same. */
    void setMasterBusMetering (bool on) noexcept;
    /** On (the default): a block in which nothing can sound (no voice, no
        stutter or panic fade, the master filter and drive off and faded,
        every live send effect and the master-bus processor silent) is
        written as zeros, and the effects only count its samples as their
        silent forms do. Off: every block runs the whole render, the form the
        resting one is checked against; the output is the same. */
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }
    /** The last block was rendered at rest (audio thread, or a test once it stopped). */
    [[nodiscard]] bool restedLastBlock() const noexcept { return rested; }
    /** Samples by which the render delays what the voices play: the
        master-bus processor's delay while it runs, else 0. */
    [[nodiscard]] int latencySamples() const noexcept;
    /** Sequencer trigger at a sample offset into the current block (below 0
        counts as 0); a second trigger of a pad at the same offset is ignored. */
    void triggerAt (int pad, float velocity, int offset, float pitch = 0.0f) noexcept;
    /** Stutter start and stop for events due in this block, without the ring. */
    void startStutter (float sliceSeconds, int offset, float autoStopSeconds, float beatSeconds) noexcept;
    void stopStutter (int offset) noexcept;

    // device thread, while no block is rendered -----------------------------------
    /** Applies pending commands, resets effects (their smoothed values at
        their settings) and stops every voice at once. */
    void reset() noexcept;
    /** Prepares voices and effects for the rate (not above 0 counts as 48000). */
    void setSampleRate (float rate) noexcept;

    // audio thread: voice selection and triggering --------------------------------
    void drainCommands() noexcept;
    void applyCommand (const EngineCommand& command) noexcept;
    /** Starts a voice of the pad: loaded, not muted, solo, choke group,
        polyphony, voice choice. `immediate` marks an offset-0 command trigger. */
    void triggerPad (int pad, float velocity, int offset, bool immediate, float pitch) noexcept;
    void releasePadVoices (int pad) noexcept;
    void chokeGroup (std::uint8_t group, int offset) noexcept;
    [[nodiscard]] bool anyPadSoloed() const noexcept;
    [[nodiscard]] int activeVoiceCount() const noexcept;
    [[nodiscard]] int padVoiceCount (int pad) const noexcept;
    [[nodiscard]] SampleVoice* findIdleVoice() noexcept;
    [[nodiscard]] SampleVoice* oldestPadVoice (int pad) noexcept;
    /** The pad's oldest voice that is neither releasing nor scheduled to. */
    [[nodiscard]] SampleVoice* oldestHeldPadVoice (int pad) noexcept;
    [[nodiscard]] SampleVoice* oldestVoice() noexcept;

    /** Audio-side state, for the audio thread (and tests once it has stopped). */
    [[nodiscard]] const EnginePad& padState (int pad) const noexcept { return pads[static_cast<std::size_t> (pad & 15)]; }
    [[nodiscard]] const SampleVoice& voice (int index) const noexcept { return voices[static_cast<std::size_t> (index & 31)]; }

    /** The master chain as the audio side holds it (effect routing reads it). */
    struct MasterChain
    {
        std::uint8_t filterType = 0;
        std::uint8_t filterStyle = 3;
        float cutoff = 1000.0f;
        float resonance = 5.0f;
        float filterMix = 1.0f;
        bool filterOn = false;
        std::uint8_t driveStyle = 1;
        float driveAmount = 1.0f;
        float driveMix = 1.0f;
        float driveLevel = 1.0f;
        bool driveOn = false;
        bool filterFirst = false;
    };
    [[nodiscard]] const MasterChain& masterChainState() const noexcept { return masterChain; }
    [[nodiscard]] bool isMasterBusOn() const noexcept { return masterBusOn; }
    /** Wet level of the master filter and drive, 0..1. */
    [[nodiscard]] float masterWetLevel() const noexcept { return masterWet; }
    /** The master smoothers, in the order of MasterSmoother. */
    enum MasterSmoother { cutoffLog2Smoother, resonanceSmoother, filterMixSmoother,
                          driveAmountSmoother, driveMixSmoother, driveLevelSmoother, masterSmootherCount };
    [[nodiscard]] const zem::dsp::ParamSmoother& masterSmoother (MasterSmoother which) const noexcept
    {
        return masterSmoothers[static_cast<std::size_t> (which)];
    }
    [[nodiscard]] const zem::dsp::StateVariableFilter& masterFilterState() const noexcept { return masterFilter; }
    [[nodiscard]] const zem::dsp::DriveStage& masterDriveState() const noexcept { return masterDrive; }
    [[nodiscard]] const zem::dsp::StutterProcessor& stutterState() const noexcept { return stutter; }
    /** The send effects, or null without the effects block. */
    [[nodiscard]] const zem::dsp::PlateReverb* reverbState() const noexcept { return reverb; }
    [[nodiscard]] const zem::dsp::DigitalDelay* digitalDelayState() const noexcept { return digitalDelay; }
    [[nodiscard]] const zem::dsp::AnalogDelay* analogDelayState() const noexcept { return analogDelay; }

    // audio thread: effect routing -------------------------------------------------
    /** A delay or the reverb exists and is on or still fading out. */
    [[nodiscard]] bool sendEffectsLive() const noexcept;
    /** No pad sends (nor is a send still ramping down) and the stutter, which
        repeats into every bus, rests: both send buses stay silent this block. */
    [[nodiscard]] bool sendBusesSilent() const noexcept;
    /** Every live send effect has decayed to silence (an analog delay never does). */
    [[nodiscard]] bool sendEffectsSilent() const noexcept;
    /** Nothing can sound in this block; see setRestingAllowed. */
    [[nodiscard]] bool isAtRest() const noexcept;
    /** Copies the pad's filter and drive settings into its sounding voices. */
    void updatePadVoiceEffects (int pad) noexcept;
    [[nodiscard]] bool masterSmoothersMoving() const noexcept;

private:
    struct EffectsBlock;
    struct EffectsBlockDeleter { void operator() (EffectsBlock* block) const noexcept; };

    bool push (const EngineCommand& c) noexcept { return ring.push (c, &postedCount); }
    [[nodiscard]] static bool validPad (int pad) noexcept { return pad >= 0 && pad < padCount; }
    void render (float* const* channels, int channelCount, int sampleCount) noexcept;
    /** A block of count samples at rest: the effects count it as silence. */
    void passRestingBlock (int count) noexcept;
    void publishReadouts() noexcept;
    void applyPanicFade (float* out, int count) noexcept;
    /** The last stage: non-finite samples to 0, the rest clamped to -1..1, times the gain. */
    static void limitAndScale (float* out, int count, float gain) noexcept;
    void resetEffects() noexcept;
    void applyPadFilter (const command::PadFilter& a) noexcept;
    void applyPadDrive (const command::PadDrive& a) noexcept;
    void applyMasterFilter (const command::MasterFilter& a) noexcept;
    void applyMasterDrive (const command::MasterDrive& a) noexcept;
    void applyMasterBus (const command::MasterBus& a) noexcept;
    void applyReverb (const command::Reverb& a) noexcept;
    void applyDelay (const command::Delay& a) noexcept;

    [[nodiscard]] bool padEffectsActive() const noexcept;
    void preparePadEffects (SampleVoice& voice, const EnginePad& pad) noexcept;
    void applyPadEffects (SampleVoice& voice, float* buffer, int count) noexcept;
    /** The switched-on stages over count samples in place, in the pad's or master's order. */
    static void runFilterAndDrive (zem::dsp::StateVariableFilter& filter, zem::dsp::DriveStage& drive, bool filterOn,
                                   bool driveOn, bool filterFirst, float* samples, int count) noexcept;
    /** dry := dry + (blend of processed - dry) x wet, the wet level stepping
        toward target; returns the wet level reached. */
    static float mixWet (float* dry, const float* processed, int count, bool filterOn, float filterMix, float wet,
                         float target) noexcept;
    /** The send levels of one chunk: where each ramp starts and its step per sample. */
    struct ChunkSends
    {
        std::array<std::array<float, padCount>, sendCount> start {}, increment {};
    };
    /** applyPadEffects of two voices whose filters both run, the filters side by side. */
    void applyPadEffectsToPair (SampleVoice& a, float* aBuffer, SampleVoice& b, float* bBuffer, int count) noexcept;
    /** The voice feeds a pre-fader send of a pad whose gain the compensation cannot undo. */
    [[nodiscard]] bool tapsAtVelocity (const SampleVoice& v, const ChunkSends& sends) const noexcept;
    /** Every active voice's next count samples into its row of voiceChunks
        (chunkRendered tells which), then through their pad effects. */
    void renderVoiceChunks (int count, bool padEffects, const ChunkSends* sends) noexcept;
    void renderPadEffectVoices (float* out, int count) noexcept;
    void renderSendPath (float* out, int count, bool padEffects) noexcept;
    /** count samples of silence into the live, silent send effects. */
    void passSilenceToSendEffects (int count) noexcept;
    template <typename Delay> void runDelaySend (Delay* delay, int count) noexcept;
    template <typename Effect> void processSendReturn (Effect& effect, float* buffer, int count) noexcept;
    void applyMasterChain (float* out, int count) noexcept;
    void allocateEffects() noexcept;
    void prepareEffects (float rate) noexcept;
    void prepareMasterSmoothers() noexcept;
    void snapMasterSmoothers() noexcept;
    void applyMasterSmoothers() noexcept;
    void handMasterSettingsToStages() noexcept;

    std::array<EnginePad, padCount> pads {};
    std::array<SampleVoice, voiceCount> voices {};
    std::uint32_t voiceStartCounter = 0;
    std::uint32_t postedCount = 0;      // producer only
    std::uint32_t appliedCount = 0;     // consumer only
    std::atomic<std::uint32_t> publishedAppliedCount { 0 };
    std::array<std::atomic<const float*>, voiceCount> publishedVoiceSample {};
    std::array<std::atomic<const float*>, padCount> publishedPadSample {};
    std::array<std::atomic<std::uint8_t>, voiceCount> publishedVoicePad {};
    std::array<std::atomic<float>, padCount> publishedPadPlayhead {};
    std::array<std::atomic<bool>, padCount> publishedPadMuted {};
    std::array<std::atomic<bool>, padCount> publishedPadSoloed {};
    std::array<std::int32_t, padCount> padTriggerOffset {};
    CommandRing ring;
    std::atomic<float> masterGain { 1.0f };
    std::atomic<float> sampleRate { defaultRate };   // written while no block runs
    std::array<bool, padCount> padCommandTriggered {};

    // Effect routing (audio thread; prepared while no block runs).
    zem::dsp::StateVariableFilter masterFilter;
    zem::dsp::DriveStage masterDrive;
    std::array<std::array<float, chunkSamples>, voiceCount> voiceChunks {}; // each voice's chunk
    std::array<bool, voiceCount> chunkRendered {};      // the voice had a chunk rendered
    std::array<float, chunkSamples> sendBusA {};
    std::array<float, chunkSamples> sendBusB {};
    std::unique_ptr<EffectsBlock, EffectsBlockDeleter> effects;
    zem::dsp::PlateReverb* reverb = nullptr;
    zem::dsp::DigitalDelay* digitalDelay = nullptr;
    zem::dsp::AnalogDelay* analogDelay = nullptr;
    zem::dsp::MasterBusProcessor* masterBus = nullptr;
    bool masterBusOn = false;
    zem::dsp::StutterProcessor stutter;                  // capture memory lives in the effects block
    std::array<float, chunkSamples> delayReturn {};     // both delays' wet output of one chunk
    std::array<float, chunkSamples> delayInput {};      // one delay's input, then its output
    std::array<float, chunkSamples> returnInput {};     // a send effect's input while it fades in
    std::array<float, chunkSamples> padEffectOutput {}; // one chunk through a filter and drive
    std::array<float, chunkSamples> padEffectOutputB {}; // a second voice's, beside it
    std::array<std::array<float, padCount>, sendCount> sendRamp {};  // level reached at the last chunk's end
    std::int32_t panicRemaining = 0;
    std::int32_t panicLength = 1;
    MasterChain masterChain;
    std::array<zem::dsp::ParamSmoother, masterSmootherCount> masterSmoothers {};
    float masterWet = 0.0f;     // 0..1
    bool restingAllowed = true;
    bool rested = false;        // the last block was rendered at rest
};

} // namespace zem::tovens
