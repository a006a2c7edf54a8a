/*
 * Assembles the settings sections inside one content component, adds the update row when
 * startUpdater runs, and places them all in columns. A new page area passes through layoutCards to
 * layoutSections, which startUpdater calls again because its row arrives after the first layout
 * may have happened. Status changes go through refreshStatus to the workspace section. The
 * updater's changes reach the row by way of an AsyncCall.
 */
#include "view/pages/SettingsPage.h"

#include "documents/ViewServices.h"
#include "view/AudioOutputWatch.h"

#include <algorithm>
#include <vector>

namespace zem::tovens
{
namespace
{
constexpr int panelInset = 14;
constexpr int sectionGap = 16;
constexpr int updateColumnWidth = 520;
} // namespace

SettingsPage::SettingsPage (const ViewContext& context, SettingsActions& actions, StandaloneSequencer* sequencer,
                            MidiOutputs* outputs, MidiClockInput* clockInput, AudioOutputWatch* w)
    : ViewPage (context), midiSection (context, sequencer, outputs, clockInput), audioSection (w), themeSection (actions),
      workspaceSection (actions), watch (w)
{
    addAndMakeVisible (content);
    // As children of content the sections are placed in its coordinates, the same ones
    // updatePanelArea uses.
    for (SettingsSection* section : std::initializer_list<SettingsSection*> { &midiSection, &audioSection, &themeSection,
                                                                               &workspaceSection, &aboutSection })
        content.addAndMakeVisible (*section);
    // The plug-in's host owns the audio output.
    audioSection.setVisible (ctx.standalone);
}

SettingsPage::~SettingsPage()
{
    // updateNotice goes first because its callback uses updateControls, and the row goes next
    // because it was built on a reference to the Updater.
    updateNotice.reset();
    updateControls.reset();
    updater.reset();
}

void SettingsPage::startUpdater()
{
    Updater::Config config; // carries the build's verification key and service address
    config.productId = "tovens";
    config.productName = AboutSection::productName;
    config.version = AboutSection::productVersion;
    config.platform = Updater::runningPlatform();
    // A JUCE application object exists only in the stand-alone; inside a host getInstance gives
    // null.
    config.pluginBuild = juce::JUCEApplicationBase::getInstance() == nullptr;
    updater = std::make_unique<Updater> (std::move (config));

    updateControls = std::make_unique<UpdateControls> (*updater);
    updateNotice = std::make_unique<AsyncCall> ([this] {
        if (updateControls != nullptr)
            updateControls->refresh();
    });
    // Connected once updateNotice exists, because the lambda uses it without a null test.
    updater->onChange = [this] { updateNotice->request(); };
    if (ctx.standalone)
        updateControls->onQuitRequest = [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        };
    else // the chooser as a card inside the view, so it goes with the editor
        updateControls->folderChooser = [&actions = ctx.actions] (const juce::String& title, const juce::File& start,
                                                                  std::function<void (const juce::File&)> chosen) {
            // When no folder comes back the callback still runs, with an empty File, so the row
            // learns that the choice ended.
            actions.dialogs()->chooseFolderAsync (title, start, [chosen = std::move (chosen)] (std::optional<juce::File> folder) {
                chosen (folder.value_or (juce::File()));
            });
        };
    content.addAndMakeVisible (*updateControls);
    updateControls->refresh();
    // If content already has its size, no resize will come to place the new row, so the layout is
    // repeated here. With empty bounds the first layoutCards does it.
    if (! content.getBounds().isEmpty())
        layoutSections (content.getLocalBounds());

    // Comes last so that the handlers and the row are in place before results can arrive.
    if (updater->checksEnabled())
        updater->checkDaily();
}

//==============================================================================
void SettingsPage::refresh (ViewChanges changes)
{
    if (changes.has (ViewChange::status))
        refreshStatus();
}

void SettingsPage::refreshStatus()
{
    // Without a watch the error already in the shared state stays and is still shown.
    if (watch != nullptr)
        ctx.shared.deviceError = watch->error();
    const auto& error = ctx.shared.deviceError;
    const auto& state = ctx.state;
    // Healthy needs all three: no audio error, an existing workspace folder and at least one
    // sample in it.
    const bool healthy = error.isEmpty() && state.workspaceFolder.isDirectory() && ! state.workspaceSamples.isEmpty();
    workspaceSection.showStatus (statusLineText (state, error), healthy);
}

void SettingsPage::paintShadows (ViewShadows& shadows) const
{
    for (const SettingsSection* section : std::initializer_list<const SettingsSection*> { &midiSection, &audioSection,
                                                                                           &workspaceSection, &themeSection,
                                                                                           &aboutSection })
        shadows.behindIfShown (*section);
    // The update row paints only its texts and controls: the page gives it a
    // card panel of its own.
    if (updateControls != nullptr && shadows.isShown (*updateControls))
    {
        shadows.behind (content, updatePanelArea);
        shadows.cardPanel (content, updatePanelArea);
    }
}

//==============================================================================
void SettingsPage::layoutCards (juce::Rectangle<int> pageArea)
{
    content.setBounds (pageArea);
    layoutSections (content.getLocalBounds());
}

void SettingsPage::layoutSections (juce::Rectangle<int> area)
{
    // Columns [MIDI], [Audio], [Theme, Workspace]; the update row and About
    // share the column at the right edge.
    std::vector<std::vector<SettingsSection*>> columns;
    // Hidden sections are left out and a column with none left is dropped, so the stacks below
    // have at least one entry, which front() and the division by n rely on. The plug-in, without
    // "Audio", gets two columns if the rest are visible.
    for (auto column : { std::vector<SettingsSection*> { &midiSection }, std::vector<SettingsSection*> { &audioSection },
                         std::vector<SettingsSection*> { &themeSection, &workspaceSection } })
    {
        std::vector<SettingsSection*> visible;
        for (auto* section : column)
            if (section->isVisible())
                visible.push_back (section);
        if (! visible.empty())
            columns.push_back (std::move (visible));
    }

    auto rest = area;
    // The right column is taken first and the sections share what remains: of 1700, 520 go here
    // and, after the gap, 1164 are left.
    auto updateColumn = rest.removeFromRight (std::min (rest.getWidth(), updateColumnWidth));
    const int updatePanelHeight = UpdateControls::preferredHeight + 2 * panelInset;
    // With "About" hidden, the update card takes the whole column.
    updatePanelArea = aboutSection.isVisible() ? updateColumn.removeFromTop (std::min (updatePanelHeight, updateColumn.getHeight()))
                                               : updateColumn;
    if (updateControls != nullptr)
        updateControls->setBounds (updatePanelArea.reduced (panelInset));
    updateColumn.removeFromTop (std::min (sectionGap, updateColumn.getHeight()));
    aboutSection.setBounds (updateColumn);
    rest.removeFromRight (std::min (sectionGap, rest.getWidth()));

    // In the plug-in the "MIDI" section holds only its "Channels" button.
    const bool shortMidi = ! ctx.standalone;
    const int count = (int) columns.size();
    if (count > 0)
    {
        // The width without the gaps. For three columns in 1164 it is 1132, so the first gets 39
        // percent, 441, and the second 25 percent, 283. In the plug-in's two columns it is 1148,
        // and "MIDI" gets 30 percent, 344.
        const int d = std::max (0, rest.getWidth() - sectionGap * (count - 1));
        int x = rest.getX();
        for (int c = 0; c < count; ++c)
        {
            const auto& stack = columns[(size_t) c];
            int columnWidth;
            // The last column runs to the right edge and absorbs what the integer divisions drop:
            // 408 in the case of three columns above.
            if (c == count - 1)
                columnWidth = rest.getRight() - x;
            else if (count == 3)
                columnWidth = d * (c == 0 ? 39 : 25) / 100;
            else if (shortMidi && stack.front() == &midiSection)
                columnWidth = d * 30 / 100;
            else
                columnWidth = d / count;

            const int n = (int) stack.size();
            // The height without the n - 1 gaps, divided evenly. For two sections in 501 this is
            // 485 / 2 = 242; the lower one starts at 258 and takes the remaining 243.
            const int each = (rest.getHeight() - sectionGap * n + sectionGap) / n;
            int y = rest.getY();
            for (int k = 0; k < n; ++k)
            {
                const int sh = k == n - 1 ? rest.getBottom() - y : each;
                stack[(size_t) k]->setBounds (x, y, std::max (0, columnWidth), std::max (0, sh));
                y += sh + sectionGap;
            }
            x += columnWidth + sectionGap;
        }
    }

    // Each section lays itself out again even when its size holds: fonts may have changed.
    midiSection.layout();
    audioSection.layout();
    themeSection.layout();
    workspaceSection.layout();
    aboutSection.layout();
}

} // namespace zem::tovens
