// Paints every widget the look-and-feel draws, in the default theme, into
// build/pictures/look_and_feel.png so that it can be looked at.
#include "ui/ZemLookAndFeel.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

using zem::ui::activeLegacyColours;

// Passes once the PNG has been written. No pixel is compared, so a changed look does not fail
// here.
TEST (LookAndFeelPicture, EveryWidgetInTheDefaultTheme)
{
    // Declared first so that it is destroyed last: JUCE components need the GUI set up for their
    // whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
    ZemLookAndFeel lnf;

    juce::Component board;
    board.setSize (640, 420);
    // Owns the widgets. It is declared after the board and so destroyed before it, and a
    // juce::Component takes itself out of its parent when deleted.
    juce::OwnedArray<juce::Component> parts;
    // Hands the new widget to the owning array and returns it as a plain Component, which is why
    // callers cast back to the type they have just created.
    auto place = [&] (juce::Component* c, int x, int y, int w, int h) {
        parts.add (c);
        board.addAndMakeVisible (c);
        c->setBounds (x, y, w, h);
        return c;
    };

    place (new juce::TextButton ("Button"), 10, 10, 100, 28);
    auto* on = static_cast<juce::TextButton*> (place (new juce::TextButton ("Latched"), 120, 10, 100, 28));
    on->setClickingTogglesState (true);
    on->setToggleState (true, juce::dontSendNotification);
    place (new juce::TextButton ("Disabled"), 230, 10, 100, 28)->setEnabled (false);
    auto* t1 = static_cast<juce::ToggleButton*> (place (new juce::ToggleButton ("Toggle on"), 10, 50, 140, 24));
    t1->setToggleState (true, juce::dontSendNotification);
    place (new juce::ToggleButton ("Toggle off"), 160, 50, 140, 24);
    // The label holds bytes above 127, so it has to go through CharPointer_UTF8; the plain char
    // constructor of juce::String is for ASCII.
    place (new juce::ToggleButton (juce::String (juce::CharPointer_UTF8 ("E\xe2\x99\xad minor"))), 310, 50, 140, 24);
    auto* combo = static_cast<juce::ComboBox*> (place (new juce::ComboBox(), 10, 90, 180, 26));
    combo->addItem ("Select box item", 1);
    combo->setSelectedId (1);
    auto* slider = static_cast<juce::Slider*> (place (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight), 200, 90, 220, 26));
    // A juce::Slider starts with the range 0 to 10, so 6.0 puts the thumb at 60 percent.
    slider->setValue (0.6 * 10.0);
    auto* vslider = static_cast<juce::Slider*> (place (new juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), 440, 10, 30, 120));
    vslider->setValue (5.0);
    auto* knob = static_cast<juce::Slider*> (place (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox), 480, 10, 70, 70));
    knob->setValue (7.0);
    auto* editor = static_cast<juce::TextEditor*> (place (new juce::TextEditor(), 10, 130, 180, 26));
    editor->setText ("Text editor");
    auto* group = static_cast<juce::GroupComponent*> (place (new juce::GroupComponent ({}, "Group"), 200, 130, 220, 60));
    (void) group;
    auto* tabs = static_cast<juce::TabbedButtonBar*> (place (new juce::TabbedButtonBar (juce::TabbedButtonBar::TabsAtTop), 10, 200, 400, 30));
    tabs->addTab ("Main Out", juce::Colours::black, -1);
    tabs->addTab ("Sends", juce::Colours::black, -1);
    tabs->addTab ("Mixer", juce::Colours::black, -1);
    tabs->setCurrentTabIndex (0);
    auto* scroll = static_cast<juce::ScrollBar*> (place (new juce::ScrollBar (true), 600, 10, 14, 200));
    scroll->setRangeLimits (0.0, 100.0);
    // The second argument is a length, not an end: the thumb covers 20 to 50 of 100.
    scroll->setCurrentRange (20.0, 30.0);

    board.setLookAndFeel (&lnf); // after the children exist, so each gets lookAndFeelChanged
    juce::Image image (juce::Image::ARGB, board.getWidth(), board.getHeight(), true);
    {
        // The inner block ends the Graphics object before the image is encoded, so that all
        // drawing has reached the pixels.
        juce::Graphics g (image);
        g.fillAll (activeLegacyColours().shellWindow);
        board.paintEntireComponent (g, true);
        // Popup rows and tooltips normally live in windows of their own, so they are drawn by
        // direct calls below the board's widgets. Origins add up: the later shift by 220 puts the
        // tooltip at (230, 250).
        g.setOrigin (10, 250);
        for (int i = 0; i < 4; ++i)
            lnf.drawPopupMenuItem (g, { 0, i * 24, 200, 24 }, i == 2, true, i == 1, i == 0, false,
                                   i == 0 ? "Ticked item" : "Menu item", i == 3 ? "Ctrl+S" : "", nullptr, nullptr);
        g.setOrigin (220, 0);
        lnf.drawTooltip (g, "A tooltip text", 140, 24);
    }
    // JUCE expects no component to refer to a look and feel any more when that object is
    // destroyed.
    board.setLookAndFeel (nullptr);
    for (auto* p : parts)
        p->setLookAndFeel (nullptr);

    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile ("look_and_feel.png");
    // juce::FileOutputStream appends to an existing file, so without this a second run would put
    // its PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
