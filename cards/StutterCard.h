#pragma once

#include "cards/StutterGraph.h"
#include "dsp/Stutter.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"
#include "ui/Tooltips.h"
#include "ui/ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zem::ui
{

/** The stutter page: eight slots held to repeat the running audio at a division,
    the repeat shape with its graph, the latch, and the automatic stutter. Holds one
    State and reports every edit of it through onChange; slot presses and releases
    go out through their own callbacks. Never reaches the engine. Message thread. */
class StutterCard : public juce::Component, public PartTooltipClient
{
public:
    /** The stutter set-up the card edits and the main view stores. */
    struct State
    {
        zem::dsp::stutter::Settings settings;
        std::uint8_t startQuantize = 1; // 0 sixteenth, 1 eighth, 2 beat, 3 bar
        zem::dsp::stutter::AutoSettings autoSettings;
        bool latch = false;

        bool operator== (const State&) const = default;
    };

    /** Slot display states. */
    static constexpr int slotIdle = 0, slotSelected = 1, slotRepeating = 2;
    static constexpr int slotCount = 8;

    /** Called with the stored state after every edit through the card's controls. */
    std::function<void (const State&)> onChange;
    std::function<void (int)> onSlotPressed;
    std::function<void (int)> onSlotReleased;

    StutterCard();
    ~StutterCard() override;

    /** Stores a sanitised copy (start grid and latch unchanged) and refreshes every control; silent. */
    void setState (const State& newState);
    [[nodiscard]] const State& getState() const noexcept { return state; }

    /** Lights slot 0..7 (idle, selected, repeating); repaints only a change. */
    void setSlotState (int slot, int slotState);
    [[nodiscard]] int getSlotState (int slot) const noexcept;
    [[nodiscard]] int getPressedSlot() const noexcept { return pressedSlot; }

    /** Shows or hides the Pitch, Filter and Mix knobs. */
    void setExtendedControls (bool shouldShow);
    [[nodiscard]] bool hasExtendedControls() const noexcept { return extendedControls; }

    /** Slot labels "1/4" .. "1/64", by slot index (the graph's division numbering). */
    [[nodiscard]] static const juce::StringArray& slotLabels();

    /** The square of slot i inside the slot grid; empty when the grid has no room. */
    [[nodiscard]] juce::Rectangle<int> slotBounds (int slot) const noexcept;
    /** Side of a slot button (may be 0 or negative when there is no room). */
    [[nodiscard]] int slotSide() const noexcept;

    [[nodiscard]] juce::Rectangle<int> stutterSection() const noexcept { return stutterArea; }
    [[nodiscard]] juce::Rectangle<int> shapeSection() const noexcept { return shapeArea; }
    [[nodiscard]] juce::Rectangle<int> autoSection() const noexcept { return autoArea; }
    [[nodiscard]] juce::Rectangle<int> slotGrid() const noexcept { return slotGridArea; }

    struct Caption
    {
        juce::Rectangle<int> area;
        juce::String text;
    };
    [[nodiscard]] const std::vector<Caption>& captions() const noexcept { return captionList; }

    /** Value texts of the Pitch and Filter knobs. */
    [[nodiscard]] static juce::String pitchText (double semitones);
    [[nodiscard]] static juce::String filterText (double percent);

    /** The eight slots, each with its division and key. */
    std::vector<Part> tooltipParts() override;
    /** The key that holds a slot, as its tip spells it; empty (or unbound) for none. */
    std::function<juce::String (int slot)> slotKeyText;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    State state;
    bool extendedControls = true;
    std::array<int, slotCount> slotStates {};
    int pressedSlot = -1;

public:
    SwitchToggle latchSwitch { "Latch" };
    SegmentedControl startGrid { { "1/16", "1/8", "Beat", "Bar" }, 1 };
    SegmentedControl reverseMode { { "Off", "Every 2nd", "All" }, 0 };
    StutterGraph graph;
    RingKnob gateKnob { "Gate" }, decayKnob { "Decay" }, pitchKnob { "Pitch" };
    RingKnob rampKnob { "Ramp" }, filterKnob { "Filter" }, mixKnob { "Mix" };
    SwitchToggle autoSwitch { "Auto" };
    SegmentedControl autoEvery { { "1 Bar", "2 Bars", "4 Bars" }, 1 };
    SegmentedControl autoLength { { "1/2 Beat", "1 Beat", "2 Beats" }, 1 };
    SegmentedControl autoRate { { "Pad", "Random", "Build" }, 0 };
    ValueStepper chanceStepper { false };

private:
    /** Sanitises, stores, refreshes and reports. */
    void edit (State candidate);
    void refreshControls();
    void paintSlot (juce::Graphics&, int slot) const;

    juce::Rectangle<int> stutterArea, shapeArea, autoArea, slotGridArea;
    std::vector<Caption> captionList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterCard)
};

} // namespace zem::ui
