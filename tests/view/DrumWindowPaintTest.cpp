// The playing view as its window shows it: after each 60 Hz frame only what
// the frame asked to repaint is painted over the window's last picture, and
// that picture stays what one whole repaint of the view draws.
#include "PlayingViewSupport.h"
#include "RingViewTestSupport.h"
#include "WindowTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
/** A mono 24-bit WAV: a decaying tone of `seconds` at 48 kHz. */
void writeTone (const juce::File& file, double seconds, double hz)
{
    const int frames = (int) (seconds * 48000.0);
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, (float) (0.8 * std::exp (-4.0 * i / frames) * std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0)));
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

class DrumWindowPaintTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The workspace fills the pads at start-up; the first, played by the
        // centre lane on every beat, shows in the Sampler with its playhead.
        const auto pack = home.getChildFile ("pack");
        writeTone (pack.getChildFile ("A Kick.wav"), 0.45, 60.0);
        writeTone (pack.getChildFile ("B Snare.wav"), 0.2, 220.0);
        writeTone (pack.getChildFile ("C Hat.wav"), 0.1, 3000.0);
        writeTone (pack.getChildFile ("D Tom.wav"), 0.3, 110.0);
        window = makeWindow (host);
    }

    void TearDown() override
    {
        window.reset();
        WindowTest::TearDown();
    }

    FakeHost host { true };
    std::unique_ptr<DrumWindow> window;
};
} // namespace

TEST_F (DrumWindowPaintTest, PlayingFramesRepaintLittleAndShowWhatAWholeRepaintShows)
{
    PlayingDesk desk (*window, host.player);
    desk.play();
    std::int64_t painted = 0;
    int frames = 0;
    const auto firstStep = window->displayStep();
    for (int second = 0; second < 3; ++second)
    {
        for (int i = 0; i < 60; ++i, ++frames)
        {
            painted += desk.frame();
            // A part not repainted would be off by tens of levels; JUCE's edges
            // of paths that run past a repainted area's right end by a level.
            if (i % 20 == 19)
                ASSERT_LE (largestDifference (desk.screen, desk.wholePicture()), 2) << "frame " << frames;
        }
    }
    EXPECT_NE (window->displayStep(), firstStep);

    // Flashing pads with their mute and solo corners lit (a flash leaves the
    // corners and the ring markers as they are).
    auto& grid = window->parts().pads.padGrid;
    grid.pads[0].soloed = true;
    grid.pads[1].muted = true;
    grid.pads[1].soloed = true;
    grid.repaint();
    for (int i = 0; i < 60; ++i, ++frames)
    {
        painted += desk.frame();
        if (i % 10 == 9)
            ASSERT_LE (largestDifference (desk.screen, desk.wholePicture()), 2) << "frame " << frames;
    }
    // Steps, flashes and the moving lines repaint a few thousand pixels a
    // frame, well under a tenth of the window's 1.3 million.
    EXPECT_GT (painted, 0);
    EXPECT_LT (painted / frames, 40'000);
}
