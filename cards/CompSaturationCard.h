#pragma once

#include "cards/CompCardDrawing.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace zem::ui
{

/** The master bus's saturation stage: on switch, model ("Console", "Tape",
    "Tube"), drive, tone and mix. The picture animates the chosen model,
    glowing with the stage's heat, and shows the transfer curve with the
    current level on it, the harmonics it makes of a sine (tall) or the newest
    waveform before and after the curve (low). A 60 ms timer smooths the meter
    (40 ms) and runs the animation while the card shows. Message thread. */
class CompSaturationCard : public juce::Component, private juce::Timer
{
public:
    /** Called after any user change of the switch, the model or a knob. */
    std::function<void()> onChange;

    std::array<float, waveformPoints> waveform {};
    int waveformCount = 0;

    SwitchToggle enableSwitch;
    SegmentedControl modeSelector { { "Console", "Tape", "Tube" }, 0 };
    RingKnob driveKnob { "Drive" }; // dB, 0..18
    RingKnob toneKnob { "Tone" };   // Hz, 2000..20000, logarithmic
    RingKnob mixKnob { "Mix" };     // percent

    float meterLevel = -60.0f;    // dB
    float smoothedMeter = -60.0f; // dB
    double animationTime = 0.0;   // s of animation while showing
    double leftReelPhase = 0.0, rightReelPhase = 0.0; // radians
    double lastTickMs = 0.0;
    juce::Rectangle<int> pictureArea;
    int orderNumber = 3;

    CompSaturationCard();
    ~CompSaturationCard() override;

    /** The model: 0 Console, 1 Tape, 2 Tube (no selection gives 0). */
    [[nodiscard]] int getMode() const noexcept;
    /** Stores the newest level (dB) at the stage's input; a non-finite level counts as -120 dB. */
    void setMeter (float db);
    /** Stores the newest output samples decimated to 192 points; none clears the waveform. */
    void pushWaveform (const float* samples, int count);

    /** The stage's curve for a model, drive (dB) and amount (0..1, 0 while off). */
    [[nodiscard]] static float transfer (float x, int model, float driveDb, float amount) noexcept;
    /** The curve of the current controls. */
    [[nodiscard]] float transferAt (float x) const noexcept;
    /** 0..1: drive and level; 0 while off. */
    [[nodiscard]] float heat() const noexcept;
    /** The smoothed level as a linear 0..1 value. */
    [[nodiscard]] float level() const noexcept;
    /** The first eight harmonics of the curve driven by a sine at the level, dB relative to the first. */
    [[nodiscard]] std::array<float, 8> harmonicLevels() const noexcept;

    /** One animation step of the showing card at a clock reading (ms of the high-resolution counter). */
    void advance (double nowMs);
    void startAnimation();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void userChanged();
    [[nodiscard]] float amount() const noexcept;

    void paintConsole (juce::Graphics&, juce::Rectangle<float> region, bool low, float heatNow, float levelNow) const;
    void paintTape (juce::Graphics&, juce::Rectangle<float> region, float heatNow, float levelNow) const;
    void paintTube (juce::Graphics&, juce::Rectangle<float> region, float heatNow) const;
    void paintCurveBox (juce::Graphics&, juce::Rectangle<float> box, float heatNow, float levelNow) const;
    void paintHarmonics (juce::Graphics&, juce::Rectangle<float> box, float space) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompSaturationCard)
};

} // namespace zem::ui
