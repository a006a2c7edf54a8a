#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace zem::tovens
{

class ViewPicture;

/** Decides at the entry of each of the view's ticks whether its window is
    on screen and how often the tick has to run.

    Off screen (the window minimised, hidden, or unmapped by a plug-in host
    that closed the editor without destroying it) the view shows nothing:
    its picture stops passing repaints to the window, and the tick does only
    what the program needs (the stand-alone's sequencer plays on); back on
    screen the picture repaints what changed meanwhile and the tick resumes.
    A view in no window at all (drawn into pictures) counts as on screen.

    At rest (stopped, nothing sounding, no clock to follow, nothing repainted
    and no input for a second) the tick slows to a few a second until
    something changes: any repaint in the view or any mouse or key input
    brings it back to 60 Hz at once.

    The window's state is asked of the window system at most four times a
    second (each ask is a round trip to the X server), and at once after the
    window repainted while it counted as off screen. Message thread only. */
class ViewTickGate final : private juce::MouseListener, private juce::KeyListener
{
public:
    static constexpr int activeIntervalMs = 16;      // 60 Hz
    static constexpr int restIntervalMs = 250;       // stand-alone at rest
    static constexpr int hostRestIntervalMs = 100;   // plug-in at rest: its host may start the transport
    static constexpr int hiddenIntervalMs = 250;     // off screen, nothing to sequence
    static constexpr double restAfterSeconds = 1.0;  // quiet this long before the tick slows
    static constexpr double windowCheckSeconds = 0.25;

    /** What the tick sees of the program. */
    struct Activity
    {
        bool playing = false;      // the transport runs
        bool followsClock = false; // a MIDI clock may start the transport at any time
        bool sounding = false;     // voices or the preview sound
        bool sequences = false;    // the stand-alone: the tick runs the sequencer
    };

    struct Pace
    {
        bool shown = true;   // the tick's display work runs
        bool resumed = false; // on screen again since the last tick
        int intervalMs = activeIntervalMs;
    };

    /** `setInterval` restarts the view's timer; `plugIn` picks the rest rate. */
    ViewTickGate (juce::Component& view, std::function<void (int intervalMs)> setInterval, bool plugIn);
    ~ViewTickGate() override;

    /** The view's picture of itself, wired to this gate (the view takes ownership). */
    [[nodiscard]] juce::CachedComponentImage* makePicture();

    /** At the entry of a tick: whether it shows, and its next interval (the
        timer is restarted when that changes). */
    [[nodiscard]] Pace pace (const Activity& activity);
    /** Whether the window showed at the last tick. */
    [[nodiscard]] bool shows() const noexcept { return shown; }
    /** Something changed (a repaint, an input): full rate from now on for a while. */
    void noteChange();

    /** The window system's answer, replaceable by tests (true: on screen). */
    std::function<bool (const juce::Component& view)> windowShows;
    /** The clock of the rest and check timing, seconds; replaceable by tests. */
    std::function<double()> seconds;

    /** Whether the view's window is on screen now, asking the window system. */
    [[nodiscard]] static bool isOnScreen (const juce::Component& view);

private:
    void mouseMove (const juce::MouseEvent&) override { noteChange(); }
    void mouseDown (const juce::MouseEvent&) override { noteChange(); }
    void mouseDrag (const juce::MouseEvent&) override { noteChange(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { noteChange(); }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool, juce::Component*) override;
    void exposed();
    /** The picture made here while it is still the view's cached image. */
    [[nodiscard]] ViewPicture* currentPicture() const noexcept;

    juce::Component& view;
    std::function<void (int)> setInterval;
    bool plugIn;
    ViewPicture* picture = nullptr;
    bool shown = true;
    bool checkSoon = true;
    double lastCheck = -1.0e9, lastChange = 0.0;
    int interval = activeIntervalMs;

    JUCE_DECLARE_NON_COPYABLE (ViewTickGate)
};

} // namespace zem::tovens
