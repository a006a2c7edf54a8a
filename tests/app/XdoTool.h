#pragma once

// Real X input for the desktop tests: xdotool moves the pointer, clicks and
// presses keys through the X server (XTEST), as a person would. While it
// runs, the calling thread keeps the JUCE message loop going, so a window of
// this process receives the events.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::tovens::test
{

/** Runs xdotool with the arguments, pumping messages meanwhile; true when it ended with 0. */
inline bool xdotool (const juce::StringArray& args, int timeoutMs = 10'000)
{
    juce::StringArray command { "xdotool" };
    command.addArray (args);
    juce::ChildProcess child;
    if (! child.start (command, 0))
        return false;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (child.isRunning())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            child.kill();
            return false;
        }
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->runDispatchLoopUntil (5);
        else
            juce::Thread::sleep (5);
    }
    return child.getExitCode() == 0;
}

/** Pumps messages until done() holds or the time is up. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

/** Lets pending messages run for a while. */
inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

/** Waits until the window has stood at one place on screen for half a
    second: the window manager may still move a window just after it shows,
    and a pointer placed before that ends up beside where it was meant. */
inline bool waitUntilPlaced (juce::Component& window, int timeoutMs = 4000)
{
    auto place = window.getScreenBounds();
    auto stillSince = juce::Time::getMillisecondCounter();
    return pumpUntil ([&] {
        const auto now = juce::Time::getMillisecondCounter();
        if (window.getScreenBounds() != place)
        {
            place = window.getScreenBounds();
            stillSince = now;
        }
        return now - stillSince >= 500;
    }, timeoutMs);
}

} // namespace zem::tovens::test
