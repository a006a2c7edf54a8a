#pragma once

#include "ui/OrderHandle.h"
#include "ui/RingKnob.h"
#include "ui/SwitchToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace zem::ui
{

/** The editing panel of the tape-style delay on the first send bus: an on
    switch, a Freeze switch, five knobs and a picture of a short test burst
    and its echoes as a receding row of waveforms, each quieter, darker and
    more saturated than the one before, swaying while Wobble is above 0.
    Message thread; the card never reaches the engine. */
class AnalogDelayCard : public juce::Component, private juce::Timer
{
public:
    static constexpr int burstLength = 1024;
    static constexpr int maxEchoes = 14;

    std::function<void()> onChange;

    SwitchToggle enableSwitch;
    SwitchToggle freezeSwitch { "Freeze" };
    RingKnob timeKnob { "Time" }, feedbackKnob { "Feedback" }, warmthKnob { "Warmth" }, wobbleKnob { "Wobble" },
        mixKnob { "Mix" };
    OrderHandle orderHandle;

    AnalogDelayCard();
    ~AnalogDelayCard() override;

    /** Brings the echo shapes up to date with Warmth, Feedback and Freeze. */
    void rebuild();
    /** 1, then each echo's level through the saturating feedback loop, while at least 0.04 (1 to 14 values). */
    [[nodiscard]] std::vector<float> echoLevels() const;

    [[nodiscard]] const std::array<float, burstLength>& getSourceBurst() const noexcept { return sourceBurst; }
    [[nodiscard]] const std::vector<std::vector<float>>& getEchoShapes() const noexcept { return echoShapes; }
    /** How many times the shapes were rebuilt. */
    [[nodiscard]] int getRebuildCount() const noexcept { return rebuilds; }
    [[nodiscard]] juce::Rectangle<int> pictureBounds() const noexcept { return picture; }
    [[nodiscard]] bool isAnimating() const noexcept { return isTimerRunning(); }
    [[nodiscard]] double getWobblePhase() const noexcept { return wobblePhase; }

    /** Runs the 60 ms wobble animation while the card shows and Wobble is above 0. */
    void updateAnimationTimer();

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void timerCallback() override;

private:
    void controlChanged();
    [[nodiscard]] juce::Colour echoColour (int index, int last) const;

    std::array<float, burstLength> sourceBurst {};
    std::vector<std::vector<float>> echoShapes;
    double keyWarmth = -1.0, keyFeedback = -1.0, keyFreeze = -1.0;
    bool shapesDirty = true;
    int rebuilds = 0;
    double wobblePhase = 0.0; // radians
    double lastTimerMs = 0.0;
    static constexpr int orderNumber = 2;
    juce::Rectangle<int> picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalogDelayCard)
};

} // namespace zem::ui
