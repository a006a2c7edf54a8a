#pragma once

#include "cards/CompCardDrawing.h"
#include "ui/RingKnob.h"
#include "ui/SwitchToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace zem::ui
{

/** The master bus's last stage: Auto Gain, output gain, width and ceiling,
    with input and output level bars, about 29 s of level history, the gain
    the stage adds, the limit lamp and (when low) the newest output waveform.
    The owner feeds levels and samples about 30 times a second; a 60 ms timer
    smooths them (0.3 s) into the history. Message thread. */
class CompOutputCard : public juce::Component, private juce::Timer
{
public:
    static constexpr int historyLength = 480;

    /** Called after any user change of the switch or a knob. */
    std::function<void()> onChange;

    std::array<float, waveformPoints> waveform {};
    int waveformCount = 0;

    SwitchToggle autoGainSwitch { "Auto Gain" };
    RingKnob outputKnob { "Output" };
    RingKnob widthKnob { "Width" };
    RingKnob ceilingKnob { "Ceiling" };

    std::array<float, historyLength> inputHistory {};
    std::array<float, historyLength> outputHistory {};
    int historyWriteIndex = 0;

    float inputLevel = -60.0f, outputLevel = -60.0f, peakLevel = -60.0f; // dB
    float smoothedInput = -60.0f, smoothedOutput = -60.0f;                // dB
    double lastTickMs = 0.0;
    juce::Rectangle<int> meterArea;
    int orderNumber = 4;

    CompOutputCard();
    ~CompOutputCard() override;

    /** Stores the newest readings (dB); the timer draws them. A non-finite
        reading counts as -120 dB, so that the smoothing never turns into NaN. */
    void setLevels (float inputDb, float outputDb, float peakDb);
    /** Stores the newest output samples decimated to 192 points; none clears the waveform. */
    void pushWaveform (const float* samples, int count);

    /** Whether the ceiling is limiting: the peak above ceiling - 0.6 dB. */
    [[nodiscard]] bool isLimiting() const noexcept;
    /** The level scale of every bar and graph: clamp((dB + 48) / 48, 0, 1). */
    [[nodiscard]] static float levelFraction (float db) noexcept;

    /** One smoothing step of the showing card at a clock reading (ms of the
        high-resolution counter): the step since the last is limited to 0..0.1 s;
        writes one history slot and repaints the meter area. */
    void advance (double nowMs);
    void startAnimation();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void knobChanged();
    void paintFull (juce::Graphics&, float x0, float y0, float w, float h);
    void paintLow (juce::Graphics&, float x0, float y0, float w, float h);
    void paintHistory (juce::Graphics&, juce::Rectangle<float> box, float curveHeight);
    [[nodiscard]] juce::String gainText() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompOutputCard)
};

} // namespace zem::ui
