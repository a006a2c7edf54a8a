// Single-key commands of the main view. Keys reach keyPressed when the view
// or one of its children has the focus; the stand-alone window also forwards
// every key that reaches the window itself. Transport keys belong to the
// stand-alone only, so a plug-in host keeps Space and Escape (unless a card
// of the view is open, which Escape closes in both).
//
// Message thread only.

#include "view/DrumWindow.h"

#include "documents/ViewServices.h"
#include "theme/LegacyColourSet.h"

#include "theme/studio/ThemeCatalog.h"

namespace zem::tovens
{

namespace
{
    constexpr int firstNumberKey = '1';
    constexpr int numberKeyCount = 8;

    /** 0..7 for the main-row keys 1..8, -1 otherwise. */
    int numberKeyIndex (const juce::KeyPress& key) noexcept
    {
        const auto code = key.getKeyCode();
        return code >= firstNumberKey && code < firstNumberKey + numberKeyCount ? code - firstNumberKey : -1;
    }

    /** The key code as an upper-case letter, so that 'z' and 'Z' match alike. */
    int letterOf (const juce::KeyPress& key) noexcept
    {
        const auto code = key.getKeyCode();
        return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    }
} // namespace

bool DrumWindow::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto letter = letterOf (key);
    const auto mods = key.getModifiers();

    if (code == '[' || code == ']')
    {
        cycleThemeByKey (code == '[' ? -1 : 1);
        return true;
    }

    if (mods.isCtrlDown() && letter == 'Z')
    {
        if (mods.isShiftDown())
            redo();
        else
            undo();
        return true;
    }
    if (mods.isCtrlDown() && letter == 'Y')
    {
        redo();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::spaceKey))
    {
        if (! context.standalone)
            return false;
        togglePlay();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        // A card or notice over the view closes as its Cancel does, and that
        // is all: the transport under it goes on.
        if (auto* overlay = ViewOverlay::topmostShown (*this))
        {
            overlay->escape();
            return true;
        }
        if (! context.standalone)
            return false;
        stopAndCutTails();
        return true;
    }

    if ((key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        && ! isFocusInsideLibrary())
    {
        clearSelectedPad();
        return true;
    }

    if (letter == 'R')
    {
        rescanWorkspace();
        return true;
    }

    if (const auto n = numberKeyIndex (key); n >= 0)
    {
        if (shownPage != Page::stutter)
        {
            padArea.triggerPad (n, 1.0f);
        }
        else if (! heldStutterKeys[static_cast<size_t> (n)])
        {
            // Key repeats of a held key arrive here too; only the first press selects.
            heldStutterKeys[static_cast<size_t> (n)] = true;
            stutterPage.selectSlot (n);
        }
        return true;
    }

    if (letter == 'D')
    {
        auto* player = host.getAudioPlayer();
        if (audioWatch == nullptr || player == nullptr)
            return false;
        audioWatch->writeDiagnostics (*player, engine);
        return true;
    }

    return false;
}

bool DrumWindow::keyStateChanged (bool)
{
    bool released = false;
    for (int n = 0; n < numberKeyCount; ++n)
    {
        auto& held = heldStutterKeys[static_cast<size_t> (n)];
        if (! held)
            continue;

        const auto keyCode = firstNumberKey + n;
        const bool down = keyDownTest ? keyDownTest (keyCode) : juce::KeyPress::isKeyCurrentlyDown (keyCode);
        if (down)
            continue;

        held = false;
        released = true;
        // releaseStutterSlot itself ignores a latched slot and any slot other
        // than the held one.
        stutterPage.releaseSlot (n);
    }
    return released;
}

void DrumWindow::cycleThemeByKey (int step)
{
    zem::ui::cycleTheme (step, dynamic_cast<ZemLookAndFeel*> (&getLookAndFeel()));
    applyThemeEverywhere();
    // The theme box would otherwise go on naming the theme that was left.
    settingsPage.themeSection.syncThemeBox();
}

void DrumWindow::clearSelectedPad()
{
    const int selectedPad = shared.selectedPad;
    if (selectedPad < 0 || selectedPad >= padCount || docState.padPaths[static_cast<size_t> (selectedPad)].isEmpty())
        return;

    commitHistory(); // edits not yet recorded become their own step
    zem::tovens::clearPad (docs(), selectedPad);
    announce (ViewChange::mixer);
    announce (ViewChange::selectedPad);
    updateStatusLine();
    recordHistoryStep ("Clear Pad");
}

//==============================================================================
// Keyboard focus (stand-alone): keys that reach the window itself would
// otherwise be the window's, and a click on a pad or a tab takes no focus.

namespace
{
    bool isTextField (const juce::Component* c) noexcept
    {
        return dynamic_cast<const juce::TextEditor*> (c) != nullptr;
    }
} // namespace

void DrumWindow::holdKeyboardFocus()
{
    if (! context.standalone || ! isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && isParentOf (focused) && isTextField (focused))
        return; // typing goes on where it is
    if (focused != this)
        grabKeyboardFocus();
}

void DrumWindow::ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    // A control that took the focus with this click keeps it (a text field,
    // a box, a knob's arrow keys): keys it does not use still reach the view,
    // its parent. A click on anything else hands the focus back to the view.
    auto* clicked = e.eventComponent;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (clicked != nullptr && focused != nullptr && focused != &view && view.isParentOf (focused)
        && (focused == clicked || focused->isParentOf (clicked)))
        return;
    if (view.isShowing())
        view.grabKeyboardFocus();
}

bool DrumWindow::isFocusInsideLibrary() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto& library = libraryPage.library;
    return focused != nullptr && (focused == &library || library.isParentOf (focused));
}

} // namespace zem::tovens
