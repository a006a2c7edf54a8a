/*
 * Puts the theme editor's questions on screen with JUCE's own windows. runDialog closes any open
 * dialog, lets build turn the description into an AlertWindow, enters the modal state and returns
 * at once; the answer comes later through the callback. JUCE deletes an answered window itself, so
 * current only refers to it weakly and closeDialog deletes just what is still there. Menus and the
 * file chooser work the same way, handing their answer to the caller's function.
 */
#include "theme/studio/ThemeStudioDialogs.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"

namespace zem::ui
{

// No member owns an open dialog, since current is weak, so it has to be deleted here or it would
// outlive this object.
NativeThemeStudioDialogs::~NativeThemeStudioDialogs() { closeDialog(); }

std::unique_ptr<juce::AlertWindow> NativeThemeStudioDialogs::build (const ThemeStudioDialog& dialog,
                                                                    juce::Component* associated,
                                                                    juce::LookAndFeel* look)
{
    const auto& c = activeLegacyColours();
    auto window = std::make_unique<juce::AlertWindow> (dialog.title, dialog.message, juce::MessageBoxIconType::NoIcon,
                                                       associated);
    window->setColour (juce::AlertWindow::textColourId, legibleTextOn (c.shellCard, c.shellText, textContrast));
    window->setLookAndFeel (look); // lays the title out again, in the colour above

    if (dialog.hasNameField)
    {
        window->addTextEditor ("name", dialog.namePreset, "Name");
        // runDialog finds the field and reads the answer under this same "name", so the key must
        // match in all three places.
        if (auto* field = window->getTextEditor ("name"))
        {
            // The look fills fields with "shell.elevated"; a selection lies over it at half strength.
            const auto text = legibleTextOn (c.shellElevated, c.shellText, textContrast);
            const auto highlight = c.shellControlActive.withAlpha (0.5f);
            field->setColour (juce::TextEditor::textColourId, text);
            field->setColour (juce::TextEditor::highlightColourId, highlight);
            // Selected text is judged against the fill with the highlight blended over it, which
            // is the colour really behind it.
            field->setColour (juce::TextEditor::highlightedTextColourId,
                              legibleTextOn (c.shellElevated.overlaidWith (highlight), c.shellText, textContrast));
            field->setColour (juce::CaretComponent::caretColourId, text);
            // The text colour set above covers only text inserted later; the preset is already in
            // the field and must be recoloured.
            field->applyColourToAllText (text);
            if (dialog.maxNameLength > 0)
                field->setInputRestrictions (dialog.maxNameLength);
            // AlertWindow puts its buttons first in the focus order: the field goes before them.
            field->setExplicitFocusOrder (1);
        }
    }
    for (const auto& button : dialog.buttons)
        window->addButton (button.text, button.result, button.key);
    // Runs after the buttons are added, because it changes only children that exist by now; at 2
    // they come after the field's 1.
    if (dialog.hasNameField)
        for (auto* child : window->getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr)
                child->setExplicitFocusOrder (2);
    markPrimaryButton (*window);
    return window;
}

void NativeThemeStudioDialogs::markPrimaryButton (juce::AlertWindow& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->getProperties().set ("zemPrimary", true);
            return;
        }
}

void NativeThemeStudioDialogs::runDialog (const ThemeStudioDialog& dialog, juce::Component& associated,
                                          juce::LookAndFeel& look,
                                          std::function<void (int, const juce::String&)> onResult)
{
    closeDialog(); // never two at once
    // Released because the last argument of enterModalState makes JUCE delete the window once it
    // is dismissed.
    auto* window = build (dialog, &associated, &look).release();
    current = window;

    // The callback keeps its own weak pointer, since current may refer to a newer dialog by the
    // time it runs.
    juce::Component::SafePointer<juce::AlertWindow> shown (window);
    auto finished = [shown, done = std::move (onResult)] (int result) {
        // JUCE calls back before it deletes the dialog; a dialog deleted
        // earlier (replaced, or its editor gone) answers nothing.
        if (shown == nullptr)
            return;
        // Copied out before done runs, as done may open another dialog and so delete this one;
        // empty when there is no name field.
        const auto name = shown->getTextEditorContents ("name");
        done (result, name);
    };
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (finished)), true);

    if (auto* field = window->getTextEditor ("name"))
    {
        field->grabKeyboardFocus();
        // With the preset selected, the first key typed replaces it.
        field->selectAll();
    }
}

void NativeThemeStudioDialogs::closeDialog()
{
    if (auto* window = current.getComponent())
    {
        window->setVisible (false); // unmapped before its window goes
        // Lets go of the caller's look first, so the window is not torn down while still using it.
        window->setLookAndFeel (nullptr);
        delete window;
    }
    current = nullptr;
}

void NativeThemeStudioDialogs::showMenu (juce::PopupMenu menu, juce::Component& target,
                                         std::function<void (int)> onResult)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (onResult));
}

void NativeThemeStudioDialogs::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                                 const juce::String& patterns,
                                                 std::function<void (const juce::File&)> onResult)
{
    // Kept in a member because launchAsync returns at once and the chooser must live until its
    // answer; a new one replaces, and so ends, one still open.
    chooser = std::make_unique<juce::FileChooser> (title, initialFile, patterns, true);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync (flags, [done = std::move (onResult)] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

} // namespace zem::ui
