// A sound named in Japanese with an emoji, as the program shows it: on a pad
// of the grid, in the Sampler's title and in a row of the sample library,
// all with the look-and-feel the main view makes the default. Painted into
// build/pictures/names-in-other-scripts.png to be looked at; the test fails
// when a name is drawn as the theme font's empty boxes.
#include "cards/SamplePadCard.h"
#include "library/SampleLibrary.h"
#include "theme/LegacyColourSet.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/FallbackTypeface.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"
#include "view/DrumPadWidget.h"

#include "tests/support/Pictures.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

namespace
{
const juce::String soundName = juce::String::fromUTF8 ("\xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf \xf0\x9f\xa5\x81"); // キック 🥁

/** Dark pixels of the area (text on the light fills). */
int ink (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.35f ? 1 : 0;
    return n;
}

/** The same picture with the name's characters as the theme font draws them alone (boxes). */
juce::String boxesOf (const juce::String& name)
{
    juce::String boxes;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        boxes += juce::CharacterFunctions::isWhitespace (*p) ? juce::String (" ") : juce::String::charToString (0x10fffd);
    return boxes;
}
} // namespace

TEST (NamesInOtherScriptsPicture, PadSamplerTitleAndLibraryRowDrawTheNameWithAFallbackFont)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
    ZemLookAndFeel lookAndFeel;
    zem::ui::DefaultLookAndFeel scope (lookAndFeel);

    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    zem::test::writeWav (folder.getFile().getChildFile (soundName + ".wav"), zem::test::WavEncoding::pcm16, 1, 4800,
                         48000.0, zem::test::drumHit (48000.0));

    const auto paintAll = [&] (const juce::String& name)
    {
        DrumPadWidget pads;
        pads.setSize (720, 480);
        pads.setPadName (12, name);
        pads.setPadLoaded (12, true);

        zem::ui::SamplePadCard sampler;
        sampler.setSize (640, 220);
        sampler.setSampleName (name);

        zem::ui::SampleLibrary library;
        library.setSize (1100, 200);
        library.setLibraryFolder (folder.getFile());

        juce::Image image (juce::Image::RGB, 1100, 480 + 220 + 200, true);
        juce::Graphics g (image);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        const auto paintAt = [&g] (juce::Component& c, int y)
        {
            // Clipped to the component: fillAll covers the whole clip.
            const juce::Graphics::ScopedSaveState keep (g);
            g.setOrigin (0, y);
            g.reduceClipRegion (c.getLocalBounds());
            c.paintEntireComponent (g, true);
        };
        paintAt (pads, 0);
        paintAt (sampler, 480);
        if (name == soundName) // the library lists the file under its real name only
            paintAt (library, 480 + 220);
        return image;
    };

    const auto picture = paintAll (soundName);
    zem::test::savePicture (picture, "names-in-other-scripts");

    // Every character has a face with a glyph of its own.
    auto* typeface = dynamic_cast<zem::ui::FallbackTypeface*> (zem::ui::uiFont (14.0f).getTypefacePtr().get());
    ASSERT_NE (typeface, nullptr);
    for (auto p = soundName.getCharPointer(); ! p.isEmpty(); ++p)
        EXPECT_TRUE (zem::ui::faceHasGlyph (*typeface, *p)) << (int) *p;

    // The top-left pad (pad 12) shows ink where its name stands, and differently from boxes.
    const auto boxes = paintAll (boxesOf (soundName));
    const juce::Rectangle<int> padName { 20, 40, 140, 50 };
    EXPECT_GT (ink (picture, padName, zem::ui::activeLegacyColours().shellCard), 30);
    int differing = 0;
    for (int y = 0; y < 480 + 220; ++y)
        for (int x = 0; x < 1100; ++x)
            differing += picture.getPixelAt (x, y) != boxes.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100) << "the name looks like the empty boxes";
}
