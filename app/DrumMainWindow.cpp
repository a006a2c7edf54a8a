/*
 * Builds the program's window around a design of fixed size and passes keys and keyboard focus on
 * to the view. The constructor works in a fixed order: host, view and scaler each need the one
 * before, and the opening size needs the frame, which is read once the title bar is chosen. The
 * destructor takes the same chain apart from the other end.
 */
#include "app/DrumMainWindow.h"

#include "theme/LegacyColourSet.h"

#include <algorithm>

namespace zem::tovens
{

juce::BorderSize<int> windowsize::frameOrDefault (std::optional<juce::BorderSize<int>> nativeFrame)
{
    return nativeFrame ? *nativeFrame : juce::BorderSize<int> (40, 8, 8, 8);
}

juce::Point<int> windowsize::availableSize (std::optional<juce::Rectangle<int>> displayUserArea,
                                            juce::BorderSize<int> frame)
{
    if (! displayUserArea)
        return { maxWidth, maxHeight };
    // A user area of 1920 x 1080 with the default frame leaves 1920 - 16 - 16 = 1888 by 1080 - 48
    // - 8 = 1024, enough for the whole design.
    return { displayUserArea->getWidth() - frame.getLeftAndRight() - 16,
             displayUserArea->getHeight() - frame.getTopAndBottom() - 8 };
}

juce::Point<int> windowsize::initialSize (std::optional<juce::Rectangle<int>> displayUserArea,
                                          juce::BorderSize<int> frame)
{
    const auto room = availableSize (displayUserArea, frame);
    // On a very small display the frame and margin can exceed the user area, so negative room is
    // raised to 0 before fitting.
    return zem::ui::ScaleToFit::fitSize (designWidth, designHeight, { std::max (room.x, 0), std::max (room.y, 0) });
}

namespace
{
void requestQuit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

DrumMainWindow::DrumMainWindow (const juce::String& title)
    : juce::DocumentWindow (title, zem::ui::activeLegacyColours().shellWindow, juce::DocumentWindow::allButtons, true)
{
    host = std::make_unique<AppDrumHost>();
    view = std::make_unique<DrumWindow> (*host);
    scaler = std::make_unique<zem::ui::ScaleToFit> (*view, windowsize::designWidth, windowsize::designHeight);
    scaler->setMaxScale (windowsize::maxContentScale);
    tooltips = std::make_unique<zem::ui::HoverTooltips>();
    tooltips->setLookAndFeel (&view->getLookAndFeel());
    tooltips->watch (*this);
    // The scaler stays owned by its unique_ptr, and false keeps the window from resizing itself to
    // its content.
    setContentNonOwned (scaler.get(), false);

    setUsingNativeTitleBar (true);
    setResizable (true, false);

    std::optional<juce::BorderSize<int>> nativeFrame;
    // The native frame may not be known yet at this point; nativeFrame then stays empty and the
    // default frame is used.
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            nativeFrame = *frame;
    const auto frame = windowsize::frameOrDefault (nativeFrame);

    setResizeLimits (windowsize::minWidth, windowsize::minHeight, windowsize::maxWidth, windowsize::maxHeight);

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    const auto size = windowsize::initialSize (userArea, frame);
    centreWithSize (size.x, size.y);
    onQuitRequest = requestQuit;
    setVisible (true);
    view->holdKeyboardFocus();
}

DrumMainWindow::~DrumMainWindow()
{
    tooltips.reset();
    // Only detaches the scaler, which the window does not own; it must happen before the scaler is
    // deleted.
    clearContentComponent();
    scaler.reset();
    view.reset();
    host.reset();
}

bool DrumMainWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && isFullScreen())
    {
        setFullScreen (false);
        // The view gets Escape here as well, but its answer is not used: leaving full screen has
        // already consumed the key.
        if (view != nullptr)
            view->keyPressed (key);
        return true;
    }
    return view != nullptr && view->keyPressed (key);
}

void DrumMainWindow::closeButtonPressed()
{
    if (onQuitRequest)
        onQuitRequest();
}

void DrumMainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    // The view is null before the constructor has made it and once the destructor has dropped it,
    // so focus callbacks arriving then must do nothing.
    if (view != nullptr && isActiveWindow())
        view->holdKeyboardFocus();
}

void DrumMainWindow::focusGained (FocusChangeType cause)
{
    juce::DocumentWindow::focusGained (cause);
    if (view != nullptr)
        view->holdKeyboardFocus();
}

} // namespace zem::tovens
