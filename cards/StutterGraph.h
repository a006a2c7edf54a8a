#pragma once

#include "dsp/Stutter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zem::ui
{

/** The editable picture of the stutter's repeat shape over two beats: one bar per
    repeat of the current division (start, sounding length, level, pitch colour,
    reverse mark). Drag edits ramp (x) and decay (y), the wheel the gate, arrows ramp
    and decay, a double click restores full gate and no ramp. The repeats come from
    zem::dsp::stutter::repeatShape; the graph times nothing itself. Its tip
    names these gestures. Message thread. */
class StutterGraph : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Called with the stored record after a user gesture changed gate, decay or ramp. */
    std::function<void (const zem::dsp::stutter::Settings&)> onChange;

    /** Most repeats drawn; the buffer lives on the stack of each paint. */
    static constexpr int maxEvents = 96;
    /** Beats the time axis spans. */
    static constexpr double spanBeats = 2.0;

    StutterGraph();
    ~StutterGraph() override;

    /** Stores a sanitised copy and repaints, always; never reports. */
    void setSettings (const zem::dsp::stutter::Settings& newSettings);
    [[nodiscard]] const zem::dsp::stutter::Settings& getSettings() const noexcept { return settings; }

    /** Beats since the running stutter started; negative removes the playhead. */
    void setPlayhead (double beats);
    [[nodiscard]] double getPlayhead() const noexcept { return playhead; }

    /** Step-division index 0..7 (others draw quarter-beat repeats). */
    void setDivision (std::uint8_t index);
    [[nodiscard]] std::uint8_t getDivision() const noexcept { return division; }

    [[nodiscard]] bool isHovered() const noexcept { return hovered; }
    [[nodiscard]] bool isDragging() const noexcept { return dragging; }

    /** The area the repeats are drawn in, below the beat-label band. */
    [[nodiscard]] juce::Rectangle<float> plotArea() const noexcept;

    /** One drawn bar: its rectangle, its event and its fill colour. */
    struct Bar
    {
        juce::Rectangle<float> area;
        zem::dsp::stutter::RepeatEvent event;
        juce::Colour fill;
    };

    /** The bars paint draws (zero-height bars left out), in event order. */
    [[nodiscard]] std::vector<Bar> bars() const;

    /** The pitch labels paint keeps, each with its text. */
    struct Label
    {
        juce::Rectangle<float> area;
        juce::String text;
    };
    [[nodiscard]] std::vector<Label> pitchLabels() const;

    /** "+1.5", "3", "-2": a repeat's pitch as its label reads. */
    [[nodiscard]] static juce::String pitchText (float semitones);
    /** "Gate 100% · Decay 0% · Ramp 0%". */
    [[nodiscard]] static juce::String readoutText (const zem::dsp::stutter::Settings& s);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    /** Sanitises the candidate; stores, repaints and reports only when gate, decay or ramp moved. */
    void commit (const zem::dsp::stutter::Settings& candidate);
    /** Fills events (count returned) and their bars (zero-height ones have an empty area). */
    int computeBars (zem::dsp::stutter::RepeatEvent* events, juce::Rectangle<float>* areas) const noexcept;
    [[nodiscard]] juce::Colour barColour (int index, float pitch) const;
    /** Kept pitch labels into out (capacity maxEvents); returns the count. */
    int placePitchLabels (const zem::dsp::stutter::RepeatEvent* events, const juce::Rectangle<float>* areas,
                          int count, Label* out) const;

    zem::dsp::stutter::Settings settings;
    std::uint8_t division = 3;
    double playhead = -1.0;
    bool hovered = false;
    bool dragging = false;
    juce::Point<float> pressPosition;
    zem::dsp::stutter::Settings pressSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterGraph)
};

} // namespace zem::ui
