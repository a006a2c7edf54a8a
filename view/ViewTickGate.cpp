#include "view/ViewTickGate.h"

#include "view/ViewPicture.h"
#include "view/WindowState.h"

namespace zem::tovens
{

ViewTickGate::ViewTickGate (juce::Component& v, std::function<void (int)> restart, bool isPlugIn)
    : windowShows ([] (const juce::Component& c) { return isWindowOnScreen (c); }),
      seconds ([] { return juce::Time::getMillisecondCounterHiRes() * 0.001; }),
      view (v),
      setInterval (std::move (restart)),
      plugIn (isPlugIn)
{
    view.addMouseListener (this, true);
    view.addKeyListener (this);
    lastChange = seconds();
}

ViewTickGate::~ViewTickGate()
{
    view.removeKeyListener (this);
    view.removeMouseListener (this);
    // The view's picture outlives this gate (the component deletes it last)
    // and is repainted while the view's parts go: it calls nothing here again.
    if (auto* current = currentPicture())
    {
        current->onInvalidated = nullptr;
        current->onPaintedWhileHeld = nullptr;
    }
}

ViewPicture* ViewTickGate::currentPicture() const noexcept
{
    // The view may have been given another cached image since (or none).
    return picture != nullptr && view.getCachedComponentImage() == picture ? picture : nullptr;
}

juce::CachedComponentImage* ViewTickGate::makePicture()
{
    picture = new ViewPicture (view);
    picture->onInvalidated = [this] { noteChange(); };
    picture->onPaintedWhileHeld = [this] { exposed(); };
    return picture;
}

bool ViewTickGate::keyPressed (const juce::KeyPress&, juce::Component*)
{
    noteChange();
    return false;
}

bool ViewTickGate::keyStateChanged (bool, juce::Component*)
{
    noteChange();
    return false;
}

void ViewTickGate::noteChange()
{
    lastChange = seconds();
    if (shown && interval != activeIntervalMs)
    {
        interval = activeIntervalMs;
        if (setInterval)
            setInterval (interval);
    }
}

void ViewTickGate::exposed()
{
    // The window drew the view while it counted as off screen: ask again now.
    checkSoon = true;
    if (interval != activeIntervalMs && setInterval)
    {
        interval = activeIntervalMs;
        setInterval (interval);
    }
}

ViewTickGate::Pace ViewTickGate::pace (const Activity& activity)
{
    Pace result;
    const auto now = seconds();
    if (checkSoon || now - lastCheck >= windowCheckSeconds)
    {
        checkSoon = false;
        lastCheck = now;
        const bool onScreen = ! windowShows || windowShows (view);
        if (onScreen != shown)
        {
            shown = onScreen;
            result.resumed = onScreen;
            if (auto* current = currentPicture())
                current->setHeld (! onScreen); // back on screen: what changed meanwhile repaints
            if (onScreen)
                lastChange = now;
        }
    }
    result.shown = shown;

    if (! shown)
        result.intervalMs = activity.sequences && activity.playing ? activeIntervalMs : hiddenIntervalMs;
    else if (activity.playing || activity.followsClock || activity.sounding || now - lastChange < restAfterSeconds)
        result.intervalMs = activeIntervalMs;
    else
        result.intervalMs = plugIn ? hostRestIntervalMs : restIntervalMs;
    if (result.intervalMs != interval && setInterval)
        setInterval (result.intervalMs);
    interval = result.intervalMs;
    return result;
}

} // namespace zem::tovens
