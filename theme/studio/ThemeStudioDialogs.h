#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zem::ui
{

/** One question of the theme editor: a title, an optional "name" text field
    and its buttons in order, and a message where the question needs one
    (what a restore removes, why a file cannot be read). There is no icon. */
struct ThemeStudioDialog
{
    struct Button
    {
        juce::String text;
        int result = 0;
        juce::KeyPress key;
    };

    ThemeStudioDialog() = default;
    ThemeStudioDialog (juce::String titleText, bool withNameField, juce::String preset, std::vector<Button> buttonList)
        : title (std::move (titleText)), hasNameField (withNameField), namePreset (std::move (preset)),
          buttons (std::move (buttonList))
    {
    }

    juce::String title;
    bool hasNameField = false;
    juce::String namePreset;
    std::vector<Button> buttons;
    juce::String message;
    int maxNameLength = 0; // characters the name field takes; 0 for no limit
};

/** How the theme editor asks the user: the editor describes its dialogs and
    menus, and this shows them. The program uses NativeThemeStudioDialogs;
    tests answer through their own. Answers arrive later, on the message thread. */
class ThemeStudioDialogs
{
public:
    virtual ~ThemeStudioDialogs() = default;

    /** Shows the dialog modally, replacing one still open (which then answers
        nothing). onResult gets the pressed button's result (0 for Escape) and
        the name field's text. */
    virtual void runDialog (const ThemeStudioDialog& dialog, juce::Component& associated, juce::LookAndFeel& look,
                            std::function<void (int result, const juce::String& name)> onResult) = 0;

    /** Deletes an open dialog without an answer. */
    virtual void closeDialog() = 0;

    /** Shows the menu at the target; onResult gets the chosen item id, 0 when dismissed. */
    virtual void showMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int itemId)> onResult) = 0;

    /** Asks for a file to write (overwriting asks first); onResult gets the
        file, or an empty File when the user cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                   const juce::String& patterns, std::function<void (const juce::File&)> onResult) = 0;
};

/** The desktop's own: a juce::AlertWindow in the editor's look run modally
    and asynchronously, JUCE's popup menu and the operating system's file
    chooser. Holds a weak reference to the one open dialog and keeps the
    chooser of the running export until the next one or its own end. */
class NativeThemeStudioDialogs : public ThemeStudioDialogs
{
public:
    ~NativeThemeStudioDialogs() override;

    void runDialog (const ThemeStudioDialog& dialog, juce::Component& associated, juce::LookAndFeel& look,
                    std::function<void (int, const juce::String&)> onResult) override;
    void closeDialog() override;
    void showMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult) override;
    void chooseFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                           std::function<void (const juce::File&)> onResult) override;

    /** The open dialog, or null. */
    [[nodiscard]] juce::AlertWindow* currentDialog() const noexcept { return current.getComponent(); }

    /** The dialog as it is shown: its texts in the active legacy colours where
        they read on the dialog's fills (legible ones where not), the look, the
        first button marked "zemPrimary", and the name field first in the
        focus order, so that it takes the keyboard whenever the dialog gets it.
        Needs a display. */
    [[nodiscard]] static std::unique_ptr<juce::AlertWindow> build (const ThemeStudioDialog& dialog,
                                                                   juce::Component* associated,
                                                                   juce::LookAndFeel* look);
    /** Sets the "zemPrimary" property on the dialog's first text button. */
    static void markPrimaryButton (juce::AlertWindow& dialog);

private:
    juce::Component::SafePointer<juce::AlertWindow> current;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace zem::ui
