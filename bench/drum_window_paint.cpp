// bench-libs: zem::view
//
// The whole main view painted into an image at its design size, 1440 x 932,
// as a repaint of the full window does (the view a child of what the window
// shows): every panel, ring, card and control, on each of its seven pages,
// into an ARGB picture and into an RGB one like a window's backing store. The
// view stands on a host of its own without an audio device (stand-alone role,
// transport stopped) in a scratch home folder with no samples, so it shows
// what a first start shows. The first paint of a page builds the cached
// pictures; PaintWhole is the repaint after it, PaintWhole_AllChanged a repaint
// in which everything is drawn again.
//
// The Playing benchmarks play the start-up groove on the starter pack's sounds
// (a stand-in device rendering between the ticks), frame by frame as the
// window shows it: each 60 Hz tick, then the repaint of the areas it asked
// for, painted as JUCE's X11 window paints them (tests/view/PlayingViewSupport.h).
// PlayingFrame times the tick and the repaint of one frame, PaintPlayingStep
// the repaint of a frame on which a step lands (playheads, flashes, the
// cycle bar and the sample's playhead).

#include "view/DrumAudioPlayer.h"
#include "view/DrumUiHost.h"
#include "view/DrumWindow.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "engine/TransportClock.h"
#include "ui/Fonts.h"

#include "bench/JuceBenchMain.h"
#include "tests/view/PlayingViewSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace zem::tovens;

namespace
{
/** The stand-alone side of the view without a device: nothing plays. */
class QuietHost final : public DrumUiHost
{
public:
    RingModel* getRingModel() override { return &ringModel; }
    DrumEngine* getEngine() override { return &engine; }
    TransportClock* getTransportClock() override { return &transportClock; }
    DrumAudioPlayer* getAudioPlayer() override { return &player; }
    bool isStandalone() override { return true; }

    RingModel ringModel;
    DrumEngine engine;
    TransportClock transportClock;
    DrumAudioPlayer player { engine };
};

/** Offers, choosers and message boxes that never open. */
class QuietDialogs final : public DrumWindow::Dialogs
{
public:
    void showOffer (const juce::String&, const juce::String&, std::function<void (int)>) override {}
    std::optional<juce::File> chooseFolder (const juce::String&, const juce::File&) override { return std::nullopt; }
    void showInformation (const juce::String&, const juce::String&) override {}
};

/** A scratch home folder with the updater's daily check off, for the run. */
struct ScratchHome
{
    ScratchHome()
    {
        folder = juce::File::createTempFile ("zem-bench-home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("TOVENS_PACK_DIR", folder.getChildFile ("pack").getFullPathName().toRawUTF8(), 1);
        const auto updates = folder.getChildFile (".config/ZEM Labs/Updates.json");
        updates.create();
        updates.replaceWithText ("{ \"checks_enabled\": false }");
    }
    ~ScratchHome() { folder.deleteRecursively(); }

    juce::File folder;
};

struct ViewOnDesk
{
    /** The view on a scratch home; with `withPack`, the starter pack's sounds in its workspace. */
    explicit ViewOnDesk (bool withPack = false)
    {
        if (withPack)
            juce::File (ZEM_STARTER_PACK_DIR).copyDirectoryTo (home.folder.getChildFile ("pack"));
        // JUCE reads the font files it scanned for as long as the process
        // runs, so they are written once into a home of their own that is
        // kept until the process ends, not into this desk's home.
        static const bool fonts = [] {
            const juce::String deskHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            static ScratchHome fontHome;
            zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
            ::setenv ("HOME", deskHome.toRawUTF8(), 1);
            return true;
        }();
        (void) fonts;
        ::setenv ("TOVENS_PACK_DIR", home.folder.getChildFile ("pack").getFullPathName().toRawUTF8(), 1); // the font home's went with it
        view = std::make_unique<DrumWindow> (host);
        view->setDialogs (std::make_unique<QuietDialogs>());
        view->setFileChooser ([] (const DrumWindow::FileRequest&, std::function<void (const juce::File&)> answer) { answer ({}); });
        view->setMessageFunction ([] (const juce::String&, const juce::String&) {});
        view->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
        frame.setSize (DrumWindow::designWidth, DrumWindow::designHeight);
        frame.addAndMakeVisible (*view);
    }

    /** As a window draws it: the view is a child of what the window shows. */
    void paintInto (juce::Image& image)
    {
        juce::Graphics g (image);
        frame.paintEntireComponent (g, true);
    }

    ScratchHome home;
    QuietHost host;
    std::unique_ptr<DrumWindow> view;
    juce::Component frame;
};

/** Arguments: the page, and the picture's format (0 ARGB, 1 RGB: a window's own backing store). */
void BM_DrumWindow_PaintWhole (benchmark::State& state)
{
    ViewOnDesk desk;
    desk.view->showPage (static_cast<DrumWindow::Page> (state.range (0)));
    juce::Image image (state.range (1) == 0 ? juce::Image::ARGB : juce::Image::RGB, DrumWindow::designWidth,
                       DrumWindow::designHeight, true);
    desk.paintInto (image); // builds the cached pictures
    for (auto _ : state)
    {
        desk.paintInto (image);
        benchmark::DoNotOptimize (image.getPixelAt (720, 466));
    }
    state.SetItemsProcessed (state.iterations());
}

/** A whole repaint after the view's picture went stale (as after a theme change). */
void BM_DrumWindow_PaintWhole_AllChanged (benchmark::State& state)
{
    ViewOnDesk desk;
    desk.view->showPage (static_cast<DrumWindow::Page> (state.range (0)));
    juce::Image image (juce::Image::RGB, DrumWindow::designWidth, DrumWindow::designHeight, true);
    desk.paintInto (image);
    for (auto _ : state)
    {
        desk.view->repaint();
        desk.paintInto (image);
        benchmark::DoNotOptimize (image.getPixelAt (720, 466));
    }
    state.SetItemsProcessed (state.iterations());
}
/** The start-up groove playing on the Sampler page, its first pad selected. */
struct PlayingView
{
    PlayingView() : desk (*view.view, view.host.player)
    {
        desk.play();
        for (int i = 0; i < 120; ++i) // two seconds in: every part has moved once
            desk.frame();
    }

    ViewOnDesk view { true };
    PlayingDesk desk;
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** One 60 Hz frame: the tick and the repaint of what it changed (the audio between ticks is not timed). */
void BM_DrumWindow_PlayingFrame (benchmark::State& state)
{
    PlayingView playing;
    double total = 0.0;
    std::int64_t pixels = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        playing.desk.tick();
        pixels += playing.desk.paint();
        const auto seconds = secondsSince (start);
        total += seconds;
        state.SetIterationTime (seconds);
        playing.desk.renderAudio();
    }
    state.counters["core_percent_at_60Hz"] = 100.0 * 60.0 * total / (double) state.iterations();
    state.counters["pixels_per_frame"] = (double) pixels / (double) state.iterations();
}

/** The repaint of a frame on which a step lands. */
void BM_DrumWindow_PaintPlayingStep (benchmark::State& state)
{
    PlayingView playing;
    auto& view = *playing.view.view;
    std::int64_t pixels = 0;
    for (auto _ : state)
    {
        const auto step = view.displayStep();
        for (int guard = 0; guard < 60 && view.displayStep() == step; ++guard)
        {
            playing.desk.paint();
            playing.desk.renderAudio();
            playing.desk.tick();
        }
        const auto start = std::chrono::steady_clock::now();
        pixels += playing.desk.paint();
        state.SetIterationTime (secondsSince (start));
    }
    state.counters["pixels_per_step"] = (double) pixels / (double) state.iterations();
}
} // namespace

BENCHMARK (BM_DrumWindow_PlayingFrame)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DrumWindow_PaintPlayingStep)->UseManualTime()->Unit (benchmark::kMicrosecond);

// Pages in tab order: library, sampler, stutter, mixer, fx bus, main out, settings.
BENCHMARK (BM_DrumWindow_PaintWhole)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 0, 1 } })->ArgNames ({ "page", "rgb" })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DrumWindow_PaintWhole_AllChanged)->DenseRange (0, 6)->ArgName ("page")->Unit (benchmark::kMillisecond);

ZEM_JUCE_BENCHMARK_MAIN();
