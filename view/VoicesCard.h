#pragma once

#include "view/MainPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace zem::tovens
{

/** The "MIDI Channel Output" card: a settings section whose layout hands it one
    heading per voice (centre lane, rings 1..4) to paint, each with the voice's
    colour square, name and a badge naming the pads the voice plays. The
    controls themselves are the view's, added to this card. Message thread. */
class VoicesCard final : public SettingsSection
{
public:
    struct Row
    {
        juce::Rectangle<int> bounds;
        juce::Colour colour;
        juce::String name;
        juce::String badge;
    };

    VoicesCard();
    void paint (juce::Graphics&) override;

    /** "C2" for 36: note name with sharps, middle C in octave 4. */
    [[nodiscard]] static juce::String noteName (int note);
    /** The routed pads as the badge shows them: the first pad's note name, then
        " +n" for n further pads; "No Pads" when the mask is empty. */
    [[nodiscard]] static juce::String badgeText (std::uint16_t padMask, int padBaseNote);

    std::vector<Row> rows;
};

} // namespace zem::tovens
