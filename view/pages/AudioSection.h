#pragma once

#include "view/MainPanels.h"

#include "ui/RefreshButton.h"
#include "ui/SelectBox.h"

namespace zem::tovens
{

class AudioOutputWatch;

/** The Settings page's "Audio" section of the stand-alone: the output device
    box ("System Default" and every device of every type) and its refresh
    button, showing what the AudioOutputWatch keeps. Without a device manager
    (a host of the view's tests) the rows are hidden. Message thread. */
class AudioSection final : public SettingsSection
{
public:
    /** `watch` is null without a device manager. */
    explicit AudioSection (AudioOutputWatch* watch);

    void layout();
    void resized() override { layout(); }
    void lookAndFeelChanged() override;

    /** The watch's list into the box; the entries only when they changed. */
    void showDevices (bool itemsChanged);

    juce::Label outputDeviceLabel { {}, "Output Device" };
    zem::ui::SelectBox outputDeviceBox;
    zem::ui::RefreshButton outputRefreshButton;

private:
    AudioOutputWatch* watch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSection)
};

} // namespace zem::tovens
