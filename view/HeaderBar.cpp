/*
 * Lays out the header and ties its knobs and buttons to the ring model, the engine, the undo
 * history and the document commands. Turning a knob writes straight to the model or the engine
 * through its onChange, while the buttons call the commands, the undo controller or the sequencer.
 * Changes made elsewhere come back through refresh, which picks what to show from the change flags
 * and hands the same flags to the caption row. resized fills the band and title rectangles that
 * the base class paints, and lookAndFeelChanged recolours from the play state last shown.
 */
#include "view/HeaderBar.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "engine/TransportClock.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/Shortcuts.h"
#include "ui/TextWidth.h"
#include "view/DocumentCommands.h"
#include "view/StandaloneSequencer.h"
#include "view/UndoController.h"
#include "view/ViewLooks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zem::tovens
{
namespace
{
constexpr int transportBandHeight = 64;
// The first band ends at 64, so 16 pixels stay open between the two bands; the second one runs
// from 80 to 136.
constexpr int captionBandTop = 80;
constexpr int captionBandHeight = 56;
constexpr int bandInset = 14;
constexpr int playWidth = 88;
constexpr int knobHeight = 34;
// Buttons and knobs share a centre line: 18 + 28 / 2 and 15 + 34 / 2 both give 32, the middle of
// the 64 pixel band. Change a top and its height together.
constexpr int buttonTop = 18;
constexpr int knobTop = 15;
constexpr int rowHeight = 28;
constexpr int knobGap = 16;

/** A rectangle that keeps only the room inside `limit`. */
juce::Rectangle<int> capped (juce::Rectangle<int> r, juce::Rectangle<int> limit)
{
    // A band wholly outside the limit comes back empty: in a header 70 pixels high the caption
    // band, which starts at 80, has no area left.
    return r.getIntersection (limit);
}
} // namespace

// captionRow is declared before ctx and commands, so it is built first and must take the
// constructor's parameters, not the members.
HeaderBar::HeaderBar (const ViewContext& context, DocumentCommands& c, UndoController& u, StandaloneSequencer* seq)
    : captionRow (context, c), ctx (context), commands (c), undo (u), sequencer (seq)
{
    addAndMakeVisible (playButton);
    addAndMakeVisible (tempoKnob);
    addAndMakeVisible (swingKnob);

    tempoKnob.setCompact (true);
    tempoKnob.setRange (30.0, 300.0, 1.0, false);
    tempoKnob.defaultValue = 120.0;
    tempoKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v)) + " BPM"; });
    tempoKnob.setValue (ctx.ringModel.bpm, false);
    // The edit object lives to the end of the lambda, so the model is written inside its scope.
    // The swing knob does the same.
    tempoKnob.onChange = [this] (double v) {
        const RingModelEdit edit (ctx.host);
        ctx.ringModel.bpm = static_cast<double> (static_cast<float> (v));
    };

    swingKnob.setCompact (true);
    swingKnob.setRange (0.0, 100.0, 1.0, false);
    swingKnob.defaultValue = 0.0;
    swingKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v)) + "%"; });
    // The knob's 0 to 100 stands for a model swing of 0.5 to 0.75: 0.625 shows as (0.625 - 0.5) *
    // 400 = 50, and onChange turns 50 back into 50 / 400 + 0.5 = 0.625. Going through float drops
    // the tiny rest of the double arithmetic, so 0.55 gives a plain 20.
    swingKnob.setValue (static_cast<double> (static_cast<float> ((ctx.ringModel.swing - 0.5) * 400.0)), false);
    swingKnob.onChange = [this] (double v) {
        const RingModelEdit edit (ctx.host);
        ctx.ringModel.swing = static_cast<double> (static_cast<float> (v) / 400.0f + 0.5f);
    };

    // The plug-in's host starts and stops it; the view's keys are the stand-alone's.
    playButton.setTooltip (ctx.standalone ? "Start / stop the sequencer (" + zem::ui::shortcutText (juce::KeyPress (juce::KeyPress::spaceKey))
                                                + "; Shift-click or " + zem::ui::shortcutText (juce::KeyPress (juce::KeyPress::escapeKey))
                                                + " also cuts the FX tails)"
                                          : juce::String ("The host's transport starts and stops the plug-in"));
    tempoKnob.setTooltip ("Tempo of the sequencer");
    swingKnob.setTooltip ("Swing: how late every second sixteenth comes");
    playButton.onClick = [this] { togglePlay(); };
    addAndMakeVisible (captionRow);

    // History, export and project commands.
    saveProjectButton.setButtonText ("Save Project");
    loadProjectButton.setButtonText ("Load Project");
    for (juce::Component* control : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &exportLoopButton,
                                                                               &saveProjectButton, &loadProjectButton })
        addAndMakeVisible (*control);
    undoButton.setTooltip ("Undo (" + zem::ui::shortcutText (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)) + ")");
    redoButton.setTooltip ("Redo (" + zem::ui::shortcutText (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0))
                           + " or " + zem::ui::shortcutText (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)) + ")");
    undoButton.onClick = [this] { undo.undo(); };
    redoButton.onClick = [this] { undo.redo(); };
    saveProjectButton.setTooltip ("Save the whole project, or just the rhythm");
    loadProjectButton.setTooltip ("Load a project or a rhythm");
    exportLoopButton.setTooltip ("Save the loop played 3 times with its tail as a WAV, plus its MIDI file");
    saveProjectButton.onClick = [this] { commands.showSaveProjectMenu(); };
    loadProjectButton.onClick = [this] { commands.showLoadProjectMenu(); };
    exportLoopButton.onClick = [this] { commands.showLoopExportCard(); };
    showExportState();
    // Called by hand because the buttons need their colours before the first change of look
    // arrives. It comes after the buttons are set up and reads playShown, still false here.
    lookAndFeelChanged();
    captionRow.lookAndFeelChanged();

    // The master volume.
    addAndMakeVisible (volumeKnob);
    volumeKnob.setTooltip ("Master volume");
    volumeKnob.setCompact (true);
    volumeKnob.setRange (0.0, 100.0, 1.0, false);
    volumeKnob.defaultValue = defaultMasterGain * 100.0;
    showEngineVolume();
    volumeKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v)) + "%"; });
    // The knob works in percent and the engine in plain gain, so 80 becomes 0.8. With no engine
    // the knob still turns but sets nothing.
    volumeKnob.onChange = [this] (double v) {
        if (ctx.engine != nullptr)
            ctx.engine->setMasterGain (static_cast<float> (v / 100.0));
    };

    // The plug-in's host gives the tempo.
    tempoKnob.setVisible (ctx.standalone);
}

//==============================================================================
int HeaderBar::titleWidth()
{
    // Must match what HeaderPanel paints: the same 20 point bold font, and 20 pixels made up of
    // the badge's 14 of padding and the 6 between badge and name. The last 4 are slack, so
    // rounding the two widths separately does not push the title out of its area.
    const auto font = zem::ui::uiFont (20.0f).boldened();
    return juce::roundToInt (zem::ui::textWidth (font, "ZEM") + 20.0f + zem::ui::textWidth (font, "TOVENS")) + 4;
}

void HeaderBar::resized()
{
    const auto bounds = getLocalBounds();
    bands[0] = capped ({ 0, 0, bounds.getWidth(), transportBandHeight }, bounds);
    bands[1] = capped ({ 0, captionBandTop, bounds.getWidth(), captionBandHeight }, bounds);

    const auto inner = bands[0].reduced (bandInset);
    const int w = inner.getWidth();
    // Never wider than the band's inside, which keeps w - title at zero or more further down.
    const int title = std::min (titleWidth(), std::max (0, w));
    titleArea = { inner.getX(), inner.getY(), title, std::min (36, std::max (0, inner.getHeight())) };

    std::vector<zem::ui::RingKnob*> knobs;
    // Hidden knobs take no room. The plug-in hides the tempo knob, so its group closes up to Play,
    // Swing and Volume.
    for (auto* knob : { &tempoKnob, &swingKnob, &volumeKnob })
        if (knob->isVisible())
            knobs.push_back (knob);
    // The gap stands before each knob, as in the placing loop below. Three knobs 100 wide give 88
    // + 3 * (100 + 16) = 436.
    int groupWidth = playWidth;
    for (auto* knob : knobs)
        groupWidth += knob->getPreferredWidth() + knobGap;

    const int rightWidths = redoButton.getPreferredWidth() + undoButton.getPreferredWidth() + loadProjectButton.getPreferredWidth()
                            + saveProjectButton.getPreferredWidth() + exportLoopButton.getPreferredWidth();
    // Centres the play group between the title and the commands. The 48 is the sum of the gaps in
    // fromRight (8 + 16 + 8 + 16), so a change there belongs here too. With w 1200, commands 500,
    // group 400 and title 150, free is (150 - 48) / 2 = 51, and 51 also remain on the other side.
    int free = std::max (24, (w - rightWidths - groupWidth - title - 48) / 2);
    // The minimum of 24 applies even when the commands leave no room; this keeps the group's start
    // within the inner area of a very narrow header.
    free = std::min (free, w - title);

    int x = inner.getX() + title + free;
    playButton.setBounds (x, buttonTop, playWidth, rowHeight);
    x += playWidth;
    for (auto* knob : knobs)
    {
        x += knobGap;
        const int kw = knob->getPreferredWidth();
        knob->setBounds (x, knobTop, kw, knobHeight);
        x += kw;
    }

    int right = inner.getRight();
    // Listed from the right edge inwards, each with the gap to its left-hand neighbour. If the
    // edge is at 1000 and Load is 100 wide, Load starts at 900 and Save ends at 892.
    const std::pair<zem::ui::RuledButton*, int> fromRight[] { { &loadProjectButton, 8 }, { &saveProjectButton, 16 },
                                                              { &redoButton, 8 },        { &undoButton, 16 },
                                                              { &exportLoopButton, 0 } };
    for (auto [button, gapAfter] : fromRight)
    {
        const int bw = button->getPreferredWidth();
        right -= bw;
        button->setBounds (right, buttonTop, bw, rowHeight);
        right -= gapAfter;
    }

    // A full band of 56 less 14 at top and bottom leaves exactly the row height of 28; a cut-off
    // band gives a lower row, down to zero.
    const auto captionArea = bands[1].reduced (bandInset);
    const auto captionBounds = captionArea.withHeight (std::min (rowHeight, std::max (0, captionArea.getHeight())));
    // Laid out again even when its size holds: fonts may have changed.
    if (captionRow.getBounds() == captionBounds)
        captionRow.resized();
    else
        captionRow.setBounds (captionBounds);
    repaint();
}

void HeaderBar::lookAndFeelChanged()
{
    HeaderPanel::lookAndFeelChanged();
    const auto& c = zem::ui::activeLegacyColours();
    for (auto* button : { &playButton, &saveProjectButton, &loadProjectButton, &exportLoopButton })
    {
        button->setColour (juce::TextButton::buttonColourId, c.shellCard);
        button->setColour (juce::TextButton::textColourOffId, c.shellText);
        button->setColour (juce::TextButton::textColourOnId, c.shellText);
        button->setColour (juce::ComboBox::outlineColourId, c.shellBorder);
    }
    // Comes after the loop because Play is in that list too: its toggle look has to go on top of
    // the plain card colours.
    looks::setToggleLook (playButton, playShown, c.shellAccent);
}

//==============================================================================
void HeaderBar::refresh (ViewChanges changes)
{
    // The flags are tested one by one, not as alternatives, since one call may carry several
    // changes.
    if (changes.has (ViewChange::ringControls))
        showModelTempo();
    if (changes.has (ViewChange::history))
        showUndoState();
    if (changes.has (ViewChange::exportState))
        showExportState();
    captionRow.refresh (changes);
}

void HeaderBar::showModelTempo()
{
    // One edit scope covers the reads of both tempo and swing.
    const RingModelEdit edit (ctx.host);
    // The knob moves in whole steps, so a smaller difference is left alone: a model at 120.3 does
    // not disturb a knob at 120, while 121 does.
    if (std::abs (tempoKnob.getValue() - ctx.ringModel.bpm) > 0.5)
        tempoKnob.setValue (ctx.ringModel.bpm, false);
    const auto swing = static_cast<double> (static_cast<float> ((ctx.ringModel.swing - 0.5) * 400.0));
    if (std::abs (swingKnob.getValue() - swing) > 0.5)
        swingKnob.setValue (swing, false);
}

void HeaderBar::showUndoState()
{
    const auto show = [] (juce::Button& button, bool available)
    {
        button.setEnabled (available);
        // Dimmed as well as disabled, so an empty history shows at a glance.
        button.setAlpha (available ? 1.0f : 0.4f);
    };
    show (undoButton, undo.canUndo());
    show (redoButton, undo.canRedo());
}

void HeaderBar::showExportState()
{
    // The text and the enabled state both come from this one answer, so a second export can't be
    // started from the button while one runs.
    const bool running = commands.isExporting();
    exportLoopButton.setButtonText (running ? "Exporting" : "Export Audio Loop");
    exportLoopButton.setEnabled (! running);
}

void HeaderBar::showEngineVolume()
{
    // The host set the volume (75 % when new, or what a saved state held); the header only shows it.
    if (ctx.engine != nullptr)
        volumeKnob.setValue (static_cast<double> (ctx.engine->getMasterGain()) * 100.0, false);
}

void HeaderBar::showClockSetsTempo (bool followsClock)
{
    // Repeated calls with the same state end here, so the arc's source is replaced only on a real
    // change.
    if (followsClock == clockSetsTempo)
        return;
    clockSetsTempo = followsClock;
    // The source is a function, not a fixed colour, so it reads the palette that is active when it
    // is called. An empty function takes it away again.
    if (followsClock)
        tempoKnob.setArcColourSource ([] { return zem::ui::activeLegacyColours().shellAccentScale; });
    else
        tempoKnob.setArcColourSource ({});
}

//==============================================================================
void HeaderBar::togglePlay()
{
    // With MIDI In as the clock source the clock decides.
    if (sequencer == nullptr || sequencer->clockSource() != TransportClock::internal)
        return;
    // Shift matters only while playing; with the sequencer stopped, a Shift-click goes on to the
    // normal toggle below.
    if (sequencer->isPlaying() && juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        sequencer->stopAndCutTails();
        return;
    }
    // Button and status follow only when the sequencer answers true, and the text comes from
    // asking it again rather than from flipping the old state.
    if (sequencer->togglePlay())
    {
        showPlayState (sequencer->isPlaying());
        ctx.announce (ViewChange::status);
    }
}

void HeaderBar::showPlayState (bool playing)
{
    // Kept so that lookAndFeelChanged can put the right toggle look back after a change of theme.
    playShown = playing;
    playButton.setButtonText (playing ? "Stop" : "Play");
    looks::setToggleLook (playButton, playing, zem::ui::activeLegacyColours().shellAccent);
}

} // namespace zem::tovens
