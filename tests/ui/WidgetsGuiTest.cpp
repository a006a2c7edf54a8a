// Behaviours that need a real window: keyboard focus for the value entry,
// the focus outlines, and a drop-down list's popup menu.
#include "ui/RingKnob.h"
#include "ui/RuledButton.h"
#include "ui/SegmentedControl.h"
#include "ui/SelectBox.h"
#include "ui/ValueEntry.h"
#include "ui/ValueStepper.h"

#include "WidgetTestSupport.h"

using namespace zem::ui;
using zem::ui::test::containsColour;

namespace
{
// Puts a window on the desktop with two knobs and a stepper for each test, because keyboard focus
// needs a native peer. Commits made on the first knob are collected in firstChanges, so a test can
// check both the value and the number of notifications.
struct DesktopTest : zem::ui::test::WidgetTest
{
    // Declared before the child controls and therefore destroyed after them: each child can still
    // detach itself from a living parent.
    juce::Component window;
    RingKnob first { "First" }, second { "Second" };
    ValueStepper stepper { false };
    std::vector<double> firstChanges;

    DesktopTest()
    {
        window.setBounds (100, 100, 400, 160);
        for (auto* c : std::initializer_list<juce::Component*> { &first, &second, &stepper })
            window.addAndMakeVisible (c);
        first.setBounds (10, 10, 72, 92);
        second.setBounds (100, 10, 72, 92);
        stepper.setBounds (200, 40, 124, 26);
        // The callback captures this, so an editor that could still commit has to be closed before
        // firstChanges is destroyed; the destructor sees to that.
        first.onChange = [this] (double v) { firstChanges.push_back (v); };
        window.addToDesktop (0);
        window.setVisible (true);
        // twm gives the focus to the window under the pointer.
        juce::Desktop::setMousePosition (window.getScreenBounds().getCentre());
        // Showing a window and getting focus are asynchronous, so the request is repeated until
        // the peer reports focus. A timeout is recorded as a failure, yet the test body still
        // runs.
        EXPECT_TRUE (waitFor ([this] {
            window.toFront (true);
            return window.isShowing() && window.getPeer() != nullptr && window.getPeer()->isFocused();
        }));
    }

    /** Gives the component the keyboard focus once the window system lets it. */
    static bool focus (juce::Component& c)
    {
        // Grabbing once may come too early, so every pass asks again. The false argument means the
        // component itself must have the focus, not one of its children.
        return waitFor ([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    }

    // Runs while all members still exist. The order matters: the open editor and menus go first,
    // then the messages they posted are handled, and only then does the window lose its peer.
    ~DesktopTest() override
    {
        if (auto* e = ValueEntry::currentEditor())
            e->close (false);
        juce::PopupMenu::dismissAllActiveMenus();
        drainMessages();
        window.removeFromDesktop();
    }

    /** Runs the message loop until the condition holds or two seconds pass. */
    static bool waitFor (const std::function<bool()>& condition)
    {
        // 200 passes of 10 ms give the two seconds. The condition is tested before the first pass,
        // so one that already holds costs no waiting.
        for (int i = 0; i < 200 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // Evaluated once more even after the loop saw it hold, so a condition passed in here must
        // bear being called repeatedly.
        return condition();
    }

    /** A real left click through the window's peer, as the mouse would give it. */
    void clickAt (juce::Component& c, juce::Point<int> local)
    {
        auto* peer = window.getPeer();
        // The peer expects window coordinates: (62, 13) in the stepper, which sits at (200, 40),
        // becomes (262, 53).
        const auto pos = window.getLocalPoint (&c, local).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        // Left button held: this is the press. The event below has no button set and a time 20 ms
        // later, which makes it the release.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, now + 20);
    }

    // Returns only after the editor has the focus or the wait has timed out, so that a test's
    // later focus change is a real loss of focus for the editor.
    ValueEntry::Editor* openOnFirst()
    {
        first.openValueEntry();
        auto* editor = ValueEntry::currentEditor();
        EXPECT_NE (editor, nullptr);
        EXPECT_TRUE (waitFor ([editor] { return editor->hasKeyboardFocus (false); }));
        return editor;
    }
};
} // namespace

TEST_F (DesktopTest, ReturnCommitsAndGivesTheFocusBack)
{
    auto* editor = openOnFirst();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), editor->getText().length()); // all selected
    editor->setText ("0.7");
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (waitFor ([this] { return ! firstChanges.empty(); })); // the editor reports Return asynchronously
    // Comparing the whole vector also rules out a second notification for the same commit.
    EXPECT_EQ (firstChanges, std::vector<double> { 0.7 });
    EXPECT_EQ (ValueEntry::currentEditor(), nullptr);
    EXPECT_TRUE (first.hasKeyboardFocus (false));
}

TEST_F (DesktopTest, EscapeLeavesTheValue)
{
    // Set without a callback: firstChanges has to be still empty at the end of the test.
    first.setValue (0.3, false);
    auto* editor = openOnFirst();
    ASSERT_NE (editor, nullptr);
    editor->setText ("0.9");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (waitFor ([] { return ValueEntry::currentEditor() == nullptr; }));
    EXPECT_TRUE (firstChanges.empty());
    EXPECT_DOUBLE_EQ (first.getValue(), 0.3);
    // The editor was a child of the knob, so a count of zero shows that it was removed and not
    // merely hidden.
    EXPECT_EQ (first.getNumChildComponents(), 0);
}

TEST_F (DesktopTest, ClickingElsewhereCommitsAndTheClickedControlKeepsTheFocus)
{
    auto* editor = openOnFirst();
    ASSERT_NE (editor, nullptr);
    editor->setText ("0.25");
    clickAt (stepper, { 62, 13 }); // the stepper's text: focus moves there
    EXPECT_TRUE (waitFor ([this] { return ! firstChanges.empty(); }));
    EXPECT_EQ (firstChanges, std::vector<double> { 0.25 });
    // Here true also accepts a focused child of the stepper, and for the knob below it rules out a
    // leftover editor holding the focus.
    EXPECT_TRUE (waitFor ([this] { return stepper.hasKeyboardFocus (true); }));
    EXPECT_FALSE (first.hasKeyboardFocus (true));
}

TEST_F (DesktopTest, ReturnOnAKnobOpensTheEntryAndAnotherEntryCommitsTheFirst)
{
    ASSERT_TRUE (focus (first));
    EXPECT_TRUE (first.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    auto* editor = ValueEntry::currentEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("0.4");
    // Only one entry is current at a time. Opening this one must commit the first before the call
    // returns, which is why the next line checks firstChanges without waiting.
    second.openValueEntry();
    EXPECT_EQ (firstChanges, std::vector<double> { 0.4 });
    ASSERT_NE (ValueEntry::currentEditor(), nullptr);
    EXPECT_EQ (ValueEntry::currentEditor()->getParentComponent(), &second);
    EXPECT_TRUE (waitFor ([] { return ValueEntry::currentEditor()->hasKeyboardFocus (false); }));
}

TEST_F (DesktopTest, FocusedControlsDrawTheAccentOutline)
{
    const auto& c = colours();
    ASSERT_TRUE (focus (first));
    auto image = render (first);
    EXPECT_PIXEL (image, 36, 43, c.shellAccent); // body outline at radius 14

    // Focus belongs to one component at a time, so giving it to the stepper also takes it from the
    // knob, whose outline must then fall back to the text colour.
    ASSERT_TRUE (focus (stepper));
    image = render (stepper);
    EXPECT_PIXEL (image, 0, 13, c.shellAccent);
    image = render (first);
    EXPECT_PIXEL (image, 36, 43, c.shellText);
}

TEST_F (DesktopTest, FocusedButtonSegmentsAndListDrawTheAccentOutline)
{
    const auto& c = colours();
    RuledButton button ("Go");
    SegmentedControl segments ({ "One", "Two" }, 0);
    SelectBox box;
    box.addItem ("Item", 1);
    button.setWantsKeyboardFocus (true); // it never takes focus itself, but code may give it
    for (auto* w : std::initializer_list<juce::Component*> { &button, &segments, &box })
        window.addAndMakeVisible (w);
    button.setBounds (10, 110, 60, 24);
    segments.setBounds (80, 110, segments.getPreferredWidth(), 28);
    box.setBounds (240, 110, 120, 26);

    for (auto* w : std::initializer_list<juce::Component*> { &button, &segments, &box })
    {
        // Checked before the focus arrives, to show that the accent comes from the focus and is
        // not the resting look. Columns 0 and 1 are both tested afterwards, so the focused outline
        // has to be at least two pixels wide.
        EXPECT_PIXEL (render (*w), 0, 10, c.shellControlBorder);
        ASSERT_TRUE (focus (*w));
        EXPECT_PIXEL (render (*w), 0, 10, c.shellAccent);
        EXPECT_PIXEL (render (*w), 1, 10, c.shellAccent);
    }
    // The widgets are locals while the window belongs to the fixture, so they are detached before
    // they go out of scope. If an ASSERT leaves the test early, their destructors do the same.
    for (auto* w : std::initializer_list<juce::Component*> { &button, &segments, &box })
        window.removeChildComponent (w);
}

TEST_F (DesktopTest, FocusedWidgetsPicture)
{
    resetActiveLegacyColours(); // the picture shows the default theme
    RuledButton button ("Focused");
    SegmentedControl segments ({ "One", "Two", "Three" }, 1);
    SelectBox box;
    box.addItem ("Focused list", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    button.setWantsKeyboardFocus (true);
    for (auto* w : std::initializer_list<juce::Component*> { &button, &segments, &box })
        window.addAndMakeVisible (w);
    button.setBounds (10, 110, 80, 26);
    segments.setBounds (100, 110, segments.getPreferredWidth(), 28);
    box.setBounds (260, 76, 130, 26);

    // As large as the window (400 x 160), so a widget's position in the window is also its
    // position in the picture.
    juce::Image picture (juce::Image::ARGB, 400, 160, true);
    juce::Graphics (picture).fillAll (activeLegacyColours().shellWindow);
    for (auto* w : std::initializer_list<juce::Component*> { &first, &stepper, &button, &segments, &box })
    {
        // Each widget is focused just before it is painted. The finished picture therefore shows
        // five focus outlines together, a state the live window can't have.
        ASSERT_TRUE (focus (*w));
        // A fresh context for each widget keeps origins and clip regions from adding up.
        juce::Graphics g (picture);
        g.setOrigin (w->getPosition());
        g.reduceClipRegion (w->getLocalBounds()); // as its parent would: fills stay inside
        w->paintEntireComponent (g, false);
    }
    savePicture (picture, "focused_widgets");
    for (auto* w : std::initializer_list<juce::Component*> { &button, &segments, &box })
        window.removeChildComponent (w);
}

TEST_F (DesktopTest, SelectBoxPopupUsesTheBoxLook)
{
    resetActiveLegacyColours(); // the picture shows the default theme
    SelectBox box;
    // Numbering starts at 1, giving Clean 1, Warm 2 and Crunch 3. Fuzz takes 4, and the selected
    // id 2 makes Warm the ticked row.
    box.addItemList ({ "Clean", "Warm", "Crunch" }, 1);
    box.addSeparator();
    box.addItem ("Fuzz", 4);
    box.setItemEnabled (4, false);
    box.setSelectedId (2, juce::dontSendNotification);
    window.addAndMakeVisible (box);
    box.setBounds (10, 110, 180, 26);
    box.showPopup();

    juce::Component* popup = nullptr;
    // The menu opens as a desktop component of its own, so it is found by looking for a showing
    // one that isn't the test window. The height test waits until it has been laid out.
    ASSERT_TRUE (waitFor ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* d = juce::Desktop::getInstance().getComponent (i); d != &window && d->isShowing())
                popup = d;
        return popup != nullptr && popup->getHeight() > 20;
    }));
    const auto snapshot = popup->createComponentSnapshot (popup->getLocalBounds(), false);
    savePicture (snapshot, "select_box_popup");
    const auto& lc = activeLegacyColours();
    EXPECT_PIXEL (snapshot, 0, 5, lc.shellControlBorder);
    EXPECT_TRUE (containsColour (snapshot, snapshot.getBounds(), lc.shellControlActive)); // the ticked row
    EXPECT_TRUE (containsColour (snapshot, snapshot.getBounds(), lc.shellControlInactive));
    // The menu is dismissed and its messages are handled while the box still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages();
    window.removeChildComponent (&box);
}
