#pragma once

namespace zem::dsp
{

/** The master-bus processor's published readouts, copied out for the view.
    Levels in dB (power dB for RMS-type levels, peak dB for peaks), loudness in
    LUFS; the defaults are what the readouts hold before the first block. */
struct MasterMeterSnapshot
{
    float bandGainReduction[3] { 0.0f, 0.0f, 0.0f }; // dB, 0 or more; low, mid, high
    float glueGainReduction = 0.0f;     // dB, 0 while the glue is off
    float glueLevel = -120.0f;          // dB, the glue detector's mean square
    float autoRelease = 0.4f;           // s, the glue's automatic release
    float saturationInputPeak = -120.0f; // dBFS, over the last 20 ms
    float inputLevel = -120.0f;         // dB, 300 ms mean square of the input
    float outputLevel = -120.0f;        // dB, 300 ms mean square of the output
    float peak = -120.0f;               // dBFS, the louder of the two channel peaks
    float leftPeak = -120.0f;           // dBFS
    float rightPeak = -120.0f;          // dBFS
    float leftRms = -120.0f;            // dB
    float rightRms = -120.0f;           // dB
    float correlation = 1.0f;           // -1..1
    float momentaryLoudness = -70.0f;   // LUFS, 400 ms
    float shortTermLoudness = -70.0f;   // LUFS, 3 s
    float integratedLoudness = -70.0f;  // LUFS, gated, since the last reset

    static constexpr int fieldCount = 18;
};

static_assert (sizeof (MasterMeterSnapshot) == MasterMeterSnapshot::fieldCount * sizeof (float));

} // namespace zem::dsp
