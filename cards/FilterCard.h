#pragma once

#include "cards/FxPairRackCardLayout.h"
#include "dsp/StateVariableFilter.h"
#include "ui/OrderHandle.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SelectBox.h"
#include "ui/SwitchToggle.h"
#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** The panel of one state-variable filter: on switch, type, style, cutoff, resonance
    and mix, and the live response on which cutoff and resonance are dragged. The
    controls are the card's state: the owner reads them after onChange and pushes
    stored values into them without notification. The response comes from a private
    zem::dsp::StateVariableFilter's magnitudeAt. Message thread. */
class FilterCard : public juce::Component, public PartTooltipClient
{
public:
    /** The response, on which a drag sets cutoff and resonance. */
    std::vector<Part> tooltipParts() override
    {
        return { { graphRect, "Drag on the curve: across for the cutoff, up and down for the resonance" } };
    }
    /** Called after any control changed through the user or a notifying setter. */
    std::function<void()> onChange;

    FilterCard();
    ~FilterCard() override;

    /** Filter type 0 low-pass, 1 band-pass, 2 high-pass; other values change nothing. */
    void setType (int filterType, juce::NotificationType notification);
    [[nodiscard]] int getType() const noexcept;
    /** Style 0 Ladder, 1 Dual Stage, 2 Precision, 3 Smooth. */
    void setStyle (int style, juce::NotificationType notification);
    [[nodiscard]] int getStyle() const noexcept;
    void setOrderNumber (int number);
    [[nodiscard]] int getOrderNumber() const noexcept { return orderNumber; }

    /** Level in dB (-36..18) the graph draws at a frequency: the response mixed with the dry signal. */
    [[nodiscard]] float responseDb (float hz) const;
    /** Graph x of a frequency and y of a level, from the current graph rectangle. */
    [[nodiscard]] float frequencyX (float hz) const noexcept;
    [[nodiscard]] float levelY (float db) const noexcept;
    /** Where the cutoff handle is drawn. */
    [[nodiscard]] juce::Point<float> handlePosition() const;
    /** The two value chips (cutoff, Q) as paint places them. */
    [[nodiscard]] std::pair<juce::Rectangle<float>, juce::Rectangle<float>> chipAreas() const;

    [[nodiscard]] juce::Rectangle<int> graphArea() const noexcept { return graphRect; }
    [[nodiscard]] juce::Rectangle<int> captionArea() const noexcept { return captionRow; }
    [[nodiscard]] bool isDragging() const noexcept { return dragging; }
    [[nodiscard]] bool isCompactLayout() const noexcept { return compactLayout; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    SwitchToggle onSwitch;
    SwitchToggle keyTracking { "Key Tracking" };
    SegmentedControl typeSelector { { "Low Pass", "High Pass", "Band Pass" }, 0 };
    SelectBox styleBox;
    RingKnob cutoffKnob { "Cutoff" };
    RingKnob resonanceKnob { "Resonance" };
    RingKnob mixKnob { "Mix" };

private:
    /** Sets type, style, cutoff and resonance on the private filter from the controls. */
    void configureCurveFilter() const;
    void applyDragPosition (juce::Point<float> at);
    /** Repaints, then tells the owner. */
    void changed();
    [[nodiscard]] float plotHeight() const noexcept;
    [[nodiscard]] juce::Font chipFont() const;

    mutable zem::dsp::StateVariableFilter curveFilter;
    int orderNumber = 2;

public:
    OrderHandle orderHandle;

private:
    bool dragging = false;
    bool compactLayout = false;
    juce::Rectangle<int> graphRect;
    juce::Rectangle<int> captionRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterCard)
};

} // namespace zem::ui
