#pragma once

#include "view/DrumPadWidget.h"
#include "view/MainPanels.h"
#include "view/ViewContext.h"
#include "view/ViewPart.h"

#include "ui/RuledButton.h"

namespace zem::tovens
{

class MidiOutputs;

/** The pad area: the routing switches ("Multi-Source", "Multi-Input", "Play
    on Select") over the 4 x 4 pad grid, in the pad column at the right edge
    of the ring and pad area. A pad selected shows in the Sampler; a pad
    pressed plays when "Play on Select" is on; markers route the rings; a
    sound dropped loads; a pad dragged onto another swaps them.

    It lies over the whole ring and pad area (the ring area does too) so that
    both keep the area's own coordinates; it paints only the pad column's
    panel. Message thread only. */
class PadArea final : public PanelBorder
{
public:
    /** `midiOutputs` are the stand-alone's (null in the plug-in, whose host plays the notes). */
    PadArea (const ViewContext& context, MidiOutputs* midiOutputs);

    /** The width of the pad column in an area of this size. */
    [[nodiscard]] static int columnWidth (int areaWidth, int areaHeight) noexcept;

    void resized() override;
    void lookAndFeelChanged() override;
    /** What the area shows of the changed state. */
    void refresh (ViewChanges changes);
    void paintShadows (ViewShadows& shadows) const;

    /** Plays a pad now: the engine, the host's audition and (stand-alone) a MIDI note; the pad flashes. */
    void triggerPad (int pad, float velocity);
    /** Selects a pad as a click on it does. */
    void selectPad (int pad);
    /** A pad's tile after a load, an emptying or a missing file. */
    void showPadSample (int pad, bool loaded, const juce::String& name);
    /** A hit of a ring (series 0..3) or the centre lane (4). */
    void flashPad (int pad, int series);

    zem::ui::RuledButton multiSourceButton { "Multi-Source" };
    zem::ui::RuledButton multiInputButton { "Multi-Input" };
    zem::ui::RuledButton playOnSelectButton { "Play on Select" };
    DrumPadWidget padGrid;

private:
    void showRouting();
    void showRoutingSwitches();
    void showPadNames();
    void showPadStates();

    const ViewContext& ctx;
    MidiOutputs* midiOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadArea)
};

} // namespace zem::tovens
