#pragma once

#include "view/CaptionRow.h"
#include "view/MainPanels.h"
#include "view/ViewContext.h"

#include "ui/RingKnob.h"
#include "ui/RuledButton.h"

namespace zem::tovens
{

class DocumentCommands;
class StandaloneSequencer;
class UndoController;

/** The header: the title, the transport band (Play, Tempo, Swing, Volume;
    the plug-in's host gives the tempo, so it has no Tempo knob), the
    commands at its right end (export, undo and redo, save and load), and the
    caption row below. The volume knob sets the engine's master gain; the
    ring model's own master volume scales hit velocities and is left alone.
    Message thread only. */
class HeaderBar final : public HeaderPanel
{
public:
    /** `sequencer` is the stand-alone's own, null in the plug-in. */
    HeaderBar (const ViewContext& context, DocumentCommands& commands, UndoController& undo, StandaloneSequencer* sequencer);

    void resized() override;
    void lookAndFeelChanged() override;
    /** What the header shows of the changed state. */
    void refresh (ViewChanges changes);

    /** Play and Stop (Shift also cuts the tails), as the button and Space do; the stand-alone only. */
    void togglePlay();
    /** The Play button's text and look. */
    void showPlayState (bool playing);
    /** The volume knob shows the engine's master gain (it changes it only when turned). */
    void showEngineVolume();
    /** The tempo knob's arc shows when the MIDI clock sets the tempo. */
    void showClockSetsTempo (bool followsClock);
    /** "ZEM" and "TOVENS" side by side in the title font, with the badge's padding. */
    [[nodiscard]] static int titleWidth();

    zem::ui::RuledButton playButton { "STOP" };
    zem::ui::RingKnob tempoKnob { "Tempo" };
    zem::ui::RingKnob swingKnob { "Swing" };
    zem::ui::RingKnob volumeKnob { "Volume" };
    zem::ui::RuledButton undoButton { "Undo" };
    zem::ui::RuledButton redoButton { "Redo" };
    zem::ui::RuledButton exportLoopButton { "Export Audio Loop" };
    zem::ui::RuledButton saveProjectButton { "save" };
    zem::ui::RuledButton loadProjectButton { "load" };
    CaptionRow captionRow;

private:
    void showModelTempo();
    void showUndoState();
    void showExportState();

    const ViewContext& ctx;
    DocumentCommands& commands;
    UndoController& undo;
    StandaloneSequencer* sequencer;
    bool playShown = false;
    bool clockSetsTempo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace zem::tovens
