#pragma once

#include "ui/RuledButton.h"
#include "ui/SwitchToggle.h"
#include "updater/Updater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zem::tovens
{

/** The update row of the settings page: one action button (check, or
    install the verified download) and the automatic-check switch, the
    Updater's status on a line of its own, and the VST3 folder the installer
    receives. It never owns the
    Updater; the owner calls refresh() whenever the Updater reports a change.
    Message thread only. */
class UpdateControls : public juce::Component
{
public:
    explicit UpdateControls (Updater&);
    ~UpdateControls() override;

    /** Re-reads the Updater: button text and look, switch, "Default" visibility; lays out and repaints. */
    void refresh();

    /** Bound in the stand-alone only: asks the program to quit after the installer was started. */
    std::function<void()> onQuitRequest;

    /** The folder chooser's completion: an empty File means it was cancelled. */
    void folderChosen (const juce::File& folder);

    /** Asks for the VST3 folder and later calls back with it (an empty File
        when cancelled). Unset: JUCE's own folder chooser. The plug-in sets one
        that shows the chooser inside its editor. */
    std::function<void (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> chosen)> folderChooser;

    [[nodiscard]] const juce::String& getNote() const noexcept { return note; }
    /** Where the status line is painted (a line of its own). */
    [[nodiscard]] juce::Rectangle<int> getStatusArea() const noexcept { return statusArea; }
    [[nodiscard]] ui::RuledButton& getActionButton() noexcept { return actionButton; }
    [[nodiscard]] ui::SwitchToggle& getCheckSwitch() noexcept { return checkSwitch; }
    [[nodiscard]] ui::RuledButton& getChooseButton() noexcept { return chooseButton; }
    [[nodiscard]] ui::RuledButton& getDefaultButton() noexcept { return defaultButton; }

    /** Room for the command row, the status line, the VST3 folder line and a note. */
    static constexpr int preferredHeight = 106;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void actionClicked();
    void install();
    void chooseFolder();

    Updater& updater;
    ui::RuledButton actionButton { "Check Now" };
    ui::SwitchToggle checkSwitch { "Check For Updates" };
    ui::RuledButton chooseButton { "Choose" };
    ui::RuledButton defaultButton { "Default" };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String note;
    juce::Rectangle<int> statusArea, folderArea, noteArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateControls)
};

} // namespace zem::tovens
