// The value typed into a knob, in every built-in theme: a focused editor needs
// a real window. Writes build/pictures/value-entry-themes.png.
#include "ui/CardDrawing.h"
#include "theme/BuiltInThemes.h"
#include "theme/ColourMath.h"
#include "theme/ThemeDocument.h"
#include "ui/RingKnob.h"
#include "ui/ValueEntry.h"
#include "ui/ZemLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <functional>

using namespace zem::ui;

namespace
{
/** A card with one knob, drawn the way the cards draw their panels. */
struct KnobCard : juce::Component
{
    RingKnob knob { "Cutoff" };

    KnobCard()
    {
        knob.setRange (20.0, 20000.0, 1.0, true);
        knob.setValueFormatter ([] (double hz) { return frequencyText (hz); });
        knob.setValue (2400.0, false);
        addAndMakeVisible (knob);
    }

    void paint (juce::Graphics& g) override { drawCardPanel (g, getLocalBounds().toFloat()); }
    void resized() override { knob.setBounds (getLocalBounds().withSizeKeepingCentre (72, 92)); }
};

// Puts the card on the desktop in a real window and waits until that window has keyboard focus,
// since an editor inside it can only be focused then. The test switches themes on this one card
// instead of building a new one per theme.
struct ValueEntryThemesGuiTest : test::WidgetTest
{
    ZemLookAndFeel lookAndFeel;
    KnobCard card;

    ValueEntryThemesGuiTest()
    {
        card.setLookAndFeel (&lookAndFeel);
        card.setBounds (100, 100, 120, 112);
        card.addToDesktop (0);
        card.setVisible (true);
        juce::Desktop::setMousePosition (card.getScreenBounds().getCentre()); // twm focuses the window under the pointer
        // Focus arrives asynchronously from the window system, so each poll raises the window
        // again and lets messages run before it looks once more.
        EXPECT_TRUE (waitFor ([this] {
            card.toFront (true);
            return card.isShowing() && card.getPeer() != nullptr && card.getPeer()->isFocused();
        }));
    }

    ~ValueEntryThemesGuiTest() override
    {
        // An ASSERT that fails returns from the test early and can leave the editor open; it is
        // closed here while the card and knob still exist.
        if (auto* e = ValueEntry::currentEditor())
            e->close (false);
        drainMessages();
        card.removeFromDesktop();
        card.setLookAndFeel (nullptr);
    }

    static bool waitFor (const std::function<bool()>& condition)
    {
        // At most 200 rounds of 10 ms, about two seconds. The condition is evaluated repeatedly
        // and once more after the loop, so it must tolerate repeated calls.
        for (int i = 0; i < 200 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }
};
} // namespace

TEST_F (ValueEntryThemesGuiTest, TypedValueReadsInEveryBuiltInTheme)
{
    const auto text = builtInThemesText();
    const auto catalogue = parseThemesDocument (juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size())));
    ASSERT_TRUE (catalogue.ok);

    constexpr int nameWidth = 110, cell = 120, rowHeight = 112;
    // One row per theme: a 110 pixel name column and two 120 pixel snapshots make 350 pixels
    // across, and three themes would make 336 down.
    juce::Image strip (juce::Image::RGB, nameWidth + 2 * cell, rowHeight * (int) catalogue.descriptors.size(), true);
    juce::Graphics g (strip);
    int row = 0;
    for (const auto& theme : catalogue.descriptors)
    {
        const auto id = theme.id.toStdString();
        ThemeManager::instance().setTheme (catalogue.themes.at (id));
        LegacyColourSet::makeActive (catalogue.legacyColours.at (id));
        // Comes after both switches above and before the change is sent, so that the knob is
        // restyled before its editor opens.
        lookAndFeel.applyThemeColours();
        card.sendLookAndFeelChange();

        card.knob.openValueEntry();
        auto* editor = ValueEntry::currentEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (waitFor ([editor] {
            editor->grabKeyboardFocus();
            return editor->hasKeyboardFocus (false);
        })) << id;

        const auto y = row * rowHeight;
        const auto& c = activeLegacyColours();
        g.setColour (c.shellWindow);
        g.fillRect (0, y, nameWidth, rowHeight);
        g.setColour (c.shellText);
        g.setFont (uiFont (14.0f).boldened());
        g.drawText (theme.name, 8, y, nameWidth - 8, rowHeight, juce::Justification::centredLeft);

        // As it opens (all of it selected), then with the caret at the end.
        g.drawImageAt (card.createComponentSnapshot (card.getLocalBounds()), nameWidth, y);
        // Passing false moves the caret without extending the selection, so the second picture
        // shows unselected text.
        editor->moveCaretToEnd (false);
        g.drawImageAt (card.createComponentSnapshot (card.getLocalBounds()), nameWidth + cell, y);

        // The focused editor is filled with the theme's active field colour.
        const auto snapshot = card.createComponentSnapshot (card.getLocalBounds());
        // Three pixels from the left edge at half height, to hit the fill beside the text;
        // converted because the snapshot uses the card's coordinates.
        const auto inside = card.getLocalPoint (editor, juce::Point<int> (3, editor->getHeight() / 2));
        EXPECT_EQ (snapshot.getPixelAt (inside.x, inside.y), ThemeManager::instance().colour ("textEditor.backgroundActive"))
            << id;
        editor->close (false);
        drainMessages();
        ++row;
    }
    savePicture (strip, "value-entry-themes");
}
