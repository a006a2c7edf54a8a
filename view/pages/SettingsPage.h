#pragma once

#include "view/MainPanels.h"
#include "view/ViewPart.h"
#include "view/pages/AboutSection.h"
#include "view/pages/AudioSection.h"
#include "view/pages/MidiSection.h"
#include "view/pages/SettingsActions.h"
#include "view/pages/ThemeSection.h"
#include "view/pages/WorkspaceSection.h"

#include "updater/UpdateControls.h"
#include "updater/Updater.h"

#include <memory>

namespace zem::tovens
{

class AudioOutputWatch;

/** The "Settings" page: the sections "MIDI", "Audio", "Theme" and
    "Workspace" in three columns, and at the right edge the update row (with
    the view's one Updater) above "About". The plug-in shows no "Audio"
    section and only "Channels" of "MIDI". Message thread only. */
class SettingsPage final : public ViewPage
{
public:
    /** The controllers are the stand-alone's (null in the plug-in); `watch` is null without a device manager. */
    SettingsPage (const ViewContext& context, SettingsActions& actions, StandaloneSequencer* sequencer, MidiOutputs* outputs,
                  MidiClockInput* clockInput, AudioOutputWatch* watch);
    /** The update row goes before its Updater, whose running job's results are then dropped. */
    ~SettingsPage() override;

    void refresh (ViewChanges changes) override;
    void paintShadows (ViewShadows& shadows) const override;

    /** Creates the Updater and its row and starts its daily check (the view's last construction step). */
    void startUpdater();
    /** Places the sections and the update row inside `area` (content's coordinates). */
    void layoutSections (juce::Rectangle<int> area);
    /** The status line from the state and the audio output's error. */
    void refreshStatus();

    juce::Component content; // the page area: the sections
    MidiSection midiSection;
    AudioSection audioSection;
    ThemeSection themeSection;
    WorkspaceSection workspaceSection;
    AboutSection aboutSection;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<UpdateControls> updateControls;

private:
    void layoutCards (juce::Rectangle<int> area) override;

    AudioOutputWatch* watch;
    std::unique_ptr<AsyncCall> updateNotice; // the updater's changes, collapsed into one refresh of the row
    juce::Rectangle<int> updatePanelArea;    // the update row's card, in content's coordinates

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};

} // namespace zem::tovens
