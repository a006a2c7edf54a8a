#pragma once

#include "theme/studio/ThemeCatalog.h"
#include "theme/studio/ThemeStorage.h"
#include "theme/studio/ZemThemeStudio.h"
#include "theme/studio/ZemThemeStudioParts.h"

#include "StudioTestSupport.h"

#include <memory>
#include <optional>
#include <vector>

namespace zem::ui::test
{

/** Dialogs answered by the test: it sees what the editor asked and answers
    when it likes. Shared with the fixture so it outlives the editor's adapter. */
struct ScriptedDialogs
{
    std::optional<ThemeStudioDialog> open; // the dialog showing, if any
    juce::String typed;                    // the name field's text
    std::function<void (int, const juce::String&)> onResult;
    juce::LookAndFeel* look = nullptr;
    juce::PopupMenu lastMenu;
    std::function<void (int)> menuResult;
    juce::String chooserTitle, chooserPatterns;
    juce::File chooserStart;
    std::function<void (const juce::File&)> chooserResult;

    const ThemeStudioDialog* dialog() const { return open ? &*open : nullptr; }
    juce::String title() const { return open ? open->title : juce::String ("(none)"); }
    void type (const juce::String& text) { typed = text; }

    /** Answers the open dialog as its button would; the dialog is gone afterwards. */
    void answer (int result)
    {
        ASSERT_TRUE (open.has_value());
        auto done = std::move (onResult);
        const auto name = typed;
        open.reset();
        done (result, name);
    }

    juce::StringArray buttonTexts() const
    {
        juce::StringArray texts;
        if (open)
            for (const auto& b : open->buttons)
                texts.add (b.text);
        return texts;
    }

    /** (text, enabled) of each item of the last menu. */
    std::vector<std::pair<juce::String, bool>> menuItems() const
    {
        std::vector<std::pair<juce::String, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it (lastMenu); it.next();)
            items.emplace_back (it.getItem().text, it.getItem().isEnabled);
        return items;
    }
};

class ScriptedDialogsAdapter : public ThemeStudioDialogs
{
public:
    explicit ScriptedDialogsAdapter (std::shared_ptr<ScriptedDialogs> s) : script (std::move (s)) {}
    ~ScriptedDialogsAdapter() override { closeDialog(); }

    void runDialog (const ThemeStudioDialog& d, juce::Component&, juce::LookAndFeel& look,
                    std::function<void (int, const juce::String&)> onResult) override
    {
        script->open = d;
        script->typed = d.namePreset;
        script->look = &look;
        script->onResult = std::move (onResult);
    }
    void closeDialog() override
    {
        script->open.reset();
        script->onResult = nullptr;
    }
    void showMenu (juce::PopupMenu menu, juce::Component&, std::function<void (int)> onResult) override
    {
        script->lastMenu = std::move (menu);
        script->menuResult = std::move (onResult);
    }
    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (const juce::File&)> onResult) override
    {
        script->chooserTitle = title;
        script->chooserStart = start;
        script->chooserPatterns = patterns;
        script->chooserResult = std::move (onResult);
    }

private:
    std::shared_ptr<ScriptedDialogs> script;
};

/** A fresh HOME, the built-in catalogue installed and "natural" selected as
    the main view does before it opens the editor. */
class StudioTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        installThemeStorage();
        selectTheme ("natural", nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        drain();
        TempHomeTest::TearDown();
    }

    /** The editor, sized like the host's first window (1040 - 2 x 16 wide). */
    ZemThemeStudio& open (int width = 1008, int height = 728)
    {
        editor = std::make_unique<ZemThemeStudio>();
        editor->setDialogs (std::make_unique<ScriptedDialogsAdapter> (script));
        editor->onThemeChanged = [this] {
            ++themeChanges;
            applyCurrentTheme (nullptr);
        };
        editor->setSize (width, height);
        return *editor;
    }

    /** Runs what is queued on the message thread: text-change messages, colour picker changes, clicks. */
    static void drain() { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

    /** Types into the search box as the user would. */
    static void search (ZemThemeStudio& studio, const juce::String& text)
    {
        studio.controls().searchBox.setText (text, true);
        drain();
    }

    /** Moves the colour picker as the user would (its change message arrives later). */
    static void pickColour (ZemThemeStudio& studio, juce::Colour colour)
    {
        studio.controls().colourPicker.setCurrentColour (colour, juce::sendNotificationAsync);
        drain();
    }

    static int indexOf (std::string_view id) { return tokenIndex (id); }

    /** What a user made in the issue that brought the contrast check: a copy
        of Natural ("Natural Copy") whose ink E8E8E8 is as pale as its cream
        window F4F0E0 and card E5E3DA, each edit accepted, nothing saved. */
    void makeUnreadableCopy (ZemThemeStudio& studio)
    {
        studio.newTheme();
        script->answer (1);
        for (const auto& [slot, colour] : { std::pair (4, 0xffe8e8e8u), std::pair (0, 0xfff4f0e0u) })
        {
            studio.selectSlot (slot);
            studio.variantPicked (1);
            pickColour (studio, juce::Colour (colour));
            studio.commitPreview();
        }
        ASSERT_EQ (themes().palette()[1].base, juce::Colour (0xffe5e3da));
        ASSERT_EQ (themes().theme().id, "natural_copy");
    }
    static ThemeManager& themes() { return ThemeManager::instance(); }

    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<ScriptedDialogs> script = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<ZemThemeStudio> editor;
    int themeChanges = 0;
};

} // namespace zem::ui::test
