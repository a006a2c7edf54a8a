#pragma once

#include <array>
#include <cstdint>

namespace zem::tovens
{

/** Settings of the master-bus processor as the message thread keeps them.
    Values are stored as given; the processor's setters clamp what reaches
    the signal (the ranges in the comments). */
struct MasterBusSettings
{
    bool on = false;                                  // the processor stage runs
    bool bassMono = false;
    float bassMonoHz = 120.0f;                        // 40..300
    bool multiband = false;                           // three-band compressor
    float lowSplitHz = 150.0f;                        // 60..7500
    float highSplitHz = 2500.0f;                      // 1.6 x low split..12000
    std::array<float, 3> bandThresholdDb { -18.0f, -18.0f, -18.0f }; // -40..0; low, mid, high
    std::array<float, 3> bandRatio { 3.0f, 3.0f, 3.0f };             // 1..8
    std::array<float, 3> bandGainDb { 0.0f, 0.0f, 0.0f };            // -12..12
    std::array<bool, 3> bandSolo { false, false, false };
    bool glueOn = false;
    float glueThresholdDb = -12.0f;                   // -30..0
    float glueRatio = 4.0f;                           // 1..20
    float glueAttackMs = 10.0f;                       // 0.1..30
    float glueReleaseSec = -1.0f;                     // below 0: automatic; else 0.1..1.2
    float glueMakeupDb = 0.0f;                        // 0..15
    float glueMix = 1.0f;                             // 0..1
    bool saturationOn = false;
    std::uint8_t saturationModel = 0;                 // 0 console, 1 tape, 2 tube; above 2 plays as 2
    float saturationDriveDb = 4.0f;                   // 0..18
    float saturationToneHz = 18000.0f;                // 2000..20000
    float saturationAmount = 1.0f;                    // 0..1
    bool autoGain = false;
    float outputGainDb = 0.0f;                        // -12..12
    float width = 1.0f;                               // 0..2 (the engine's signal is mono)
    float ceilingDb = -0.3f;                          // -6..0 dBFS

    bool operator== (const MasterBusSettings&) const = default;
};

/** The plate reverb on send B. It always runs fully wet, so it has no mix. */
struct ReverbSettings
{
    bool enabled = true;
    float size = 0.5f;                                // 0..1
    float decaySec = 2.0f;                            // 0.3..20
    float preDelayMs = 10.0f;                         // 0..250
    float dampingHz = 8000.0f;                        // 1000..20000
    float lowCutHz = 120.0f;                          // 20..1000

    bool operator== (const ReverbSettings&) const = default;
};

/** The delays on send A. Both always receive their own values; `enabled`
    and `model` pick the one switched on (model 0 digital, else analog). A
    tempo-synced time is worked out by the caller and stored as seconds. */
struct DelaySettings
{
    bool enabled = true;
    std::uint8_t model = 0;
    float digitalTimeSec = 0.375f;                    // 0.02..2
    float digitalFeedback = 0.4f;                     // 0..0.95
    float digitalToneHz = 5000.0f;                    // 1200..16000
    bool pingPong = false;
    float analogTimeSec = 0.35f;                      // 0.04..1
    float analogFeedback = 0.45f;                     // 0..1.1
    float warmth = 0.5f;                              // 0..1
    float wobble = 0.3f;                              // 0..1
    bool freeze = false;

    bool operator== (const DelaySettings&) const = default;
};

/** Everything of the engine that is not a pad, as the message thread keeps
    it: what the cards show and the documents store. Changed only through
    DrumEngine's bus setters, never read on the audio thread. */
struct BusSettings
{
    std::uint8_t masterFilterType = 0;
    std::uint8_t masterFilterStyle = 3;
    float masterCutoff = 1000.0f;                     // Hz
    float masterResonance = 0.5f;
    float masterFilterMix = 1.0f;                     // dry/wet of the master chain while the filter is on
    bool masterFilterOn = false;
    std::uint8_t masterDriveStyle = 1;
    float masterDriveAmount = 2.0f;
    float masterDriveMix = 1.0f;
    float masterDriveLevel = 1.0f;
    bool masterDriveOn = false;
    bool masterFilterFirst = false;                   // true: filter, then drive
    MasterBusSettings masterBus;
    ReverbSettings reverb;
    DelaySettings delay;
    std::array<bool, 2> sendPreFader { false, false }; // send A, send B: take the voices before the pad gain

    bool operator== (const BusSettings&) const = default;
};

} // namespace zem::tovens
