// The stand-alone window driven through the X server with xdotool, as a
// person would: the main view holds the keyboard focus after start and after
// clicks on a pad and a tab, so Space plays, Escape stops, and no key closes
// the window. Once in this process (where the view's state can be read) and
// once as the built program itself (which must keep running, and asks before
// its window closes over an edit no project holds).
#include "app/DrumMainWindow.h"

#include "ui/SegmentedControl.h"
#include "view/DrumPadWidget.h"

#include "XdoTool.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
/** A short silent WAV, so the workspace is not empty and no starter-pack offer opens. */
void writeSilentWav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, 480);
    buffer.clear();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, 480);
}

/** The first showing component of type T below root that passes the test. */
template <typename T>
T* findChild (juce::Component& root, const std::function<bool (T&)>& test = [] (T&) { return true; })
{
    if (auto* c = dynamic_cast<T*> (&root); c != nullptr && c->isShowing() && test (*c))
        return c;
    for (auto* child : root.getChildren())
        if (auto* found = findChild<T> (*child, test))
            return found;
    return nullptr;
}

juce::String number (int v) { return juce::String (v); }

/** Sends WM_DELETE_WINDOW to the window id given as its argument. */
const char* const closeWindowScript = R"(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
w = int(sys.argv[1])
e = Event()
e.xclient.type = 33
e.xclient.window = w
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.xclient.data[1] = 0
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
)";

class KeyboardFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.getFile().createDirectory());
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;
        ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_STATE_HOME"); // the audio log and the instance lock go below the fresh HOME too
        ::unsetenv ("XDG_RUNTIME_DIR");
        ::setenv ("TOVENS_PACK_DIR", pack().getFullPathName().toRawUTF8(), 1);
        writeSilentWav (pack().getChildFile ("kick.wav"));
    }
    void TearDown() override
    {
        ::unsetenv ("TOVENS_PACK_DIR");
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
    }

    juce::File pack() const { return home.getFile().getChildFile ("pack"); }

    juce::TemporaryFile home { "zem-focus-home" };
    juce::String savedHome;
};

/** Clicks the screen point (real pointer, real button). */
bool clickAt (juce::Point<int> p)
{
    return xdotool ({ "mousemove", "--sync", number (p.x), number (p.y), "click", "1" });
}

bool press (const char* key)
{
    return xdotool ({ "key", key });
}
} // namespace

TEST_F (KeyboardFocus, SpaceAndEscapeReachTheViewAfterStartAndAfterClicksOnAPadAndATab)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto window = std::make_unique<DrumMainWindow> ("ZEM Tovens - MIDI Sequencer");
    int quitRequests = 0;
    window->onQuitRequest = [&] { ++quitRequests; };
    auto* view = window->getView();
    ASSERT_NE (view, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && window->isShowing(); }));

    // twm gives the focus to the window under the pointer.
    waitUntilPlaced (*window);
    const auto centre = window->getScreenBounds().getCentre();
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", number (centre.x), number (window->getScreenY() + 40) }));
    ASSERT_TRUE (pumpUntil ([&] { return window->getPeer()->isFocused() && view->hasKeyboardFocus (false); }, 5000))
        << "the view has no keyboard focus after start";

    auto spaceThenEscape = [&] (const char* when) {
        SCOPED_TRACE (when);
        ASSERT_FALSE (view->isPlaying());
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer()->isFocused(); })) << "the window lost the focus";
        ASSERT_TRUE (press ("space"));
        EXPECT_TRUE (pumpUntil ([&] { return view->isPlaying(); })) << "Space did not start playback";
        ASSERT_TRUE (press ("Escape"));
        EXPECT_TRUE (pumpUntil ([&] { return ! view->isPlaying(); })) << "Escape did not stop playback";
        pumpFor (200);
        EXPECT_EQ (quitRequests, 0);
        EXPECT_TRUE (window->isShowing());
        EXPECT_TRUE (view->hasKeyboardFocus (true));
    };
    spaceThenEscape ("after start");

    // A pad takes no focus of its own; the view keeps it.
    auto* pads = findChild<DrumPadWidget> (*view);
    ASSERT_NE (pads, nullptr);
    const auto grid = pads->getScreenBounds();
    ASSERT_TRUE (clickAt ({ grid.getX() + grid.getWidth() * 3 / 8, grid.getY() + grid.getHeight() * 3 / 8 }));
    pumpFor (200);
    spaceThenEscape ("after a click on a pad");

    // The "Stutter" tab (third of seven).
    auto* tabs = findChild<zem::ui::SegmentedControl> (*view, [] (auto& c) { return c.segmentRectangles().size() == 7; });
    ASSERT_NE (tabs, nullptr);
    auto tabCentre = [&] (int index) {
        return tabs->localPointToGlobal (tabs->segmentRectangles().at ((size_t) index).getCentre()).roundToInt();
    };
    ASSERT_TRUE (clickAt (tabCentre (2)));
    ASSERT_TRUE (pumpUntil ([&] { return view->currentPage() == DrumWindow::Page::stutter; }));
    spaceThenEscape ("after a click on a tab");

    // Back to the Sampler page.
    ASSERT_TRUE (clickAt (tabCentre (1)));
    ASSERT_TRUE (pumpUntil ([&] { return view->currentPage() == DrumWindow::Page::sampler; }));
    spaceThenEscape ("after a click on another tab");

    window.reset();
}

namespace
{
/** Starts the built program and finds its window; the id, or empty when none opened. */
juce::String startProgram (juce::ChildProcess& program)
{
    // One interactive instance runs per user: each test's fresh HOME is a user of its own.
    if (! program.start (juce::StringArray { ZEM_PROGRAM }, 0))
        return {};
    juce::String windowId;
    for (int tries = 0; tries < 100 && windowId.isEmpty(); ++tries)
    {
        juce::ChildProcess search;
        // Its output holds xdotool's own X errors too (a window that went
        // during the search): only a line of digits is a window.
        if (search.start (juce::StringArray { "xdotool", "search", "--onlyvisible", "--name", "ZEM Tovens - MIDI Sequencer" }))
            for (const auto& line : juce::StringArray::fromLines (search.readAllProcessOutput()))
                if (windowId.isEmpty() && line.trim().isNotEmpty() && line.trim().containsOnly ("0123456789"))
                    windowId = line.trim();
        if (windowId.isEmpty())
            juce::Thread::sleep (100);
    }
    juce::Thread::sleep (1500); // past the start-up work, the first layout and the history's settling polls
    return windowId;
}

/** The window manager's close request (WM_DELETE_WINDOW, as a title-bar close button sends). */
void requestClose (const juce::String& windowId)
{
    juce::ChildProcess close;
    ASSERT_TRUE (close.start (juce::StringArray { "/usr/bin/python3", "-c", closeWindowScript, windowId }));
    EXPECT_TRUE (close.waitForProcessToFinish (10'000));
    EXPECT_EQ (close.getExitCode(), 0u) << close.readAllProcessOutput();
}
} // namespace

TEST_F (KeyboardFocus, TheProgramKeepsRunningThroughEscapeAndAsksBeforeItsWindowClosesOverAnEdit)
{
    juce::ChildProcess program;
    const auto windowId = startProgram (program);
    ASSERT_TRUE (windowId.isNotEmpty()) << "the program opened no window";

    // Window coordinates of the design: a pad, then the "Stutter" and "Sampler" tabs.
    auto clickInWindow = [&] (int x, int y) {
        return xdotool ({ "mousemove", "--sync", "--window", windowId, number (x), number (y), "click", "1" });
    };
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", "--window", windowId, "700", "40" }));
    for (const auto* key : { "space", "Escape", "Escape" })
        ASSERT_TRUE (press (key));
    ASSERT_TRUE (clickInWindow (1100, 300));
    for (const auto* key : { "space", "Escape" })
        ASSERT_TRUE (press (key));
    ASSERT_TRUE (clickInWindow (200, 630));
    for (const auto* key : { "space", "Escape" })
        ASSERT_TRUE (press (key));
    ASSERT_TRUE (press ("Delete")); // an edit no project holds: the selected pad emptied
    juce::Thread::sleep (1000);
    EXPECT_TRUE (program.isRunning()) << "a key closed the program";

    // Closing asks; Escape is "Cancel" and the program goes on.
    requestClose (windowId);
    juce::Thread::sleep (1500);
    ASSERT_TRUE (program.isRunning()) << "closed over an unsaved edit without asking";
    ASSERT_TRUE (press ("Escape"));
    requestClose (windowId); // asked again, once: the card that is up answers
    juce::Thread::sleep (1000);
    ASSERT_TRUE (program.isRunning());
    ASSERT_TRUE (press ("Escape"));
    juce::Thread::sleep (1000);
    EXPECT_TRUE (program.isRunning()) << "Cancel ended the program";

    // Asked once more, "Don't Save" ends it. The card sits in the middle of
    // the view (560 wide, its right edge at 1000); its buttons stand in a row
    // near its foot (y 487..517 for a message of one line, 497..527 for two),
    // "Save Project" rightmost and "Don't Save" to its left (x 704..832).
    requestClose (windowId);
    juce::Thread::sleep (1000);
    ASSERT_TRUE (program.isRunning());
    ASSERT_TRUE (clickInWindow (720 + 280 - 233, 502));
    EXPECT_TRUE (program.waitForProcessToFinish (20'000)) << "\"Don't Save\" did not end the program";
    if (program.isRunning())
        program.kill();
}

TEST_F (KeyboardFocus, AProgramWithNothingToSaveClosesWithoutAsking)
{
    juce::ChildProcess program;
    const auto windowId = startProgram (program);
    ASSERT_TRUE (windowId.isNotEmpty()) << "the program opened no window";
    for (const auto* key : { "space", "Escape", "bracketright" }) // transport and theme: nothing a project holds
        ASSERT_TRUE (press (key));
    requestClose (windowId);
    EXPECT_TRUE (program.waitForProcessToFinish (20'000)) << "closing the window did not end the program";
    if (program.isRunning())
        program.kill();
}
