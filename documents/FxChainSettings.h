#pragma once

#include "documents/JsonValue.h"
#include "engine/BusSettings.h"

#include <array>
#include <cstdint>

/** The master effect chain as the user edits it on the Main Out page:
    master filter, master drive ("distortion" in the document), their order,
    and the three-band compressor, saturation and output stage of the
    master-bus processor. Kits store it under "fx" (and through the kit every
    project and undo state). A plain value record with fixed defaults; the
    document keeps its keys sorted. Any thread, one record per call. */
namespace zem::tovens
{

struct FxChainSettings
{
    // "filter"
    std::int32_t filterType = 0;            // 0..2
    std::int32_t filterStyle = 3;           // 0..3
    float filterCutoffHz = 1000.0f;         // 20..20000
    float filterResonance = 0.5f;           // 0.5..12
    float filterMix = 1.0f;                 // 0..1
    bool filterEnabled = false;
    // "distortion"
    std::int32_t distortionStyle = 1;       // 0..4
    float distortionDrive = 1.0f;           // 0..5
    float distortionMix = 1.0f;             // 0..1
    float distortionLevel = 1.0f;           // 0..1
    bool distortionEnabled = false;
    bool filterFirst = false;               // true: filter before drive
    // "comp" / "multiband"
    bool multibandEnabled = true;
    float lowSplitHz = 150.0f;              // 60..7500
    float highSplitHz = 2500.0f;            // 1.6 x low split..12000
    std::array<float, 3> bandThresholdDb { -18.0f, -16.0f, -18.0f }; // -40..0; low, mid, high
    std::array<float, 3> bandRatio { 2.5f, 2.0f, 2.0f };             // 1..8
    std::array<float, 3> bandGainDb { 0.0f, 0.0f, 0.0f };            // -12..12
    std::array<bool, 3> bandSolo { false, false, false };
    // "comp" / "saturation"
    bool saturationEnabled = true;
    std::int32_t saturationMode = 1;        // 0 console, 1 tape, 2 tube
    float saturationDriveDb = 4.0f;         // 0..18
    float saturationToneHz = 18000.0f;      // 2000..20000
    float saturationMix = 1.0f;             // 0..1
    // "comp" / "output"
    bool autoGain = true;
    float outputGainDb = 0.0f;              // -12..12
    float ceilingDb = -0.3f;                // -6..0 dBFS

    /** Every default of the block. */
    FxChainSettings() noexcept = default;

    /** Updates the record from a document object: keys of the wrong type are
        ignored, numbers limited to the ranges above. False (record untouched)
        when the value is no object. */
    bool readFxChain (const JsonValue& value);

    /** The block of an engine's master section (starts from the defaults). */
    [[nodiscard]] static FxChainSettings fromBusSettings (const BusSettings& bus) noexcept;

    /** The default chain keeping the engine's master filter (members 1 to 6)
        and order: what an engine whose master-bus processor is still off
        starts with, in the stand-alone and the plug-in alike. */
    [[nodiscard]] static FxChainSettings defaultsKeepingFilter (const BusSettings& bus) noexcept;

    /** Writes the block into the master section of bus settings, limiting the
        codes and filter/drive values to what the engine takes; the
        master-bus fields that the block lacks get their fixed values
        (processor on, bass mono off at 120 Hz, glue off at -12 dB, 4:1,
        10 ms, automatic release, 0 dB, full mix, width 1). Reverb, delays
        and send modes are left as they are. */
    void applyTo (BusSettings& bus) const noexcept;

    bool operator== (const FxChainSettings&) const = default;
};

/** The block as a document object. */
[[nodiscard]] JsonValue writeFxChain (const FxChainSettings& settings);

} // namespace zem::tovens
