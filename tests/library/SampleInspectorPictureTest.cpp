// Paints the inspector normal, zoomed in and reversed (with loop marks and a
// playhead) into build/pictures/ so that it can be looked at.
#include "library/SampleInspector.h"

#include "LibraryTestSupport.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using zem::ui::SampleInspector;

namespace
{

std::shared_ptr<zem::ui::SampleWave> drumWave()
{
    // A decaying kick-like hit with a noisy tail, 1.2 s at 48 kHz.
    const int frames = 57600;
    std::vector<float> mono ((size_t) frames);
    // The fixed seed keeps the noise, and so the pictures, the same from run to run.
    juce::Random random (3);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        // The factor on t falls from 170 to about 56 by 0.1 s and then settles near 50, which
        // gives the drop in pitch.
        const double body = std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 120.0 * std::exp (-t * 30.0)) * t);
        // The noise fades faster than the body: at 0.5 s the body's level is about 0.12 and the
        // noise's below 0.002.
        mono[(size_t) i] = (float) (0.9 * std::exp (-t * 4.0) * body + 0.15 * std::exp (-t * 9.0) * (random.nextFloat() * 2 - 1));
    }
    return zem::ui::SampleWave::fromMono (mono.data(), frames, 48000.0);
}

// Renders without a window. The image has a 10 px margin on each side, so even an inspector of
// size 0 x 0 yields a valid 20 x 20 image.
juce::Image paint (SampleInspector& inspector)
{
    juce::Image image (juce::Image::ARGB, inspector.getWidth() + 20, inspector.getHeight() + 20, true);
    juce::Graphics g (image);
    g.fillAll (zem::ui::activeLegacyColours().shellWindow);
    g.setOrigin (10, 10);
    inspector.paintEntireComponent (g, true);
    return image;
}

} // namespace

TEST (SampleInspectorPicture, NormalZoomedAndReversed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
    ZemLookAndFeel lnf;
    SampleInspector inspector;
    inspector.setLookAndFeel (&lnf);
    inspector.setSize (640, 280);
    inspector.setWave (drumWave());
    // The fields are start, end, gain, attack, release, reverse and play mode. At 48 kHz this
    // region runs from 0.1 s to 0.9 s, at -3 dB with fades of 40 ms and 250 ms.
    inspector.setParams ({ 4800, 43200, -3.0f, 40.0, 250.0, false, 0 });
    inspector.setCaption ("Kick Deep 01");
    const auto normal = paint (inspector);
    zem::test::writePicture (normal, "sample_inspector_normal");

    inspector.setZoomView (2400, 16800);
    // The handles move with the zoom, so the layout is read after setZoomView; hovering then lands
    // on the attack handle as drawn now.
    inspector.mouseMove (zem::test::mouseAt (inspector, inspector.handleLayout().attack));
    // Frame 9000 lies inside the zoomed span of 2400 to 16800, which puts the playhead in view.
    inspector.setPlayPosition (9000.0);
    const auto zoomed = paint (inspector);
    zem::test::writePicture (zoomed, "sample_inspector_zoomed");

    inspector.setZoomView (0, 57600);
    inspector.setParams ({ 4800, 43200, 2.0f, 120.0, 300.0, true, 2 });
    inspector.setPlayPosition (30000.0);
    inspector.mouseMove (zem::test::mouseAt (inspector, inspector.handleLayout().direction.getCentre()));
    const auto reversed = paint (inspector);
    zem::test::writePicture (reversed, "sample_inspector_reversed");

    inspector.setSize (300, 150); // compact chips, narrow region handles
    // 1500 of 57600 frames take only about 8 px at this width, so the handles crowd together.
    inspector.setParams ({ 20000, 21500, 0.0f, 5.0, 5.0, false, 1 });
    zem::test::writePicture (paint (inspector), "sample_inspector_compact");

    SampleInspector empty;
    empty.setSize (300, 120);
    zem::test::writePicture (paint (empty), "sample_inspector_empty");
    // JUCE requires that no component still uses a look and feel when it is deleted. Declaring lnf
    // before the inspector keeps that order as well.
    inspector.setLookAndFeel (nullptr);

    // The pictures differ where they should: the reversed one is not the normal one mirrored by accident.
    EXPECT_NE (normal.getPixelAt (200, 150), reversed.getPixelAt (200, 150));
}

TEST (SampleInspectorPicture, TinySizesPaintWithoutFault)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SampleInspector inspector;
    inspector.setWave (drumWave());
    inspector.setParams ({ 100, 50000, 0.0f, 10.0, 10.0, true, 2 });
    inspector.setPlayPosition (2000.0);
    // The sizes run from nothing at all to very wide but low, to cover layouts whose inner areas
    // have no room left.
    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 3, 3 }, std::pair { 20, 50 }, std::pair { 40, 60 },
                         std::pair { 120, 100 }, std::pair { 2000, 57 } })
    {
        inspector.setSize (w, h);
        inspector.setZoomView (1000, 1100);
        const auto image = paint (inspector);
        EXPECT_EQ (image.getWidth(), w + 20);
        // A 7 px grid samples the whole surface, and no answer may exceed zone number 11. At 0 x 0
        // the loops do not run, so there the painting itself is the test.
        for (float x = 0.0f; x < (float) w; x += 7.0f)
            for (float y = 0.0f; y < (float) h; y += 7.0f)
                EXPECT_LE (inspector.hitTest (juce::Point<float> (x, y)), 11);
    }
}
