#pragma once

// Shared fixture of the main-view tests: a host of our own in either role
// (stand-alone or plug-in), a fresh HOME per test so nothing touches the
// user's settings, and painting the window into an image.

#include "view/DrumAudioPlayer.h"
#include "view/DrumUiHost.h"
#include "view/DrumWindow.h"

#include "documents/LoopExportRunner.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "engine/TransportClock.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace zem::tovens::test
{

/** A host without an audio device. In the stand-alone role it owns a player
    (never started by a device, so tests drive it by hand); in the plug-in
    role it answers like PluginDrumHost and records what the view hands over. */
class FakeHost final : public DrumUiHost
{
public:
    explicit FakeHost (bool standalone) : standaloneRole (standalone) { engine.setMasterGain (defaultMasterGain); }

    RingModel* getRingModel() override { return &ringModel; }
    DrumEngine* getEngine() override { return &engine; }
    TransportClock* getTransportClock() override { return &transportClock; }
    juce::AudioDeviceManager* getDeviceManager() override { return deviceManager; }
    DrumAudioPlayer* getAudioPlayer() override { return standaloneRole && playerEnabled ? &player : nullptr; }
    bool isStandalone() override { return standaloneRole; }

    std::int32_t getHostStep() override { return hostStep; }
    double getHostStepPosition() override { return hostPosition; }
    bool isHostSynced() override { return hostSynced; }

    void publishRingModel() override { ++publishCount; }
    juce::String getPadSamplePath (std::int32_t pad) override
    {
        return pad >= 0 && pad < 16 ? padPaths[(size_t) pad] : juce::String();
    }
    void setPadSamplePath (std::int32_t pad, const juce::String& path) override
    {
        if (pad >= 0 && pad < 16)
            padPaths[(size_t) pad] = path;
        padsSet = true;
    }
    /** As both hosts: the loop export outlives the view. */
    loop_export::LoopExportRunner* getLoopExports() override { return &loopExports; }
    /** As the processor: a host that was handed or restored a pad holds the pads. */
    bool holdsPadState() override
    {
        return ! standaloneRole && (padsSet || std::any_of (padPaths.begin(), padPaths.end(), [] (const juce::String& p) { return p.isNotEmpty(); }));
    }
    void auditionPad (std::int32_t pad, float velocity) override { auditions.push_back ({ pad, -1, velocity }); }
    /** As the processor: the kit record it keeps, only in the plug-in role. */
    std::optional<KitViewState> getHostKitViewState() override { return standaloneRole ? std::nullopt : hostKit; }
    void setHostKitViewState (const KitViewState& kit) override
    {
        hostKit = kit;
        ++kitHandOvers;
    }
    std::int32_t drainPadHits (HostPadHit* out, std::int32_t capacity) override
    {
        std::int32_t n = 0;
        for (; n < capacity && ! pendingPadHits.empty(); ++n)
        {
            out[n] = pendingPadHits.front();
            pendingPadHits.erase (pendingPadHits.begin());
        }
        return n;
    }
    std::int32_t drainRingHits (std::int32_t* out, std::int32_t capacity) override
    {
        std::int32_t n = 0;
        for (; n < capacity && ! pendingRingHits.empty(); ++n)
        {
            out[n] = pendingRingHits.front();
            pendingRingHits.erase (pendingRingHits.begin());
        }
        return n;
    }

    bool standaloneRole;
    bool playerEnabled = true;
    RingModel ringModel;
    DrumEngine engine;
    TransportClock transportClock;
    DrumAudioPlayer player { engine };
    juce::AudioDeviceManager* deviceManager = nullptr;

    std::int32_t hostStep = 0;
    double hostPosition = 0.0;
    bool hostSynced = false;
    int publishCount = 0;
    std::array<juce::String, 16> padPaths;
    bool padsSet = false;
    std::vector<HostPadHit> auditions, pendingPadHits;
    std::vector<std::int32_t> pendingRingHits;
    std::optional<KitViewState> hostKit;
    int kitHandOvers = 0;
    loop_export::LoopExportRunner loopExports; // first to go: it waits for nothing of the rest
};

/** Dialogs that never open: the pack offer stays unanswered, folder choosers
    are cancelled, message boxes are dropped. Every test view gets them, so no
    real window or modal chooser appears when a test runs the message loop. */
class QuietDialogs final : public DrumWindow::Dialogs
{
public:
    void showOffer (const juce::String&, const juce::String&, std::function<void (int)>) override {}
    std::optional<juce::File> chooseFolder (const juce::String&, const juce::File&) override { return std::nullopt; }
    void showInformation (const juce::String&, const juce::String&) override {}
};

/** Fresh HOME (so application data, caches and the default pack folder are
    new empty folders) and JUCE's message manager for each test. */
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;
        home = juce::File::createTempFile ("zem-window-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_STATE_HOME"); // the audio log goes below the fresh HOME too
        ::setenv ("TOVENS_PACK_DIR", home.getChildFile ("pack").getFullPathName().toRawUTF8(), 1);
        // The view's updater runs its daily check while it is built: tests keep it off.
        home.getChildFile (".config/ZEM Labs/Updates.json").create();
        home.getChildFile (".config/ZEM Labs/Updates.json").replaceWithText ("{ \"checks_enabled\": false }");
    }

    void TearDown() override
    {
        ::unsetenv ("TOVENS_PACK_DIR");
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    /** A view at its design size on a host in the given role. */
    std::unique_ptr<DrumWindow> makeWindow (FakeHost& h)
    {
        auto w = std::make_unique<DrumWindow> (h);
        w->setDialogs (std::make_unique<QuietDialogs>());
        // Document choosers answer "cancelled" and failures are not shown, so no dialog opens.
        w->setFileChooser ([] (const DrumWindow::FileRequest&, std::function<void (const juce::File&)> answer) { answer ({}); });
        w->setMessageFunction ([] (const juce::String&, const juce::String&) {});
        w->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
        return w;
    }

    static juce::Image paintToImage (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
    juce::String savedHome;
};

} // namespace zem::tovens::test
