#pragma once

// The stand-alone's audio output: the device list, the user's choice, and
// keeping that choice working as devices come and go. The device belongs to
// the host; this only talks to its juce::AudioDeviceManager.
//
// It follows the system default output until the user picks a device. A
// chosen device that fails or vanishes falls back to the default; a failed
// reopen of the default is retried three times at 500 ms, and a check every
// two seconds (at the first tick after) notices when the system default itself moves.
// Bursts of the manager's change messages are coalesced into one refresh
// 250 ms after the first. Nothing is stored: every start follows the default
// again. Message thread only.

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <vector>

namespace zem::tovens
{

class DrumAudioPlayer;
class DrumEngine;

class AudioOutputWatch final : private juce::ChangeListener
{
public:
    /** The list's id of "System Default"; device i of the list has id + 1 + i. */
    static constexpr int systemDefaultId = 1000000;

    struct Device
    {
        juce::String typeName, deviceName;
        bool operator== (const Device&) const = default;
    };

    /** Listens to the manager's changes until destroyed. */
    explicit AudioOutputWatch (juce::AudioDeviceManager& manager);
    ~AudioOutputWatch() override;

    /** The list or its selection changed; `itemsChanged` when the entries themselves did. */
    std::function<void (bool itemsChanged)> onListChanged;
    /** The error shown in the status line changed. */
    std::function<void()> onErrorChanged;

    /** Rebuilds the list from the manager (an unchanged list keeps its entries). */
    void refreshList();
    /** The user asks for a rescan: every device type looks for new or removed devices. */
    void rescanDevices();
    /** The user's choice: systemDefaultId or a device of the list. */
    void select (int id);
    /** One tick of the view; the first after two seconds since the last check checks that the open output is still the default. */
    void tick();

    [[nodiscard]] const std::vector<Device>& devices() const noexcept { return listed; }
    /** The id to show selected: systemDefaultId, a device's, or 0 for none. */
    [[nodiscard]] int selectedId() const noexcept { return shownId; }
    [[nodiscard]] bool isFollowingDefault() const noexcept { return followDefault; }
    /** The last device error; empty while the output works. */
    [[nodiscard]] const juce::String& error() const noexcept { return lastError; }

    /** Appends the device, player and engine state to the audio log ("D"). */
    void writeDiagnostics (DrumAudioPlayer& player, DrumEngine* engine);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    juce::String reopenDefaultOutput();
    [[nodiscard]] juce::String defaultOutputName();
    [[nodiscard]] bool openDeviceIsNotDefault();
    /** Whether the tick's check may run now: following the default, no change, list rebuild or refresh under way. */
    [[nodiscard]] bool isIdle() const noexcept;
    void scheduleRefresh (int delayMs);
    void refreshDevice();
    void ignoreOwnChanges();
    void setError (const juce::String& error);
    static void log (const juce::String& text);

    juce::AudioDeviceManager& manager;
    std::vector<Device> listed;
    int shownId = 0;
    juce::String lastError;
    bool followDefault = true;        // the output follows the system default output
    bool deviceChanging = false;      // this is changing the device itself
    bool listRefreshing = false;      // the list is being rebuilt
    bool refreshPending = false;      // a device refresh has been asked for
    bool refreshScheduled = false;    // a deferred refresh is scheduled
    int reopenFailures = 0;           // consecutive failed reopens of the default output
    double lastCheckMs = -1.0;        // millisecond counter at the last default check, negative before the first tick
    bool listedOnce = false;          // the list was built at least once
    Device chosen;                    // the device the user picked while not following the default

    /** Fires once after the delay it was started with; dies with the watch. */
    struct RefreshTimer final : juce::Timer
    {
        std::function<void()> onFire;
        void timerCallback() override
        {
            stopTimer();
            if (onFire)
                onFire();
        }
    };
    RefreshTimer refreshTimer;

    JUCE_DECLARE_NON_COPYABLE (AudioOutputWatch)
};

} // namespace zem::tovens
