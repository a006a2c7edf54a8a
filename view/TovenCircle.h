#pragma once

#include "engine/RingPatternMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace zem::ui
{

/** The circular ring picture: four concentric rings of step cells around a
    centre pulse, a playhead cell per ring and short flashes where hits sound.

    Passive: it draws the State it was last given plus flash levels that its
    owner decays (no timer, no mouse or keys of its own). Styles: 0 filled and
    outlined cells (the main view's), 1 annular wedges, 2 each ring as a closed
    wave of its RingLfo with a hand at beatPosition; other numbers draw as 0.
    Message thread only. */
class TovenCircle : public juce::Component
{
public:
    static constexpr int ringCount = 4;
    static constexpr int maxCells = 32;
    /** Flash time constants, seconds. */
    static constexpr double cellFlashSeconds = 0.11;
    static constexpr double centreFlashSeconds = 0.085;

    struct RingState
    {
        std::vector<float> levels = std::vector<float> (8, 0.0f); // one per step: 0 rest, above 0 hit; at most 32
        bool audible = true;
    };

    struct State
    {
        std::array<RingState, ringCount> rings {};                // 0 innermost
        int currentStep = 0;                                      // any integer; reduced per ring
        bool centreAudible = true;
        int style = 1;                                            // 0 is the main view's style
        std::array<zem::tovens::RingLfo, ringCount> lfos {};       // read only by styles other than 0
        double beatPosition = 0.0;                                // beats; styles other than 0
        juce::String caption;                                     // styles other than 0
    };

    TovenCircle();
    ~TovenCircle() override;

    /** Copies the state; empty level lists become one rest cell, longer than 32 are cut.
        Repaints what the picture changes: in style 0 a moved playhead only
        its old and new cells, anything else the whole circle. */
    void setState (const State& s);
    [[nodiscard]] const State& getState() const noexcept { return state; }

    /** Ring below 0 flashes the centre; ring 0..3 with step 0..31 that cell; others nothing.
        Repaints the cell (or the centre) when its picture changes. */
    void flashStep (int ring, int step);
    /** Lets every flash fall by its time constant; nothing (and no repaint) for dtSeconds <= 0.
        In style 0 it repaints only the cells and the centre whose drawn colours
        or size changed, so a flash faded from sight repaints nothing. */
    void decay (double dtSeconds);
    /** A flash at or below this level no longer shows (its halo's alpha rounds to 0). */
    static constexpr float invisibleFlash = 0.003f;

    [[nodiscard]] float getCellFlash (int ring, int step) const noexcept;
    [[nodiscard]] float getCentreFlash() const noexcept { return centreFlash; }

    /** Drawing unit of an area: min(width, height) x 0.47 / 43. */
    [[nodiscard]] static float unitFor (juce::Rectangle<float> area) noexcept;
    /** Radius of ring r (clamped 0..3) in pixels for a unit. */
    [[nodiscard]] static float ringRadius (int ring, float unit) noexcept;
    /** Centre of cell i of a ring of n cells, clockwise from twelve o'clock. */
    [[nodiscard]] static juce::Point<float> cellCentre (juce::Rectangle<float> area, int ring, int cell, int cells) noexcept;
    /** The cell the playhead sits on: negative steps count back from the end. */
    [[nodiscard]] static int playheadCell (int currentStep, int cells) noexcept;
    /** Radius of ring r at angle fraction t (0..1 clockwise from twelve) in style 2:
        R(r) plus 1.2 units times the wave, the wave running `cycles` times round
        the ring per `length` steps of the ring's own step count. */
    [[nodiscard]] static float waveRadius (int ring, const zem::tovens::RingLfo& lfo, int cells, double t, float unit) noexcept;
    /** Angle fraction of the style-2 hand: beatPosition over the waves' common cycle (4 steps a beat). */
    [[nodiscard]] static double handFraction (const State& s) noexcept;
    /** "series.0".."series.4" (index clamped), saturation 0 when not audible. */
    [[nodiscard]] static juce::Colour ringColour (int index, bool audible) noexcept;

    /** The pixels style 0 may touch for cell `cell` of a ring of `cells`: its
        circle, halo and playhead outline with their antialiased edges. */
    [[nodiscard]] juce::Rectangle<int> cellArea (int ring, int cell, int cells) const noexcept;
    /** The pixels of the centre pulse and its glow. */
    [[nodiscard]] juce::Rectangle<int> centreArea() const noexcept;

    void paint (juce::Graphics&) override;

protected:
    State state;
    std::array<std::array<float, maxCells>, ringCount> cellFlash {};
    std::array<std::array<juce::String, maxCells>, ringCount> cellLabels;
    std::array<std::array<bool, maxCells>, ringCount> cellOutside {};
    float centreFlash = 0.0f;
    bool flashesHeld = false; // some flash is above 0
    juce::RectangleList<int> pendingPieces; // cells and centre asked to repaint since the last paint

private:
    /** What style 0 draws of the centre pulse: the glow's inner colour, the
        pulse's colour and its diameter in pixels. */
    struct CentreLook
    {
        juce::uint32 glow = 0, core = 0;
        float diameter = 0.0f;
        bool operator== (const CentreLook& o) const noexcept { return glow == o.glow && core == o.core && diameter == o.diameter; }
    };
    [[nodiscard]] CentreLook centreLook() const noexcept;
    /** Ring r's colour as style 0 draws its cells: greyed and at 40 % while silent. */
    [[nodiscard]] juce::Colour ringBase (int ring) const noexcept;
    /** The halo colour style 0 draws around cell `cell` of ring `ring` of that base (transparent: none). */
    [[nodiscard]] juce::Colour haloColour (juce::Colour base, int ring, int cell) const noexcept;
    /** Repaints what a change of the state's playhead or flashes touches, in style 0. */
    void repaintCell (int ring, int cell);
    void repaintCentre();

    void paintCells (juce::Graphics&);
    using CellCentres = std::array<std::array<juce::Point<float>, maxCells>, ringCount>;
    /** Style 0's shapes that reach into `part`, in drawing order. */
    void paintCellsIn (juce::Graphics&, juce::Rectangle<int> part, const CellCentres& centres);
    void paintWedges (juce::Graphics&);
    void paintWaves (juce::Graphics&);
    void paintCentre (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovenCircle)
};

} // namespace zem::ui
