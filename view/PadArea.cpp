/*
 * Turns clicks, drags and drops on the pad grid and its three switches into pad edits, and shows
 * the shared state back on them. The constructor wires the callbacks, which write through ctx to
 * the state, the engine, the documents or the ring model; ctx is held by reference and must
 * outlive this component. In the other direction refresh() re-reads only what the change flags
 * name, so a value has to be stored before its change is announced. Mute and solo are shown from
 * the engine when there is one, otherwise from the state.
 */
#include "view/PadArea.h"

#include "documents/ProjectDocument.h"
#include "documents/ViewServices.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "theme/LegacyColourSet.h"
#include "ui/Shortcuts.h"
#include "view/MidiOutputs.h"
#include "view/PadEdits.h"
#include "view/ViewLooks.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
    constexpr int panelInset = 14;
    constexpr int rowHeight = 28;
    constexpr int padCount = ViewShared::padCount;

    /** The file name without extension of a stored or full path, either separator. */
    juce::String baseNameOf (const juce::String& path)
    {
        // JUCE returns the whole string when the searched text is absent, so a bare name passes
        // both cuts unchanged. "Drums\808/Kick.v2.wav" becomes "Kick.v2.wav" and then "Kick.v2":
        // only the last dot ends the name.
        const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    }
} // namespace

PadArea::PadArea (const ViewContext& context, MidiOutputs* outputs) : PanelBorder (true), ctx (context), midiOutputs (outputs)
{
    const auto accent = zem::ui::activeLegacyColours().shellAccent;
    for (auto [button, on] : { std::pair<zem::ui::RuledButton*, bool> { &multiSourceButton, ctx.state.multiSource },
                               std::pair<zem::ui::RuledButton*, bool> { &multiInputButton, ctx.state.multiInput },
                               std::pair<zem::ui::RuledButton*, bool> { &playOnSelectButton, ctx.state.playOnSelect } })
    {
        addAndMakeVisible (*button);
        looks::setToggleLook (*button, on, accent);
    }
    addAndMakeVisible (padGrid);

    multiSourceButton.setTooltip ("When on, a ring can drive several pads at once");
    multiInputButton.setTooltip ("When on, a pad can listen to several rings at once");
    playOnSelectButton.setTooltip ("When on, selecting or clicking a pad triggers it");
    multiSourceButton.onClick = [this] {
        ctx.state.multiSource = ! ctx.state.multiSource;
        showRoutingSwitches();
    };
    multiInputButton.onClick = [this] {
        ctx.state.multiInput = ! ctx.state.multiInput;
        showRoutingSwitches();
    };
    playOnSelectButton.onClick = [this] {
        ctx.state.playOnSelect = ! ctx.state.playOnSelect;
        looks::setToggleLook (playOnSelectButton, ctx.state.playOnSelect, zem::ui::activeLegacyColours().shellAccent);
    };
    showRoutingSwitches();

    // The grid: everything but the release, which plays nothing.
    padGrid.setDropsEnabled (true);
    padGrid.padDragEnabled = true;
    padGrid.onPadSelected = [this] (int pad) { selectPad (pad); };
    // Keys 1..8 play pads 1..8, except on the Stutter page, where they hold the stutter's slots.
    padGrid.padKeyText = [this] (int pad) {
        return pad < 8 && ctx.actions.currentPage() != Page::stutter ? zem::ui::shortcutText (juce::KeyPress ('1' + pad)) : juce::String();
    };
    padGrid.clickPlaysPad = [this] { return ctx.state.playOnSelect; };
    padGrid.onPadPressed = [this] (int pad)
    {
        if (ctx.state.playOnSelect)
            triggerPad (pad, 1.0f);
    };
    padGrid.onSampleDropped = [this] (int pad, const juce::File& file) { ctx.actions.loadSampleToPad (pad, file); };
    padGrid.onPadSwap = [this] (int from, int to)
    {
        // A pad dropped on itself, a number outside the grid or a view without an engine ends
        // here, before any history step is made.
        if (from == to || ! ViewShared::isPad (from) || ! ViewShared::isPad (to) || ctx.engine == nullptr)
            return;
        // commitHistory comes before the swap and recordHistoryStep after it, so the step is
        // recorded once the documents hold the swapped pads. The selection follows the dragged pad
        // to its new place.
        ctx.actions.commitHistory();
        swapPads (ctx.documents(), from, to);
        selectPad (to);
        ctx.actions.recordHistoryStep ("Swap Pads");
    };
    padGrid.onPadMuteChanged = [this] (int pad, bool muted) { padedits::setMuted (ctx, pad, muted); };
    padGrid.onPadSoloChanged = [this] (int pad, bool soloed) { padedits::setSoloed (ctx, pad, soloed); };
    padGrid.onRingMarkerChanged = [this] (int pad, int ring, int state) { padedits::setRingMarker (ctx, pad, ring, state); };

    // No pad counts as loaded until showPadStates() or showPadSample() says so; a name taken from
    // a stored path does not prove that there is a sound.
    for (int p = 0; p < padCount; ++p)
        padGrid.setPadLoaded (p, false);
    showPadNames();
    padGrid.setSelectedPad (ctx.shared.selectedPad);
}

int PadArea::columnWidth (int areaWidth, int areaHeight) noexcept
{
    // The column is the square grid plus 5 pixels on either side: resized() makes the grid h - 48,
    // and h - 48 + 10 is h - 38. A height of 600 gives a column of 562 around a grid of 552,
    // unless the area itself is narrower.
    return std::max (0, std::min (areaWidth, areaHeight - 38));
}

//==============================================================================
void PadArea::triggerPad (int pad, float velocity)
{
    if (ctx.engine != nullptr)
        ctx.engine->triggerPad (pad, velocity, 0.0);
    ctx.host.auditionPad (pad, velocity);

    if (midiOutputs != nullptr && ViewShared::isPad (pad))
    {
        // Mute wins over solo, and one soloed pad silences the pads that are not soloed. With pad
        // 2 soloed, pad 5 sends no note; pad 2 sends one unless it is muted too. The answer is
        // worked out inside the RingModelEdit and the note goes out after that scope has ended.
        bool audible = false;
        {
            const RingModelEdit edit (ctx.host);
            const auto& model = ctx.ringModel;
            const bool anySolo = std::any_of (model.padSolo.begin(), model.padSolo.end(), [] (bool b) { return b; });
            audible = ! model.padMute[(size_t) pad] && (! anySolo || model.padSolo[(size_t) pad]);
        }
        if (audible)
            midiOutputs->sendPadNote (pad, velocity);
    }

    padGrid.flashPad (pad);
}

void PadArea::selectPad (int pad)
{
    // An invalid pad leaves the old selection. The shared value is written before the announcement
    // because refresh() reads the selection from ctx.shared.
    if (! ViewShared::isPad (pad))
        return;
    ctx.shared.selectedPad = pad;
    padGrid.setSelectedPad (pad);
    ctx.announce (ViewChange::selectedPad);
}

void PadArea::showPadSample (int pad, bool loaded, const juce::String& name)
{
    padGrid.setPadLoaded (pad, loaded);
    padGrid.setPadName (pad, name);
}

void PadArea::flashPad (int pad, int series)
{
    padGrid.flashPadWithColour (pad, looks::ringSeriesColour (series));
}

//==============================================================================
void PadArea::refresh (ViewChanges changes)
{
    if (changes.has (ViewChange::routing))
        showRouting();
    if (changes.has (ViewChange::routingSwitches))
        showRoutingSwitches();
    if (changes.has (ViewChange::padNames))
        showPadNames();
    if (changes.has (ViewChange::selectedPad))
        padGrid.setSelectedPad (ctx.shared.selectedPad);
    if (changes.hasAny (ViewChange::selectedPad | ViewChange::padMuteSolo))
        showPadStates();
}

void PadArea::showRouting()
{
    // The state keeps one mask of pads per ring, the grid takes one mask of rings per pad, so the
    // bits are transposed. If rings 0 and 2 both have bit 5 set, pad 5 gets 1 | 4 = 5 as its
    // markers; the inverts work the same way.
    for (int p = 0; p < padCount; ++p)
    {
        int markers = 0, inverts = 0;
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            if ((ctx.state.ringPadMasks[(size_t) r] >> p) & 1u)
                markers |= 1 << r;
            if ((ctx.state.ringPadInverts[(size_t) r] >> p) & 1u)
                inverts |= 1 << r;
        }
        padGrid.setPadRouting (p, markers, inverts);
    }
}

void PadArea::showRoutingSwitches()
{
    const auto onColour = zem::ui::activeLegacyColours().shellAccent;
    // A kit load changes all three modes, so Play on Select's look follows here too.
    for (auto [button, on] : { std::pair<zem::ui::RuledButton*, bool> { &multiSourceButton, ctx.state.multiSource },
                               { &multiInputButton, ctx.state.multiInput },
                               { &playOnSelectButton, ctx.state.playOnSelect } })
    {
        looks::setToggleLook (*button, on, onColour);
        button->setActive (on);
    }
}

void PadArea::showPadNames()
{
    for (int p = 0; p < padCount; ++p)
    {
        const auto& path = ctx.state.padPaths[(size_t) p];
        padGrid.setPadName (p, path.isEmpty() ? juce::String() : baseNameOf (path));
    }
}

void PadArea::showPadStates()
{
    for (int p = 0; p < padCount; ++p)
    {
        const bool muted = ctx.engine != nullptr ? ctx.engine->padSettings (p).muted : ctx.state.padMuted[(size_t) p];
        const bool soloed = ctx.engine != nullptr ? ctx.engine->padSettings (p).soloed : ctx.state.padSoloed[(size_t) p];
        // Without an engine nothing here can tell whether a pad has a sound, so its loaded flag
        // stays as it was.
        if (ctx.engine != nullptr)
            padGrid.setPadLoaded (p, ctx.engine->padHasSample (p));
        padGrid.setPadMuted (p, muted);
        padGrid.setPadSoloed (p, soloed);
    }
}

//==============================================================================
void PadArea::lookAndFeelChanged()
{
    PanelBorder::lookAndFeelChanged();
    const auto accent = zem::ui::activeLegacyColours().shellAccent;
    looks::setToggleLook (multiSourceButton, ctx.state.multiSource, accent);
    looks::setToggleLook (multiInputButton, ctx.state.multiInput, accent);
    looks::setToggleLook (playOnSelectButton, ctx.state.playOnSelect, accent);
}

void PadArea::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int j = columnWidth (w, h);
    const juce::Rectangle<int> padColumn (w - j, 0, j, h);
    const int innerWidth = std::max (0, j - 2 * panelInset);
    // Two gaps of 8 are taken off before the division by three. An inner width of 534 gives 172
    // for the first two buttons, and the last takes what is left, 534 - 360 = 174, so the row ends
    // flush with the inset.
    const int modeWidth = std::max (0, (innerWidth - 16) / 3);
    int mx = padColumn.getX() + panelInset;
    for (auto* button : { &multiSourceButton, &multiInputButton })
    {
        button->setBounds (mx, panelInset, modeWidth, rowHeight);
        mx += modeWidth + 8;
    }
    playOnSelectButton.setBounds (mx, panelInset, std::max (0, padColumn.getX() + panelInset + innerWidth - mx), rowHeight);
    const int gridSide = std::max (0, h - 48);
    padGrid.setBounds (padColumn.getX() + 5, 5 + rowHeight + 10, gridSide, gridSide);
    // paintShadows() goes by this rectangle and not by the whole component, which lies over the
    // rings as well.
    panels = { padColumn };
    repaint();
}

void PadArea::paintShadows (ViewShadows& shadows) const
{
    for (const auto& panel : panels)
        shadows.behind (*this, panel);
}

} // namespace zem::tovens
