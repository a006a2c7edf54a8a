#pragma once

#include "view/MainPanels.h"
#include "view/pages/SettingsActions.h"

#include "ui/PathLabel.h"
#include "ui/RuledButton.h"

namespace zem::tovens
{

/** The Settings page's "Workspace" section: "Get Pack" and "Change" in its
    title band, and below them the workspace's path, which doubles as the
    view's status line (an audio error first, then a missing workspace).
    Message thread. */
class WorkspaceSection final : public SettingsSection
{
public:
    explicit WorkspaceSection (SettingsActions& actions);

    void layout();
    void resized() override { layout(); }
    void lookAndFeelChanged() override;

    /** The status line: its text, in the text colour while `healthy`, else in the alert colour. */
    void showStatus (const juce::String& text, bool healthy);

    zem::ui::PathLabel workspacePathLabel; // breaks a long path between its folders
    zem::ui::RuledButton changeWorkspaceButton { "Change" };
    zem::ui::RuledButton getPackButton { "Get Pack" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceSection)
};

} // namespace zem::tovens
