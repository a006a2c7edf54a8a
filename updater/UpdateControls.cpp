/*
 * Shows the update state as buttons and text and turns clicks into calls on the Updater. Apart
 * from the note, the texts and settings are read from the Updater again by refresh() and paint(),
 * so a change becomes visible once refresh() has run. resized() works out the rectangles that
 * paint() draws into, which is why refresh() lays out before it repaints. The Updater is held by
 * reference and has to outlive this component.
 */
#include "updater/UpdateControls.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

namespace zem::tovens
{
namespace
{
// These heights, with the 4 pixels under the folder line, add up to the header's preferredHeight:
// 28 + 6 + 18 + 6 + 28 + 4 + 16 = 106. Change one and the other must follow.
constexpr int lineHeight = 28;
constexpr int statusHeight = 18;
constexpr int noteHeight = 16;
constexpr int gap = 8;
constexpr int lineGap = 6;
constexpr float statusFontHeight = 14.0f;
constexpr float pathFontHeight = 12.0f;
} // namespace

UpdateControls::UpdateControls (Updater& u) : updater (u)
{
    addAndMakeVisible (actionButton);
    addAndMakeVisible (checkSwitch);
    checkSwitch.setToggleState (updater.checksEnabled(), juce::dontSendNotification);
    // Where the platform has no folder choice the two buttons get no parent, so they are neither
    // shown nor laid out.
    if (updater.offersVst3FolderChoice())
    {
        addAndMakeVisible (chooseButton);
        // Added hidden; refresh() shows it once a custom folder is stored.
        addChildComponent (defaultButton);
    }

    checkSwitch.setTooltip ("Check for a newer version once a day");
    chooseButton.setTooltip ("Choose the folder the plug-in is installed into");
    defaultButton.setTooltip ("Install the plug-in into the usual folder again");
    actionButton.onClick = [this] { actionClicked(); };
    // The Updater reports the change through its onChange, which may be unset, so the row
    // refreshes itself as well.
    checkSwitch.onClick = [this] { updater.setChecksEnabled (checkSwitch.getToggleState()); refresh(); };
    chooseButton.onClick = [this] { chooseFolder(); };
    defaultButton.onClick = [this] {
        // An empty File is how setVst3Folder() is told to go back to the default folder.
        updater.setVst3Folder (juce::File());
        refresh();
    };
    refresh();
}

UpdateControls::~UpdateControls() = default;

void UpdateControls::refresh()
{
    const auto state = updater.getState();
    const bool ready = state == Updater::State::Ready;
    actionButton.setButtonText (ready ? (updater.isPluginBuild() ? "Install Update" : "Restart To Update") : "Check Now");
    actionButton.setTooltip (! ready ? "Ask now whether a newer version is out"
                             : updater.isPluginBuild() ? "Start the downloaded update's installer"
                                                       : "Close the program and install the downloaded update");
    actionButton.setActive (ready);
    // A build without an update service has nothing to check.
    actionButton.setEnabled (updater.hasService() && state != Updater::State::Downloading);
    checkSwitch.setEnabled (updater.hasService());
    checkSwitch.setToggleState (updater.checksEnabled(), juce::dontSendNotification);
    // Set before resized(), which reserves room for this button only while it is visible.
    defaultButton.setVisible (updater.offersVst3FolderChoice() && updater.usesCustomVst3Folder());
    // Called directly because a new label can change a button's preferred width while the
    // component's own bounds stay the same.
    resized();
    repaint();
}

void UpdateControls::actionClicked()
{
    if (updater.getState() == Updater::State::Ready)
    {
        install();
        return;
    }
    updater.checkNow();
    // Starting a check does not itself trigger onChange, so this refresh is what brings "Checking"
    // onto the status line.
    refresh();
}

void UpdateControls::install()
{
    if (updater.install())
    {
        if (onQuitRequest)
            onQuitRequest();   // the installer replaces the running program
        return;
    }
    // After a failure the status line already carries the reason, so no note is set.
    if (updater.getState() == Updater::State::Failed)
    {
        refresh();
        return;
    }
    note = "Opened The Download, Install It To Finish";
    repaint();
}

void UpdateControls::chooseFolder()
{
    // The chooser answers later, when this component may be gone; the SafePointer then reads as
    // null and the answer is dropped.
    juce::Component::SafePointer<UpdateControls> safeThis (this);
    if (folderChooser)
    {
        folderChooser ("VST3 Folder", updater.vst3Folder(), [safeThis] (const juce::File& folder) {
            if (safeThis != nullptr)
                safeThis->folderChosen (folder);
        });
        return;
    }
    // Kept as a member because launchAsync() returns at once and the FileChooser must live until
    // its callback has run.
    chooser = std::make_unique<juce::FileChooser> ("VST3 Folder", updater.vst3Folder(), juce::String(), true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis] (const juce::FileChooser& fc) {
                              if (safeThis != nullptr)
                                  safeThis->folderChosen (fc.getResult());
                          });
}

void UpdateControls::folderChosen (const juce::File& folder)
{
    // Must return here: setVst3Folder() would take the empty File of a cancelled chooser as a wish
    // for the default folder.
    if (folder == juce::File())
        return;
    updater.setVst3Folder (folder);
    refresh();
}

// Cuts the area from the top down, limiting each slice to what is left. At a height of 40 the
// command row takes 28, the gap 6 and the status line the last 6; everything below ends up empty.
void UpdateControls::resized()
{
    ZEM_PROFILE_ZONE ("UpdateControls::resized");
    auto area = getLocalBounds();

    // The commands, then the status on a line of its own, so every status text is whole.
    auto top = area.removeFromTop (std::min (lineHeight, area.getHeight()));
    // The switch is cut first, so in a narrow row it keeps its width and the action button gives
    // way.
    checkSwitch.setBounds (top.removeFromRight (std::min (top.getWidth(), checkSwitch.getPreferredWidth())));
    top.removeFromRight (std::min (top.getWidth(), gap * 2));
    actionButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), std::max (actionButton.getPreferredWidth(), 150))));

    area.removeFromTop (std::min (lineGap, area.getHeight()));
    statusArea = area.removeFromTop (std::min (statusHeight, area.getHeight()));
    area.removeFromTop (std::min (lineGap, area.getHeight()));

    // Stays empty without a folder choice, which is how paint() knows to leave that line out.
    folderArea = {};
    if (updater.offersVst3FolderChoice())
    {
        auto line = area.removeFromTop (std::min (lineHeight, area.getHeight()));
        chooseButton.setBounds (line.removeFromRight (std::min (line.getWidth(), chooseButton.getPreferredWidth())));
        if (defaultButton.isVisible())
        {
            line.removeFromRight (std::min (line.getWidth(), gap));
            defaultButton.setBounds (line.removeFromRight (std::min (line.getWidth(), defaultButton.getPreferredWidth())));
        }
        line.removeFromRight (std::min (line.getWidth(), gap));
        folderArea = line;
        area.removeFromTop (std::min (4, area.getHeight()));
    }
    noteArea = area.removeFromTop (std::min (area.getHeight(), noteHeight));
}

void UpdateControls::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("UpdateControls::paint");
    const auto& colours = ui::activeLegacyColours();

    g.setColour (colours.shellText);
    g.setFont (ui::uiFont (statusFontHeight));
    g.drawText (updater.statusText(), statusArea, juce::Justification::centredLeft, true);

    if (! folderArea.isEmpty())
    {
        const auto caption = juce::String ("VST3 Folder");
        const float captionWidth = ui::cardTextWidth (caption);
        auto line = folderArea.toFloat();
        // The caption takes its measured width, then the gap, and the path gets the rest,
        // shortened with an ellipsis if it is too long.
        ui::drawCardLabel (g, caption, line.removeFromLeft (captionWidth));
        line.removeFromLeft ((float) gap);
        g.setColour (colours.shellText);
        g.setFont (ui::monoFont (pathFontHeight));
        g.drawText (updater.vst3Folder().getFullPathName(), line, juce::Justification::centredLeft, true);
    }

    if (note.isNotEmpty())
    {
        g.setColour (ui::ThemeManager::instance().colour ("status.warning"));
        g.setFont (ui::uiFont (statusFontHeight));
        g.drawText (note, noteArea, juce::Justification::centredLeft, true);
    }
}

} // namespace zem::tovens
