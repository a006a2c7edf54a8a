#pragma once

// A playing stand-alone view frame by frame, as its window shows it: the
// 60 Hz tick, the audio rendered between ticks by a stand-in device, the pad
// grid's 33 ms flash timer, and after each tick the areas the view asked to
// repaint painted the way JUCE's X11 window does it (the areas cleared in an
// ARGB picture of the window, then the window's component drawn under a clip
// of exactly those areas). Shared by the view's tests and its benchmarks; no
// test framework in here.

#include "view/DrumAudioPlayer.h"
#include "view/DrumWindow.h"

#include "tests/support/StandInDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace zem::tovens
{

/** Reaches the view's tick and clocks, and the parts a playing frame changes. */
struct DrumWindowPaintProbe
{
    static void tick (DrumWindow& w) { w.tick(); }
    static void togglePlay (DrumWindow& w) { w.togglePlay(); }
    static DrumPadWidget& pads (DrumWindow& w) { return w.parts().pads.padGrid; }
    static TovensRing& rings (DrumWindow& w) { return w.parts().rings.ringView; }
    static int timerInterval (const DrumWindow& w) { return w.tickIntervalMs(); }
    /** The steady clock of the tick by hand; the millisecond counter stays the real one. */
    static void setSteadyClock (DrumWindow& w, const std::int64_t& nanos)
    {
        w.setSteadyClock ([&nanos] { return nanos; });
    }
};

/** Stands in for the window: collects the repaints that reach its top-level
    component (installed as that component's cached image, which JUCE hands
    every repaint of the component and its children). */
class WindowRepaints final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        whole = true;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    /** Paints what was asked for since the last call into `screen`, as JUCE's
        X11 window does; returns the number of pixels painted. */
    std::int64_t paintPending (juce::Component& top, juce::Image& screen)
    {
        auto regions = std::exchange (areas, {});
        if (std::exchange (whole, false))
            regions = top.getLocalBounds();
        regions.clipTo (top.getLocalBounds());
        if (regions.isEmpty())
            return 0;
        for (const auto& r : regions)
            screen.clear (r);
        {
            juce::LowLevelGraphicsSoftwareRenderer context (screen, {}, regions);
            juce::Graphics g (context);
            top.paintEntireComponent (g, true);
        }
        std::int64_t pixels = 0;
        for (const auto& r : regions)
            pixels += (std::int64_t) r.getWidth() * r.getHeight();
        return pixels;
    }

    void forget()
    {
        areas.clear();
        whole = false;
    }

private:
    juce::RectangleList<int> areas;
    bool whole = false;
};

/** A stand-alone view playing on a stand-in device at 48 kHz with 256-frame
    blocks, one 60 Hz frame at a time. The view must stay alive while the desk
    does; the desk holds it in a window-sized top-level component of its own. */
class PlayingDesk
{
public:
    PlayingDesk (DrumWindow& v, DrumAudioPlayer& p) : view (v), player (p)
    {
        top.setSize (v.getWidth(), v.getHeight());
        top.setVisible (true); // only visible components pass repaints on
        top.addAndMakeVisible (view);
        repaints = new WindowRepaints();
        top.setCachedComponentImage (repaints); // owned by the component
        DrumWindowPaintProbe::setSteadyClock (view, nanos);
        player.audioDeviceAboutToStart (&device);
        render (256);
        DrumWindowPaintProbe::tick (view);
        showWhole();
    }

    ~PlayingDesk()
    {
        player.audioDeviceStopped();
        top.removeChildComponent (&view);
    }

    void play() { DrumWindowPaintProbe::togglePlay (view); }

    /** One tick (with the pads' flash timer every second tick, 33 ms), the
        audio up to the next tick, then the repaint; returns the pixels painted. */
    std::int64_t frame()
    {
        tick();
        renderAudio();
        return paint();
    }

    /** The message thread's part of a frame before its repaint: the view's
        tick and, every second frame, the pad grid's flash timer. */
    void tick()
    {
        nanos += 16'666'667;
        DrumWindowPaintProbe::tick (view);
        auto& pads = DrumWindowPaintProbe::pads (view);
        if (++frames % 2 == 0 && pads.isTimerRunning())
            pads.timerCallback();
    }

    /** The audio thread's part: 1/60 s of audio. */
    void renderAudio() { render (800); }

    /** The repaint of what the frames since the last one asked for. */
    std::int64_t paint() { return repaints->paintPending (top, screen); }

    /** The window as one repaint of everything draws it now (every part drawn
        again, not copied from the view's picture); the desk's picture becomes that. */
    juce::Image wholePicture()
    {
        view.repaint();
        repaints->forget();
        juce::Image image (juce::Image::ARGB, top.getWidth(), top.getHeight(), true);
        {
            juce::Graphics g (image);
            top.paintEntireComponent (g, true);
        }
        return image;
    }

    /** Brings the desk's picture up to date with one whole repaint. */
    void showWhole() { screen = wholePicture(); }

    DrumWindow& view;
    DrumAudioPlayer& player;
    juce::Component top;
    WindowRepaints* repaints = nullptr;
    juce::Image screen { juce::Image::ARGB, 1, 1, true };
    zem::test::StandInDevice device { 48000.0, 256 };
    std::int64_t nanos = 1'000'000'000;
    int frames = 0;

private:
    void render (int n)
    {
        std::vector<float> left (256), right (256);
        float* out[] = { left.data(), right.data() };
        while (n > 0)
        {
            const int block = std::min (n, 256);
            player.audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, block, {});
            n -= block;
        }
    }
};

} // namespace zem::tovens
