#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/** A thin progress bar showing where playback stands inside the rings'
    common cycle, with "bar/bars [mm:ss]" as text. The main view moves it from
    its timer on every tick; it takes no mouse input. Message thread only. */
class CycleBar : public juce::Component
{
public:
    CycleBar();
    ~CycleBar() override;

    /** Position in sixteenth steps (wrapped into 0..length), the cycle length
        in steps (1 when not positive) and the tempo in BPM. Repaints only when
        the position moves by 1e-6 step or more, the length changes or the tempo
        moves by 0.01 BPM or more, so a stopped transport costs nothing; a
        moving position repaints only the strip between the fill's old and new end. */
    void setPosition (double newPosition, std::int64_t newLength, double newTempo);

    /** The text drawn over the bar, e.g. "2/3 [00:06]". */
    [[nodiscard]] juce::String text() const;
    /** Width in pixels of the filled part for a bar of the given width. */
    [[nodiscard]] float progressWidth (float barWidth) const;

    void paint (juce::Graphics& g) override;

    double position = 0.0;     // sixteenth steps, 0 <= position < length
    std::int64_t length = 1;   // sixteenth steps, at least 1
    double tempo = 120.0;      // BPM, for the duration text

private:
    /** What the text shows: the current bar, the bars of the cycle and its length in seconds. */
    [[nodiscard]] std::array<std::int64_t, 3> textParts() const;
    /** The x where the filled part ends (2 while nothing is filled). */
    [[nodiscard]] float fillEdge() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CycleBar)
};
