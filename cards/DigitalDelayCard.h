#pragma once

#include "ui/OrderHandle.h"
#include "ui/RingKnob.h"
#include "ui/SwitchToggle.h"
#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zem::ui
{

/** The editing panel of the digital delay on the first send bus: an on switch,
    a Ping Pong switch, a hidden Sync switch, four knobs and a picture of the
    echo taps on a three-second timeline. Time is a tempo division while synced
    and milliseconds otherwise; a right click on the Time knob switches, and a
    drag in the picture sets Time (x) and Feedback (y). Message thread; the card
    never reaches the engine. */
class DigitalDelayCard : public juce::Component, public PartTooltipClient
{
public:
    /** The picture, where a drag sets Time and Feedback. */
    std::vector<Part> tooltipParts() override
    {
        return { { picture, "Drag in the echoes: across for the delay time, up and down for the feedback" } };
    }

    static constexpr int divisionCount = 8;
    static constexpr std::array<const char*, divisionCount> divisionNames { "1/16", "1/8 T", "1/8", "1/4 T",
                                                                            "1/8 D", "1/4", "1/4 D", "1/2" };
    static constexpr std::array<double, divisionCount> divisionBeats { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0,
                                                                       0.75, 1.0, 1.5, 2.0 };
    static constexpr double minimumTempo = 20.0, maximumTempo = 400.0;
    static constexpr double timelineSeconds = 3.0;
    static constexpr int maxTaps = 63;

    /** One echo as the picture draws it. */
    struct EchoTap
    {
        float time;         // s
        float level;        // linear, 1 for the first echo
        std::uint8_t side;  // 0 left, 1 right
    };

    std::function<void()> onChange;

    SwitchToggle enableSwitch;
    SwitchToggle syncSwitch { "Sync" };
    SwitchToggle pingPongSwitch { "Ping Pong" };
    RingKnob timeKnob { "Time" }, feedbackKnob { "Feedback" }, toneKnob { "Tone" }, mixKnob { "Mix" };
    OrderHandle orderHandle;

    DigitalDelayCard();
    ~DigitalDelayCard() override;

    /** Switches Time between a division and milliseconds, keeping the nearest equivalent time. */
    void setSync (bool synced, bool notify);
    [[nodiscard]] bool isSynced() const noexcept { return syncSwitch.getToggleState(); }
    /** BPM, kept within 20..400; a synced Time keeps its division. */
    void setTempo (double bpm);
    [[nodiscard]] double getTempo() const noexcept { return tempo; }
    [[nodiscard]] double getLastMilliseconds() const noexcept { return lastMilliseconds; }
    /** The delay in seconds: the division at the tempo while synced, else Time / 1000. */
    [[nodiscard]] double getDelaySeconds() const noexcept;
    /** The division label while synced, else "375 ms" / "1.25 s". */
    [[nodiscard]] juce::String formatTime (double value) const;
    /** The echoes inside the timeline, while louder than 0.015, at most 63. */
    [[nodiscard]] std::vector<EchoTap> echoTaps() const;

    /** Applies the picture gesture at a point (card pixels). */
    void applyPictureDrag (juce::Point<float> position);
    [[nodiscard]] bool isDragging() const noexcept { return dragging; }
    [[nodiscard]] juce::Rectangle<int> pictureBounds() const noexcept { return picture; }

    /** Where the gestures and the picture place things. */
    struct Geometry
    {
        float timelineLeft, timelineWidth, laneSpan, laneHeight, baseY;
    };
    [[nodiscard]] Geometry geometry() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void controlChanged();
    [[nodiscard]] bool timeIsSynced() const noexcept { return timeKnob.getMaximum() < 20.0; }

    double tempo = 120.0;
    double lastMilliseconds = 375.0;
    bool dragging = false;
    static constexpr int orderNumber = 1;
    juce::Rectangle<int> picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DigitalDelayCard)
};

} // namespace zem::ui
