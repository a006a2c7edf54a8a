// bench-libs: zem::cards
// One full paint of the sixteen-strip mixer (128 image-cached controls, 80
// value labels, badges and captions) into an Image, as the main view's mixer
// page draws it on a 60 Hz frame (16.7 ms; target under 2 ms).
#include "cards/MixerWidget.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** JUCE and the fonts, once for the whole run. */
void ensureJuce()
{
    static const bool fonts = [] {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        return true;
    }();
    (void) fonts;
}

/** A mixer at the main view's page size with every strip showing values and activity. */
struct BusyMixer
{
    ZemLookAndFeel look;
    zem::ui::MixerWidget mixer;

    BusyMixer()
    {
        mixer.setLookAndFeel (&look);
        mixer.setBounds (0, 0, 1380, 420);
        mixer.setSendName (0, "Aux A");
        mixer.setSendName (1, "Aux B");
        mixer.setSendTapText (0, "Pre Fader");
        mixer.setSendTapText (1, "Post Fader");
        for (int ch = 0; ch < 16; ++ch)
        {
            mixer.setVolume (ch, -60.0 + ch * 4.4);
            mixer.setPan (ch, -1.0 + ch / 7.5);
            mixer.setSend (ch, 0, ch / 15.0);
            mixer.setSend (ch, 1, 1.0 - ch / 15.0);
            mixer.setCutoff (ch, ch / 15.0);
            mixer.setMute (ch, ch % 3 == 0);
            mixer.setChannelActivity (ch, (float) (ch % 5) / 4.0f, juce::Colour (0xffe04038));
        }
    }

    ~BusyMixer() { mixer.setLookAndFeel (nullptr); }

    void paintInto (juce::Image& image)
    {
        juce::Graphics g (image);
        mixer.paintEntireComponent (g, false);
    }

    /** Drops every control's cached image, as a theme change or a first paint does. */
    void invalidateCaches()
    {
        for (int ch = 0; ch < 16; ++ch)
        {
            auto& st = mixer.strip (ch);
            for (juce::Component* c : std::initializer_list<juce::Component*> {
                     &st.volume, &st.pan, &st.sendA, &st.sendB, &st.cutoff, &st.filterButton, &st.muteButton,
                     &st.soloButton })
                c->repaint();
        }
    }
};
} // namespace

// The steady frame: the controls' images are cached, only the widget, labels and badges draw.
static void BM_MixerPaint_Cached (benchmark::State& state)
{
    ensureJuce();
    BusyMixer busy;
    juce::Image image (juce::Image::ARGB, 1380, 420, true);
    busy.paintInto (image); // fills the caches
    for (auto _ : state)
    {
        busy.paintInto (image);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_MixerPaint_Cached)->Unit (benchmark::kMicrosecond);

// The worst frame: all 128 control images are redrawn (after a theme change or the first show).
static void BM_MixerPaint_AllControlsRedrawn (benchmark::State& state)
{
    ensureJuce();
    BusyMixer busy;
    juce::Image image (juce::Image::ARGB, 1380, 420, true);
    for (auto _ : state)
    {
        busy.invalidateCaches();
        busy.paintInto (image);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_MixerPaint_AllControlsRedrawn)->Unit (benchmark::kMicrosecond);

// The usual timer frame: all sixteen activity badges change; the window repaints their
// areas in one paint clipped to them, as the peer merges the invalidated rectangles.
static void BM_MixerPaint_ActivityBadges (benchmark::State& state)
{
    ensureJuce();
    BusyMixer busy;
    juce::Image image (juce::Image::ARGB, 1380, 420, true);
    busy.paintInto (image);
    juce::RectangleList<int> badges;
    for (int ch = 0; ch < 16; ++ch)
        badges.addWithoutMerging (busy.mixer.badgeArea (ch));
    float level = 0.0f;
    for (auto _ : state)
    {
        level = level > 0.9f ? 0.0f : level + 0.1f;
        for (int ch = 0; ch < 16; ++ch)
            busy.mixer.setChannelActivity (ch, level, juce::Colour (0xff30c060));
        juce::Graphics g (image);
        g.reduceClipRegion (badges);
        busy.mixer.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_MixerPaint_ActivityBadges)->Unit (benchmark::kMicrosecond);

ZEM_JUCE_BENCHMARK_MAIN();
