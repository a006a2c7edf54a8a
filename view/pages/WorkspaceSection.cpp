/*
 * Shows the workspace's status text under two command buttons and forwards their clicks to
 * SettingsActions. It holds no workspace state of its own: the text and its colour arrive through
 * showStatus, and the buttons only start an action. Layout runs on each resize, and a
 * look-and-feel change sets the theme colours again.
 */
#include "view/pages/WorkspaceSection.h"

#include "library/StarterPack.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "view/ViewLooks.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
constexpr int panelInset = 14;
constexpr int titleHeight = 40;
constexpr int rowHeight = 28;
constexpr int buttonGap = 10;
} // namespace

WorkspaceSection::WorkspaceSection (SettingsActions& actions) : SettingsSection ("Workspace")
{
    // The path label is the view's status line and is never squeezed.
    workspacePathLabel.setFont (zem::ui::uiFont (12.0f));
    workspacePathLabel.setJustificationType (juce::Justification::topLeft);
    workspacePathLabel.setMinimumHorizontalScale (1.0f);
    const auto& colours = zem::ui::activeLegacyColours();
    workspacePathLabel.setColour (juce::Label::textColourId, colours.shellTextDim);
    looks::setToggleLook (changeWorkspaceButton, false, colours.shellCard);
    looks::setToggleLook (getPackButton, false, colours.shellCard);
    // The element type is spelled out because the label and the buttons have different types, from
    // which none could be deduced.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &workspacePathLabel, &changeWorkspaceButton, &getPackButton })
        addAndMakeVisible (*c);

    changeWorkspaceButton.setTooltip ("Choose the drum pack workspace folder");
    // Both callbacks refer to the SettingsActions passed in, so that object has to outlive this
    // section.
    changeWorkspaceButton.onClick = [&actions] { actions.chooseWorkspaceFolder(); };
    // The wording is chosen once, at construction, by whether a download address is set.
    getPackButton.setTooltip (samplePackUrl().url.isEmpty() ? juce::String ("Install ") + starterPackName
                                                            : juce::String ("Download and install ") + starterPackName);
    getPackButton.onClick = [&actions] { actions.installStarterPack(); };
}

void WorkspaceSection::lookAndFeelChanged()
{
    SettingsSection::lookAndFeelChanged();
    const auto& colours = zem::ui::activeLegacyColours();
    // This replaces the colour that showStatus chose, until showStatus is called again.
    workspacePathLabel.setColour (juce::Label::textColourId, colours.shellTextDim);
    for (auto* button : { &changeWorkspaceButton, &getPackButton })
        looks::setToggleLook (*button, false, colours.shellCard);
}

void WorkspaceSection::showStatus (const juce::String& text, bool healthy)
{
    const auto& colours = zem::ui::activeLegacyColours();
    workspacePathLabel.setText (text, juce::dontSendNotification);
    workspacePathLabel.setColour (juce::Label::textColourId, healthy ? colours.shellText : colours.shellAccentAlert);
}

void WorkspaceSection::layout()
{
    auto inner = getLocalBounds();
    inner.removeFromLeft (panelInset);
    inner.removeFromRight (panelInset);
    inner.removeFromTop (panelInset);
    const auto title = inner.removeFromTop (std::min (titleHeight, inner.getHeight()));

    // The commands right-aligned in the first 30 pixels of the title band.
    const int buttonY = title.getY() + std::max (0, (std::min (title.getHeight(), 30) - rowHeight) / 2);
    int right = title.getRight();
    // Works from the right edge inwards, so the first button listed ends up rightmost. With the
    // edge at 600 and widths of 90 and 80, Get Pack spans 510 to 600 and Change 420 to 500.
    for (auto* button : { &getPackButton, &changeWorkspaceButton })
    {
        const int bw = button->getPreferredWidth();
        button->setBounds (right - bw, buttonY, bw, rowHeight);
        right -= bw + buttonGap;
    }
    // The label takes all that is left below the title band, which gives a long path room for
    // several lines.
    workspacePathLabel.setBounds (inner);
}

} // namespace zem::tovens
