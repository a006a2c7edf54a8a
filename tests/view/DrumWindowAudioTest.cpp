// The stand-alone's audio output row and audio log: the device list, the
// user's choice with its fall-backs, following the system default, the
// coalesced device refresh with its retries, and the log file.
//
// Most cases run against a device type of our own inside a real
// juce::AudioDeviceManager (no sound card is touched); one runs against
// JACK's dummy back end when jackd can be started here.

#include "WindowTestSupport.h"

#include <sys/stat.h>

#include "view/AudioLog.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace zem::tovens
{
/** The status line, for these tests only. */
struct AudioTestAccess
{
    // The status label shows an audio error behind the prefix "Audio: ", which the retry test
    // checks for while the error lasts and again after it clears.
    static juce::String statusLine (DrumWindow& w) { return w.parts().settings.workspaceSection.workspacePathLabel.getText(); }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{

// Decodes the raw bytes as UTF-8 and leaves line ends alone, so tests can compare CR LF exactly. A
// missing file leaves the block empty and gives an empty string, so the log can be read before
// anything was written.
juce::String readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}

// Counts matches that don't overlap: each search resumes behind the previous match. In
// "a\r\nb\r\nc" the part "\r\n" is found at 1 and 4, giving 2.
int countOf (const juce::String& text, const juce::String& part)
{
    int n = 0;
    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + part.length(), part))
        ++n;
    return n;
}

/** Pumps the message loop until `done` holds or `timeoutMs` passed. */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds without
    // dispatching anything. The window's timers and posted messages run only inside the 10 ms
    // slices below, on this same thread.
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// Runs the message loop for a fixed time, for checks that something does not happen, where there
// is no condition to wait for.
void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

//==============================================================================
class FakeOutputType;

/** An output that opens at once and plays nothing; opening fails for the
    names its type lists as failing. */
class FakeOutput final : public juce::AudioIODevice
{
public:
    // Whether opening fails is settled here, once. A later change to the type's failing list
    // affects only devices created afterwards, so a recovered device must be created anew before
    // it opens.
    FakeOutput (const juce::String& name, const juce::String& typeName, const juce::StringArray& failingNames)
        : juce::AudioIODevice (name, typeName), failing (failingNames.contains (name))
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    // A failing device returns its error before any state changes, so it stays closed. The text,
    // for example "cannot open Monitors", is what the tests expect to find in the log and in the
    // window's error.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double sr, int bs) override
    {
        if (failing)
            return "cannot open " + getName();
        outChannels = outputs;
        rate = sr;
        block = bs;
        on = true;
        return {};
    }
    void close() override { on = false; }
    bool isOpen() override { return on; }
    // Tells the callback that audio is about to start but never asks it for a block, as there is
    // no audio thread here. Tests that need real callbacks use the JACK server further down.
    void start (juce::AudioIODeviceCallback* c) override
    {
        callback = c;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        playing = true;
    }
    // The playing flag keeps a second stop, or a stop without a start, from notifying the callback
    // again.
    void stop() override
    {
        if (playing && callback != nullptr)
            callback->audioDeviceStopped();
        playing = false;
    }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return outChannels; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool failing = false, on = false, playing = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger outChannels;
    double rate = 0.0;
    int block = 0;
};

/** A device type whose outputs, default and failing devices the test sets. */
class FakeOutputType final : public juce::AudioIODeviceType
{
public:
    explicit FakeOutputType (juce::StringArray names) : juce::AudioIODeviceType ("Fake"), outputs (std::move (names)) {}

    // Nothing to scan: the test edits the public lists directly and the getters read them live, so
    // a change shows at once, with or without a notification.
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override { return wantInputs ? juce::StringArray() : outputs; }
    int getDefaultDeviceIndex (bool) const override { return defaultIndex; }
    // Matches by name against the current list, so a device that is still open but has been
    // removed from the list gives -1, as do null and any input query.
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        return asInput || d == nullptr ? -1 : outputs.indexOf (d->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Returns null for a name that has left the list, and otherwise a new device that the caller
    // owns. A listed but failing name still yields a device, whose open() then reports the error;
    // the two cases are thus told apart.
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String&) override
    {
        return outputs.contains (out) ? new FakeOutput (out, getTypeName(), failing) : nullptr;
    }

    /** Devices plugged or unplugged: the new list, announced as the OS would. */
    void replug (juce::StringArray names, int newDefault)
    {
        // Both fields change before the listeners are called, so a listener that reads the list
        // during the call sees the new names together with the new default.
        outputs = std::move (names);
        defaultIndex = newDefault;
        callDeviceChangeListeners();
    }

    // The order matters: it decides the ids in the window's box, and defaultIndex points into it.
    juce::StringArray outputs;
    // Setting this directly moves the system default without any notice; replug() moves it and
    // announces it.
    int defaultIndex = 0;
    // Names whose devices refuse to open. Read when a device is created, not when it is opened.
    juce::StringArray failing;
};

// The id of the "System Default" entry, written as 1000000 in the expected log lines. The devices
// follow in list order, so Headphones, second in the list, is defaultId + 2 or 1000002.
constexpr int defaultId = DrumWindow::systemDefaultOutputId;

} // namespace

//==============================================================================
class AudioLogTest : public ::testing::Test
{
protected:
    // createTempFile only picks an unused path, so the folder has to be made before a test can
    // write into it.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("zem-audio-log");
    // Must stay declared after folder, from which it is initialised.
    juce::File file = folder.getChildFile ("zem_tovens_audio.log");
};

TEST_F (AudioLogTest, LivesInTheUsersStateFolderWhichItCreatesForTheUserAlone)
{
    const juce::File home ("/home/someone");
    struct Case { const char* xdgStateHome; const char* folder; };
    // An empty or a relative setting falls back to .local/state under the given home; only an
    // absolute path is taken as it stands.
    for (const auto c : { Case { "", "/home/someone/.local/state" }, Case { "/var/state/someone", "/var/state/someone" },
                          Case { "relative/state", "/home/someone/.local/state" } })
        EXPECT_EQ (AudioLog::stateFolderFor (c.xdgStateHome, home), juce::File (c.folder)) << c.xdgStateHome;

    // Under this test's own state folder: the log and its folders appear with the first line.
    const auto state = folder.getChildFile ("state");
    ::setenv ("XDG_STATE_HOME", state.getFullPathName().toRawUTF8(), 1);
    // The variable is needed only for this call. The path is then held in log, so the append below
    // works after the variable is gone.
    const auto log = AudioLog::defaultFile();
    ::unsetenv ("XDG_STATE_HOME");
    EXPECT_EQ (log, state.getChildFile ("ZEM Tovens").getChildFile ("zem_tovens_audio.log"));
    ASSERT_TRUE (AudioLog::append (log, "first"));
    // The first line of a new file gets no line break in front of it.
    EXPECT_EQ (readBytes (log), "first");
    struct stat info {};
    ASSERT_EQ (::stat (log.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps the permission bits alone; 0700 lets the owner read, write and enter and
    // gives others nothing. The state folder itself is checked as well, since append had to create
    // both levels.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ASSERT_EQ (::stat (state.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (AudioLogTest, AppendsAfterALineFeedWithCrLfLineEnds)
{
    struct Case
    {
        const char* existing; // nullptr: no file yet
        const char* text;
        const char* expected;
    };
    // The break goes before the new text, not after it, and lone CR or LF become CR LF in old and
    // new text alike: "mac\rending" plus "x" gives "mac\r\nending\r\nx". The last case shows that
    // the break depends on the file existing, not on its having content: an empty file still gets
    // one.
    const Case cases[] {
        { nullptr, "reopen default: dev=A err=", "reopen default: dev=A err=" },
        { "first", "second", "first\r\nsecond" },
        { "old\r\nlines", "DIAG\nvoices=0\n", "old\r\nlines\r\nDIAG\r\nvoices=0\r\n" },
        { "mac\rending", "x", "mac\r\nending\r\nx" },
        { "", "after empty", "\r\nafter empty" },
    };
    for (const auto& c : cases)
    {
        // Each case starts without a file, so the null case really tests the creation of one.
        file.deleteFile();
        // The null line-end argument makes JUCE write the text unchanged; its default would turn
        // the lone CR and LF of these cases into CR LF before append sees them.
        if (c.existing != nullptr)
            ASSERT_TRUE (file.replaceWithText (c.existing, false, false, nullptr));
        ASSERT_TRUE (AudioLog::append (file, c.text));
        EXPECT_EQ (readBytes (file), juce::String (c.expected)) << "text: " << c.text;
    }
    // Written through a temporary file and a rename: nothing else is left beside the log.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (AudioLogTest, KeepsOnlyTheNewestWholeLinesBelowItsLimit)
{
    // The lines are 24 to 26 characters plus a two-byte break, so 400 of them come to about 11,000
    // bytes and the limit is passed many times over. Only some 35 of the newest can fit.
    constexpr juce::int64 limit = 1000;
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE (AudioLog::append (file, "event " + juce::String (i) + " some device text", limit));

    const auto text = readBytes (file);
    EXPECT_LE (file.getSize(), limit);
    // Guards against a trim that throws away far more than it must: over 500 of the 1000 bytes
    // have to remain.
    EXPECT_GT (file.getSize(), limit / 2);
    EXPECT_TRUE (text.startsWith ("event ")) << "a cut line at the start";
    EXPECT_TRUE (text.endsWith ("event 399 some device text"));
    // The space after the 0 limits the match to the very first line.
    EXPECT_FALSE (text.contains ("event 0 "));
    // The last line has no break behind it, so n whole lines hold n - 1 breaks. A cut or merged
    // line would upset the equality.
    EXPECT_EQ (countOf (text, "\r\n") + 1, countOf (text, "event "));
}

TEST_F (AudioLogTest, AHugeOldLogIsCutDownOnTheNextAppend)
{
    // About 229,000 bytes, far over the 4096 allowed below, so one single append has to bring the
    // file down, not a series of small trims.
    juce::String big;
    for (int i = 0; i < 20000; ++i)
        big << "line " << i << "\r\n";
    ASSERT_TRUE (file.replaceWithText (big, false, false, nullptr));
    ASSERT_TRUE (AudioLog::append (file, "newest", 4096));
    EXPECT_LE (file.getSize(), 4096);
    EXPECT_TRUE (readBytes (file).startsWith ("line "));
    EXPECT_TRUE (readBytes (file).endsWith ("\r\nnewest"));
}

TEST_F (AudioLogTest, AFolderThatCannotBeMadeIsIgnored)
{
    // A plain file stands where the log's folder would go.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto missing = blocker.getChildFile ("ZEM Tovens").getChildFile ("log.txt");
    // Failure comes back as false, without replacing the plain file that is in the way.
    EXPECT_FALSE (AudioLog::append (missing, "text"));
    EXPECT_FALSE (missing.exists());
    EXPECT_TRUE (blocker.existsAsFile());
}

//==============================================================================
class AudioOutputTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        auto type = std::make_unique<FakeOutputType> (juce::StringArray { "Speakers", "Headphones", "Monitors" });
        // The raw pointer is taken before the move hands the type to the manager. It stays usable
        // because the manager member keeps the type for as long as the test runs.
        fake = type.get();
        manager.addAudioDeviceType (std::move (type));
        // With a type already added, JUCE does not create the platform's own ones, so no real
        // device is opened. An empty string means success; the default index 0 opens Speakers,
        // with no inputs and two outputs.
        ASSERT_TRUE (manager.initialiseWithDefaultDevices (0, 2).isEmpty());
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        // Set before the window is made, so the window has a manager to list devices from at once.
        host.deviceManager = &manager;
        window = makeWindow (host);
        box = &window->getOutputDeviceBox();
        ASSERT_NE (box, nullptr);
    }

    void TearDown() override
    {
        // The window goes first, while the manager and host it was built on still exist.
        window.reset();
        WindowTest::TearDown();
    }

    // Gives "none" when the manager has no current device, as after a default that failed to open.
    juce::String openDevice()
    {
        auto* d = manager.getCurrentAudioDevice();
        return d != nullptr ? d->getName() : juce::String ("none");
    }
    juce::String log() { return readBytes (DrumWindow::audioLogFile()); }
    // The synchronous notification lets the window handle the choice before this returns, so tests
    // can check the result on the next line. JUCE sends nothing when the id is already the
    // selected one.
    void choose (int id) { box->setSelectedId (id, juce::sendNotificationSync); }

    juce::AudioDeviceManager manager;
    FakeOutputType* fake = nullptr;
    FakeHost host { true };
    std::unique_ptr<DrumWindow> window;
    juce::ComboBox* box = nullptr;
};

TEST_F (AudioOutputTest, ListsSystemDefaultThenEveryOutputOfEveryType)
{
    ASSERT_EQ (box->getNumItems(), 4);
    const std::pair<int, const char*> items[] {
        { defaultId, "System Default" },
        { defaultId + 1, "Fake: Speakers" },
        { defaultId + 2, "Fake: Headphones" },
        { defaultId + 3, "Fake: Monitors" },
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (box->getItemId (i), items[i].first);
        EXPECT_EQ (box->getItemText (i), items[i].second);
    }
    EXPECT_EQ (box->getSelectedId(), defaultId);
    EXPECT_TRUE (window->isFollowingDefaultOutput());
    EXPECT_EQ (box->getTooltip(), "Audio output device");
    EXPECT_EQ (window->getOutputRefreshButton().getTooltip(), "Refresh the audio output device list");
}

TEST_F (AudioOutputTest, ChoosingADeviceOpensItOrFallsBackToTheDefault)
{
    struct Case
    {
        // Names the case in failure messages.
        const char* what;
        int id;
        const char* failing;        // a device that refuses to open, or ""
        bool unplugFirst;           // the device leaves the type's list before it is chosen
        const char* expectedDevice;
        bool expectedFollowDefault;
        int expectedSelection;
        // The error the window still shows afterwards. It is empty after a successful fall-back,
        // even though the first open failed; that failure is kept in the log line only.
        const char* expectedError;
        const char* expectedLogEnd; // the last line of the log
    };
    // The err= that ends a fall-back line belongs to the default's reopening, so it is empty
    // although "cannot open Monitors" stands earlier in the line. An unknown id is the one case
    // that opens nothing: Headphones keeps playing, and its entry is selected again.
    const Case cases[] {
        { "a listed device", defaultId + 2, "", false, "Headphones", false, defaultId + 2, "",
          "select id=1000002 sysDefault=1000000 target=Fake: Headphones err=" },
        { "a device that fails", defaultId + 3, "Monitors", false, "Speakers", true, defaultId, "",
          "select id=1000003 sysDefault=1000000 target=Fake: Monitors err=cannot open Monitors -> default fallback, err=" },
        { "a vanished device", defaultId + 3, "", true, "Speakers", true, defaultId, "",
          "select id=1000003 sysDefault=1000000 target=Fake: Monitors -> vanished, default fallback, err=" },
        { "an id beyond the list", defaultId + 9, "", false, "Headphones", false, defaultId + 2, "Unknown output device",
          "select id=1000009 sysDefault=1000000 -> unknown id" },
        { "System Default", defaultId, "", false, "Speakers", true, defaultId, "",
          "select id=1000000 sysDefault=1000000 -> default, err=" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from a chosen Headphones output, except the first, which picks it.
        fake->failing = juce::StringArray();
        // Undoes what the previous case changed; otherwise a removed or failing name would carry
        // over.
        fake->outputs = { "Speakers", "Headphones", "Monitors" };
        choose (defaultId + 2);
        ASSERT_EQ (openDevice(), "Headphones");

        if (*c.failing != 0)
            fake->failing.add (c.failing);
        // Removed without a notification, so the window learns of it only while handling the
        // choice. The vanished case names no failing device, and so Monitors is removed.
        if (c.unplugFirst)
            fake->outputs.removeString (juce::String (c.failing).isEmpty() ? "Monitors" : c.failing);

        // A ComboBox reports 0 for an id that has no item, so the id beyond the list needs an
        // entry before it can reach the window.
        if (box->indexOfItemId (c.id) < 0)
            box->addItem ("Stale entry", c.id); // a list that is out of date
        choose (c.id);
        EXPECT_EQ (openDevice(), c.expectedDevice);
        EXPECT_EQ (window->isFollowingDefaultOutput(), c.expectedFollowDefault);
        EXPECT_EQ (box->getSelectedId(), c.expectedSelection);
        EXPECT_EQ (window->getAudioError(), c.expectedError);
        EXPECT_TRUE (log().endsWith (c.expectedLogEnd)) << log().getLastCharacters (200);
        // A fall-back writes two lines: the reopening logs its own line first, and the line about
        // the choice follows once the outcome is known.
        if (c.expectedFollowDefault)
            EXPECT_TRUE (log().endsWith ("reopen default: dev=Speakers err=\r\n" + juce::String (c.expectedLogEnd)));
    }
}

TEST_F (AudioOutputTest, ABurstOfDeviceChangesLeadsToOneRefresh)
{
    fake->defaultIndex = 1; // the system default moved to Headphones, silently
    // A baseline, so that lines logged before the burst don't count.
    const auto before = countOf (log(), "reopen default");
    for (int i = 0; i < 5; ++i)
        manager.sendSynchronousChangeMessage();
    EXPECT_EQ (openDevice(), "Speakers") << "refreshes wait for the burst to end";

    ASSERT_TRUE (pumpUntil ([&] { return openDevice() == "Headphones"; }, 2000));
    // Longer than the 250 ms wait after a burst, so a second refresh would have time to show up in
    // the counts below.
    pumpFor (400);
    EXPECT_EQ (countOf (log(), "reopen default: dev=Headphones err="), 1);
    EXPECT_EQ (countOf (log(), "reopen default"), before + 1);
    EXPECT_EQ (box->getSelectedId(), defaultId);
    EXPECT_TRUE (window->getAudioError().isEmpty());
}

TEST_F (AudioOutputTest, TheTimersCheckFollowsASilentChangeOfTheSystemDefault)
{
    // No notification at all: only the two-second check can notice.
    fake->defaultIndex = 2;
    ASSERT_TRUE (pumpUntil ([&] { return openDevice() == "Monitors"; }, 10000)) << log(); // 120 ticks, slower on a busy machine
    EXPECT_TRUE (log().contains ("reopen default: dev=Monitors err="));
    EXPECT_TRUE (window->isFollowingDefaultOutput());
    EXPECT_EQ (box->getSelectedId(), defaultId);

    // A device the user chose is left alone by the check.
    choose (defaultId + 1);
    ASSERT_EQ (openDevice(), "Speakers");
    // Long enough for at least one two-second check. The system default is still Monitors, so a
    // wrong follow would be visible as a change away from Speakers.
    pumpFor (2500);
    EXPECT_EQ (openDevice(), "Speakers");
    EXPECT_EQ (box->getSelectedId(), defaultId + 1);
}

TEST_F (AudioOutputTest, TheSettingsPageShowsTheOutputRow)
{
    window->showPage (DrumWindow::Page::settings);
    const auto image = paintToImage (*window);
    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile ("view_settings_audio_row.png");
    // FileOutputStream continues at the end of an existing file, so an old picture has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    // isShowing() needs the whole chain of parents to be on screen, while isVisible() looks at the
    // box's own flag, so this also passes for a window that is not on the desktop.
    EXPECT_TRUE (box->isShowing() || box->isVisible());
    EXPECT_GT (box->getWidth(), 0);
    EXPECT_GT (window->getOutputRefreshButton().getWidth(), 0);
    EXPECT_EQ (box->getText(), "System Default");
}

TEST_F (AudioOutputTest, AFailedDefaultIsRetriedThreeTimesAndTheErrorStaysUntilAReopenWorks)
{
    // Must come before replug(), since a device takes its failing state when it is created.
    fake->failing = { "Headphones" };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    fake->replug ({ "Speakers", "Headphones" }, 1);

    // Four lines are one first try plus three retries. The time check after it allows 50 ms of
    // slack: 250 + 3 * 500 - 50 = 1700 ms at the least.
    ASSERT_TRUE (pumpUntil ([&] { return countOf (log(), "reopen default: dev=Headphones err=cannot open Headphones") >= 4; }, 10000))
        << log();
    // The first try waits for the change burst (250 ms), then three retries 500 ms apart.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 250.0 + 3 * 500.0 - 50.0);
    EXPECT_EQ (window->getAudioError(), "cannot open Headphones");
    EXPECT_EQ (AudioTestAccess::statusLine (*window), "Audio: cannot open Headphones");
    EXPECT_EQ (openDevice(), "none");

    // The device recovers; the next notice reopens it and clears the error.
    fake->failing.clear();
    // The list and the default are the same as before; only the notice is new. It leads to a new
    // device, created after the failing list was cleared.
    fake->replug ({ "Speakers", "Headphones" }, 1);
    ASSERT_TRUE (pumpUntil ([&] { return openDevice() == "Headphones"; }, 3000));
    EXPECT_TRUE (window->getAudioError().isEmpty());
    EXPECT_FALSE (AudioTestAccess::statusLine (*window).startsWith ("Audio: "));
}

TEST_F (AudioOutputTest, AnUnpluggedChosenDeviceGoesBackToFollowingTheDefault)
{
    choose (defaultId + 3);
    ASSERT_EQ (openDevice(), "Monitors");
    ASSERT_FALSE (window->isFollowingDefaultOutput());

    // Monitors is gone and the default has moved to Headphones, so opening Headphones proves that
    // the current default was looked up and not the one from the start.
    fake->replug ({ "Speakers", "Headphones" }, 1);
    ASSERT_TRUE (pumpUntil ([&] { return window->isFollowingDefaultOutput(); }, 2000));
    EXPECT_TRUE (pumpUntil ([&] { return openDevice() == "Headphones"; }, 2000));
    // Lets a refresh that is still waiting rebuild the list before the entries are counted: System
    // Default plus two devices.
    pumpFor (300);
    EXPECT_EQ (box->getNumItems(), 3);
    EXPECT_EQ (box->getSelectedId(), defaultId);
}

TEST_F (AudioOutputTest, TheDiagnosticDumpDescribesDevicePlayerAndPads)
{
    // Pads count from 0 here and from 1 in the dump, so this is the pad3 line.
    host.engine.setPadMuted (2, true);
    ASSERT_TRUE (window->keyPressed (juce::KeyPress ('d')));
    const auto text = log();
    const auto dump = text.fromLastOccurrenceOf ("DIAG\r\n", true, false);
    ASSERT_TRUE (dump.isNotEmpty()) << text;
    juce::StringArray lines;
    lines.addLines (dump);
    lines.removeEmptyStrings();
    // The DIAG heading, eight device and player lines, the total of voices and one line for each
    // of 16 pads. Pad lines therefore start at lines[10], and pad3 is lines[12].
    ASSERT_EQ (lines.size(), 1 + 8 + 1 + 16);
    EXPECT_EQ (lines[1], "defaultOutput=1");
    EXPECT_EQ (lines[2], "device=Speakers");
    EXPECT_EQ (lines[3], "type=Fake");
    // Either rate the fake offers, 44100 or 48000, will do; which one the manager picks is left
    // open.
    EXPECT_TRUE (lines[4].startsWith ("deviceRate=4")) << lines[4];
    EXPECT_EQ (lines[5], "deviceBuffer=256");
    EXPECT_TRUE (lines[6].startsWith ("playerRate="));
    EXPECT_TRUE (lines[7].startsWith ("playerBuffer="));
    EXPECT_TRUE (lines[8].startsWith ("callbacks="));
    EXPECT_EQ (lines[9], "voices=0");
    EXPECT_EQ (lines[10], "pad1: cfgM=0 cfgS=0 bankM=0 bankS=0 loaded=0 voices=0");
    EXPECT_TRUE (lines[12].startsWith ("pad3: cfgM=1 cfgS=0")) << lines[12];
    EXPECT_TRUE (dump.endsWith ("voices=0\r\n"));
}

TEST_F (WindowTest, ADeviceManagerWithoutDevicesShowsTheErrorAndKeepsRunning)
{
    juce::AudioDeviceManager manager;
    // A type with an empty list keeps the manager from creating the platform's types, so no device
    // can be opened even on a machine with a sound card.
    manager.addAudioDeviceType (std::make_unique<FakeOutputType> (juce::StringArray()));
    manager.initialiseWithDefaultDevices (0, 2);
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);

    FakeHost h (true);
    h.deviceManager = &manager;
    auto w = makeWindow (h);
    auto* box = &w->getOutputDeviceBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 1);

    manager.sendSynchronousChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return w->getAudioError().isNotEmpty(); }, 2000));
    EXPECT_EQ (w->getAudioError(), "No audio output device");
    // No device name follows dev= because nothing could be opened, yet the attempt is still
    // logged.
    EXPECT_TRUE (readBytes (DrumWindow::audioLogFile()).contains ("reopen default: dev= err=No audio output device"));

    box->setSelectedId (defaultId, juce::sendNotificationSync);
    EXPECT_EQ (w->getAudioError(), "No audio output device");
    paintToImage (*w);
}

TEST_F (WindowTest, WithoutADeviceManagerNothingIsListedOrLogged)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    auto* box = &w->getOutputDeviceBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 0);
    box->setSelectedId (defaultId, juce::sendNotificationSync);
    // Without a manager the key is not consumed, and neither it nor the choice above creates the
    // log file.
    EXPECT_FALSE (w->keyPressed (juce::KeyPress ('d')));
    EXPECT_FALSE (DrumWindow::audioLogFile().exists());
}

//==============================================================================
// JACK's dummy back end: a real device type and server without a sound card.

namespace
{

/** jackd -d dummy under a server name of its own, stopped with SIGTERM when
    the test ends, or by the kernel when the test process dies first. */
class DummyJackServer
{
public:
    explicit DummyJackServer (const juce::String& name)
    {
        // Without jackd the pid stays -1, isRunning() gives false and the test is skipped.
        if (! juce::File ("/usr/bin/jackd").existsAsFile())
            return;
        // Rate and block size are fixed so that the dump can be compared exactly. These strings
        // own the characters argv points to, and both are built before the fork because allocating
        // in the child would not be async-signal-safe.
        std::vector<std::string> args { "jackd", "--no-realtime", "-n", name.toStdString(), "-d", "dummy", "-r", "48000", "-p", "256" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        // execv finds the end of the arguments by this null.
        argv.push_back (nullptr);

        pid = ::fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            // Sends the server's output and errors to nowhere, to keep them out of the test
            // output.
            const int devNull = ::open ("/dev/null", O_WRONLY);
            ::dup2 (devNull, 1);
            ::dup2 (devNull, 2);
            ::execv ("/usr/bin/jackd", argv.data());
            ::_exit (127);
        }
    }

    ~DummyJackServer()
    {
        // The guard matters: kill() with a pid of -1 would signal every process the user may
        // signal.
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            // Waiting collects the child, so the server has ended before the test goes on and no
            // zombie remains.
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
    }

    [[nodiscard]] bool isRunning()
    {
        int status = 0;
        // With WNOHANG, waitpid gives 0 only while the child still runs. A failed exec ends the
        // child with 127 and so reads as not running.
        return pid > 0 && ::waitpid (pid, &status, WNOHANG) == 0;
    }

private:
    pid_t pid = -1;
};

} // namespace

TEST_F (WindowTest, TheDeviceRowWorksWithJacksDummyBackEnd)
{
    // The process id keeps test runs at the same time from sharing one server.
    const auto serverName = "zem-test-" + juce::String (::getpid());
    ::setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
    // Clears the variable on each way out, including a failed ASSERT or the skip. Being declared
    // before the server, it is destroyed after it.
    struct RestoreEnv
    {
        ~RestoreEnv() { ::unsetenv ("JACK_DEFAULT_SERVER"); }
    } restoreEnv;

    DummyJackServer server (serverName);
    // A device type used only to see when the server is ready; the manager gets another one of its
    // own.
    std::unique_ptr<juce::AudioIODeviceType> probe (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (probe, nullptr);
    const bool up = pumpUntil ([&]
                               {
                                   pumpFor (200); // fewer "cannot connect" notes from libjack while it starts
                                   // A dead server also ends the wait, to avoid sitting out the
                                   // full 8 seconds. That is why isRunning() is asked once more
                                   // after the wait.
                                   if (! server.isRunning())
                                       return true;
                                   probe->scanForDevices();
                                   return probe->getDeviceNames (false).contains ("system");
                               },
                               8000)
                    && server.isRunning();
    if (! up)
        GTEST_SKIP() << "jackd -d dummy could not be started here";

    // The host (and its player) outlives the manager, whose device calls the player.
    FakeHost h (true);
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    manager.addAudioCallback (&h.player);
    ASSERT_EQ (manager.initialiseWithDefaultDevices (0, 2), juce::String());
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    {
        h.deviceManager = &manager;
        auto w = makeWindow (h);
        auto* box = &w->getOutputDeviceBox();
        ASSERT_NE (box, nullptr);
        ASSERT_GE (box->getNumItems(), 2);
        EXPECT_EQ (box->getItemText (0), "System Default");
        // 0 stands for "not found", as a ComboBox item cannot have that id.
        int systemId = 0;
        for (int i = 1; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == "JACK: system")
                systemId = box->getItemId (i);
        ASSERT_EQ (systemId, defaultId + 1);

        box->setSelectedId (systemId, juce::sendNotificationSync);
        EXPECT_FALSE (w->isFollowingDefaultOutput());
        EXPECT_EQ (box->getSelectedId(), systemId);
        EXPECT_TRUE (w->getAudioError().isEmpty()) << w->getAudioError();
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "system");

        // The server's audio thread drives the player; the dump reports it.
        ASSERT_TRUE (pumpUntil ([&] { return h.player.getCallbackCount() > 4; }, 4000));
        // The capital letter triggers the dump too; the fake device's test uses the small one.
        ASSERT_TRUE (w->keyPressed (juce::KeyPress ('D')));
        const auto text = readBytes (DrumWindow::audioLogFile());
        EXPECT_TRUE (text.contains ("select id=" + juce::String (systemId) + " sysDefault=1000000 target=JACK: system err=\r\n"));
        EXPECT_TRUE (text.contains ("\r\ndevice=system\r\ntype=JACK\r\ndeviceRate=48000\r\ndeviceBuffer=256\r\n")) << text;

        box->setSelectedId (defaultId, juce::sendNotificationSync);
        EXPECT_TRUE (w->isFollowingDefaultOutput());
        EXPECT_TRUE (readBytes (DrumWindow::audioLogFile()).endsWith ("reopen default: dev=system err=\r\nselect id=1000000 sysDefault=1000000 -> default, err="));
    }
    // The window is already gone at the end of the block above. The player is detached before the
    // device closes, so the manager no longer calls it.
    manager.removeAudioCallback (&h.player);
    manager.closeAudioDevice();
}
