#pragma once

#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"
#include "ui/ToggleChip.h"
#include "ui/Tooltips.h"
#include "ui/ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zem::ui
{

/** The "Rings" card: per ring a row of Steps, Hits, Rotate and Multiply
    steppers, mute and solo chips, the ring's length in bars and a strip of
    step cells with the playing step; the header shows the whole cycle.

    A plain editor: it keeps its own copy of the four rings' values, reports
    every edit through onChange and is filled back by its owner through
    setRingValues, which never calls back. The cycle badge and the rings'
    lengths have tips of their own. Message thread only. */
class RingStepCard : public juce::Component, public PartTooltipClient
{
public:
    static constexpr int ringCount = 4;
    static constexpr int minSteps = 2;
    static constexpr int maxSteps = 32;

    struct RingValues
    {
        int steps = 16;   // 2..32
        int beats = 4;    // hits, 0..steps
        int rotate = 0;   // 0..steps-1
        int multiply = 1; // 1..max(steps-1, 1)
        bool operator== (const RingValues&) const = default;
    };

    struct ModeOption
    {
        juce::String name;
        std::array<RingValues, ringCount> rings {};
    };

    struct Row
    {
        Row();
        ValueStepper stepsStepper { false }, beatsStepper { false }, rotateStepper { false }, multiplyStepper { false };
        ToggleChip mute { "M", 0 }, solo { "S", 1 };
        juce::Rectangle<int> bounds, strip;
        std::array<juce::Rectangle<int>, 4> labels {}; // Steps, Hits, Rotate, Multiply
    };

    /** Per-step levels of a ring for its strip; unbound, the even pattern of its values is shown. */
    std::function<std::vector<float> (int ring)> levelSource;
    /** Called after every edit made in the card. */
    std::function<void()> onChange;

    RingStepCard();
    ~RingStepCard() override;

    /** Clamps and shows the values without calling onChange; the mode selection stays. */
    void setRingValues (const std::array<RingValues, ringCount>& values);
    [[nodiscard]] const std::array<RingValues, ringCount>& getRingValues() const noexcept { return rings; }

    /** Replaces the named configurations; none selected, hidden when empty. */
    void setModeOptions (std::vector<ModeOption> options);
    [[nodiscard]] const std::vector<ModeOption>& getModeOptions() const noexcept { return modeOptions; }
    /** The built-in "Native", "Prime", "Doubles" and "All 16". */
    [[nodiscard]] static std::vector<ModeOption> builtInModeOptions();
    /** Applies option i (when it exists), selects it and reports the edit. */
    void chooseMode (int index);

    /** Repaints only the step strips, and only when the step changed. */
    void setCurrentStep (int step);
    [[nodiscard]] int getCurrentStep() const noexcept { return currentStep; }

    void setMultiplyVisible (bool shouldBeVisible);
    void setTripletVisible (bool shouldBeVisible);
    void setInlineStrips (bool shouldBeInline);
    void setCentredSteppers (bool shouldBeCentred);
    void setFillHeight (bool shouldFill);

    /** Ring index clamped to 0..3. */
    [[nodiscard]] ToggleChip& muteChip (int ring) noexcept;
    [[nodiscard]] ToggleChip& soloChip (int ring) noexcept;
    [[nodiscard]] Row& row (int ring) noexcept;
    [[nodiscard]] ValueStepper& beatsStepper (int ring) noexcept;

    [[nodiscard]] SegmentedControl& modeControl() noexcept { return modes; }
    [[nodiscard]] SwitchToggle& tripletSwitch() noexcept { return triplet; }
    [[nodiscard]] bool isHeaderInline() const noexcept { return headerInline; }
    [[nodiscard]] int getRowGap() const noexcept { return rowGap; }

    /** The card's height at a width when nothing is stretched. */
    [[nodiscard]] int naturalHeight (int width);

    /** "1 Bar", "3 Bars", "3/4 Bar" for a length in steps, 16 (24 with triplets) per bar. */
    [[nodiscard]] static juce::String barText (int lengthSteps, bool triplets);
    /** Least common multiple of the rings' step counts. */
    [[nodiscard]] int cycleLength() const noexcept;
    /** The step cells of a strip: N = longest ring (at least 2). */
    [[nodiscard]] static juce::Rectangle<float> cellRect (juce::Rectangle<int> strip, int longest, int cell) noexcept;
    /** Cells drawn in a strip: the ring's own and repeats filling the strip. */
    [[nodiscard]] static int cellCount (juce::Rectangle<int> strip, int longest) noexcept;
    /** The levels a row's strip shows: the level source, resized to the ring, or the even pattern. */
    [[nodiscard]] std::vector<float> stripLevels (int ring) const;

    /** The cycle badge and the rings' length badges, with what they tell. */
    std::vector<Part> tooltipParts() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Accent weighting of the built-in level rule; the main view hides it. */
    SwitchToggle accent { "Accent" };

private:
    int layout (int width, bool place);
    void refreshSteppers();
    void edited();
    void bindRow (int ring);
    [[nodiscard]] int longestRing() const noexcept;
    [[nodiscard]] juce::Colour rowColour (int ring) const;
    /** A badge of the text whose right edge and vertical centre are given. */
    [[nodiscard]] static juce::Rectangle<float> pillBounds (const juce::String& text, float right, float centreY);
    void paintPill (juce::Graphics&, const juce::String& text, float right, float centreY) const;
    void paintStrip (juce::Graphics&, int ring, juce::Colour colour) const;

    std::array<RingValues, ringCount> rings {};
    std::vector<ModeOption> modeOptions;
    juce::String title { "Rings" };
    int currentStep = 0;
    SegmentedControl modes;
    SwitchToggle triplet { "Triplet" };
    bool headerInline = true;
    bool multiplyVisible = false;
    bool inlineStrips = false;
    bool centredSteppers = false;
    bool fillHeight = false;
    int rowGap = 0;
    std::array<std::unique_ptr<Row>, ringCount> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingStepCard)
};

} // namespace zem::ui
