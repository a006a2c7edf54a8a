#pragma once

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <ostream>

namespace juce
{
// Failed colour comparisons print as AARRGGBB.
inline void PrintTo (const Colour& c, std::ostream* os) { *os << c.toDisplayString (true); }
} // namespace juce

namespace zem::ui::test
{

/** A legacy set in which every colour the kit draws with is distinct, so a
    pixel tells which colour painted it. */
inline LegacyColourSet distinctColours()
{
    auto set = LegacyColourSet::defaults();
    set.shellWindow = juce::Colour (0xff101010);
    set.shellCard = juce::Colour (0xff202840);
    set.shellElevated = juce::Colour (0xff404860);
    set.shellBorder = juce::Colour (0xff707070);
    set.shellText = juce::Colour (0xfff0f0f0);
    set.shellTextDim = juce::Colour (0xff909090);
    set.shellAccent = juce::Colour (0xffe0a830);
    set.shellAccentAlert = juce::Colour (0xffe04038);
    set.shellAccentScale = juce::Colour (0xff3b92f0);
    set.shellControlActive = juce::Colour (0xff30c060);
    set.shellControlInactive = juce::Colour (0xff182030);
    set.shellControlBorder = juce::Colour (0xff5060a0);
    set.shellCheckboxMark = juce::Colour (0xffffffff);
    set.chordCellFill = juce::Colour (0xffc8c8c8);
    set.chordCellOutline = juce::Colour (0xff303030);
    return set;
}

/** JUCE, the embedded fonts and a known theme state for each test. */
class WidgetTest : public ::testing::Test
{
protected:
    WidgetTest()
    {
        registerEmbeddedFonts (builtInFonts());
        ThemeManager::instance().resetToDefault();
        LegacyColourSet::makeActive (distinctColours());
    }

    ~WidgetTest() override
    {
        drainMessages();
        ThemeManager::instance().resetToDefault();
        resetActiveLegacyColours();
    }

    static const LegacyColourSet& colours() { return activeLegacyColours(); }
    static juce::Colour onActive() { return ThemeManager::instance().colour ("text.onActive"); }

    /** Runs whatever is queued on the message thread (deferred deletions). */
    static void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    /** The component painted (with its children) over a "shell.window" background. */
    static juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, std::max (c.getWidth(), 1), std::max (c.getHeight(), 1), true);
        juce::Graphics g (image);
        g.fillAll (activeLegacyColours().shellWindow);
        c.paintEntireComponent (g, false);
        return image;
    }

    /** A synthetic mouse event on the component. */
    static juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                   juce::Point<float> downAt = { -1.0f, -1.0f }, bool dragged = false,
                                   int clicks = 1)
    {
        if (downAt.x < 0.0f)
            downAt = at;
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt,
                                 now, clicks, dragged);
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys shiftLeft()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    }

    static juce::KeyPress key (int code, bool shift = false)
    {
        return juce::KeyPress (code, shift ? juce::ModifierKeys::shiftModifier : 0, 0);
    }

    /** Writes an image to build/pictures/<name>.png for looking at. */
    static void savePicture (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

private:
    juce::ScopedJuceInitialiser_GUI gui;
};

/** Equal but for the rounding of premultiplied pixels. */
inline bool nearly (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Whether some pixel inside the area has the colour (glyph stems are fully covered). */
inline bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (nearly (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

/** The opaque colour of `over` blended onto `under` at the over colour's alpha. */
inline juce::Colour blended (juce::Colour under, juce::Colour over)
{
    return under.overlaidWith (over);
}

} // namespace zem::ui::test

#define EXPECT_PIXEL(image, x, y, colour)                                                                   \
    EXPECT_PRED2 ([] (juce::Colour a, juce::Colour b) { return ::zem::ui::test::nearly (a, b); },          \
                  (image).getPixelAt ((x), (y)), (colour))                                                  \
        << "pixel (" << (x) << ", " << (y) << ")"
