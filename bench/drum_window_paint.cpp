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

#include "view/DrumAudioPlayer.h"
#include "view/DrumUiHost.h"
#include "view/DrumWindow.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "engine/TransportClock.h"
#include "ui/Fonts.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
    ViewOnDesk()
    {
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
} // namespace

// Pages in tab order: library, sampler, stutter, mixer, fx bus, main out, settings.
BENCHMARK (BM_DrumWindow_PaintWhole)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 0, 1 } })->ArgNames ({ "page", "rgb" })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DrumWindow_PaintWhole_AllChanged)->DenseRange (0, 6)->ArgName ("page")->Unit (benchmark::kMillisecond);

ZEM_JUCE_BENCHMARK_MAIN();
