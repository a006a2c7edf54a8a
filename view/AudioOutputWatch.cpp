/*
 * Keeps the sound on the default output or on a device the user picked, and keeps the list of
 * outputs and the error text in step with it. Change messages from the device manager and a timed
 * check in tick both end in scheduleRefresh, whose timer calls refreshDevice; that reopens the
 * default when needed, retries failures and then updates the list. A user's choice goes straight
 * through select. The flags deviceChanging and listRefreshing mark work in progress, so that the
 * manager's messages about this class's own changes are dropped instead of starting another
 * refresh.
 */
#include "view/AudioOutputWatch.h"

#include "engine/DrumEngine.h"
#include "view/AudioLog.h"
#include "view/DrumAudioPlayer.h"

#include <algorithm>
#include <utility>

namespace zem::tovens
{
namespace
{
    constexpr int changeCoalesceMs = 250;
    constexpr int reopenRetryMs = 500;
    constexpr int reopenRetries = 3;
    constexpr double checkIntervalMs = 2000.0; // the view's tick slows at rest, so the check counts time, not ticks
    constexpr int padCount = 16;

    juce::AudioIODeviceType* findDeviceType (juce::AudioDeviceManager& manager, const juce::String& typeName)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
            if (type->getTypeName() == typeName)
                return type;
        return nullptr;
    }

    /** Whether some type of that name still lists the output device. */
    bool isOutputListed (juce::AudioDeviceManager& manager, const juce::String& typeName, const juce::String& deviceName)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
            if (type->getTypeName() == typeName && type->getDeviceNames (false).contains (deviceName))
                return true;
        return false;
    }
} // namespace

// The manager is held by reference and keeps a pointer to this listener, so it must outlive this
// object; the destructor ends the registration.
AudioOutputWatch::AudioOutputWatch (juce::AudioDeviceManager& m) : manager (m)
{
    manager.addChangeListener (this);
}

AudioOutputWatch::~AudioOutputWatch()
{
    manager.removeChangeListener (this);
}

// Rewrites the log file before returning, so it belongs on the message thread and never in an
// audio callback. A failed write is ignored.
void AudioOutputWatch::log (const juce::String& text)
{
    AudioLog::append (AudioLog::defaultFile(), text);
}

//==============================================================================
void AudioOutputWatch::rescanDevices()
{
    // The Linux device types only learn of new or removed devices when asked
    // to scan again; this is the user asking.
    for (auto* type : manager.getAvailableDeviceTypes())
        type->scanForDevices();
    refreshList();
}

void AudioOutputWatch::refreshList()
{
    // onListChanged runs while the flag is set; a refresh started from inside it ends here instead
    // of recursing.
    if (listRefreshing)
        return;

    listRefreshing = true;
    std::vector<Device> devices;
    for (auto* type : manager.getAvailableDeviceTypes())
        for (const auto& name : type->getDeviceNames (false))
            devices.push_back ({ type->getTypeName(), name });

    // An unchanged list keeps its entries, so that a refresh never closes the
    // menu under the user's pointer; only the selection is brought in line.
    const bool itemsChanged = devices != listed || ! listedOnce;
    // The first refresh reports changed items even when no device was found, since an empty list
    // would otherwise equal the initial empty one.
    listedOnce = true;
    if (itemsChanged)
        listed = std::move (devices);

    // 0 stands for no selection: it remains when no device is open or the open one is not in the
    // list.
    shownId = 0;
    if (followDefault)
    {
        shownId = systemDefaultId;
    }
    else if (auto* device = manager.getCurrentAudioDevice())
    {
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i].typeName == device->getTypeName() && listed[i].deviceName == device->getName())
            {
                // Listed devices take the ids after systemDefaultId, so the entry at i = 2 gets
                // systemDefaultId + 3. select reverses this sum, and both must change together.
                shownId = systemDefaultId + 1 + static_cast<int> (i);
                break;
            }
    }
    if (onListChanged)
        onListChanged (itemsChanged);
    listRefreshing = false;
}

// Opens the output with this id from the list. A device that has vanished or will not open falls
// back to following the default; an unknown id leaves the device as it is and only sets the error.
void AudioOutputWatch::select (int id)
{
    if (id <= 0)
        return;

    deviceChanging = true;
    juce::String err;
    juce::String line = "select id=" + juce::String (id) + " sysDefault=" + juce::String (systemDefaultId);

    const auto index = static_cast<juce::int64> (id) - (systemDefaultId + 1);
    if (id == systemDefaultId)
    {
        followDefault = true;
        err = reopenDefaultOutput();
        line << " -> default, err=" << err;
    }
    else if (index < 0 || index >= static_cast<juce::int64> (listed.size()))
    {
        line << " -> unknown id";
        err = "Unknown output device";
    }
    else
    {
        const auto target = listed[static_cast<size_t> (index)];
        line << " target=" << target.typeName << ": " << target.deviceName;

        // The list may be older than the manager's device names, so the target is looked up again
        // before anything is switched.
        if (isOutputListed (manager, target.typeName, target.deviceName))
        {
            followDefault = false;
            chosen = target;
            // The type comes first because the manager looks up device names in its current type,
            // and the setup read below must already belong to that type.
            if (manager.getCurrentAudioDeviceType() != target.typeName)
                manager.setCurrentAudioDeviceType (target.typeName, false);

            auto setup = manager.getAudioDeviceSetup();
            setup.outputDeviceName = target.deviceName;
            err = manager.setAudioDeviceSetup (setup, true);
            line << " err=" << err;

            if (err.isNotEmpty())
            {
                // From here err holds the result of the fallback, so a working default shows no
                // error; the chosen device's own error stays only in the log line.
                followDefault = true;
                err = reopenDefaultOutput();
                line << " -> default fallback, err=" << err;
            }
        }
        else
        {
            followDefault = true;
            err = reopenDefaultOutput();
            line << " -> vanished, default fallback, err=" << err;
        }
    }

    ignoreOwnChanges();
    deviceChanging = false;
    lastError = err;
    log (line);
    refreshList();
    if (onErrorChanged)
        onErrorChanged();
}

// Opens the current type's default output without inputs and returns the error, empty on success.
// It also counts consecutive failures, which refreshDevice reads to decide on a retry.
juce::String AudioOutputWatch::reopenDefaultOutput()
{
    // select calls this with the flag already set; restoring the old value instead of clearing it
    // keeps the rest of select guarded.
    const bool wasChanging = std::exchange (deviceChanging, true);
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = {};
    const auto name = defaultOutputName();
    setup.outputDeviceName = name;

    // The false keeps this device from being stored as the user's explicit choice. Without a
    // usable name the manager picks a device itself, with no inputs and two output channels.
    juce::String err = name.isNotEmpty() ? manager.setAudioDeviceSetup (setup, false)
                                         : manager.initialiseWithDefaultDevices (0, 2);

    // The manager answers "no error" when it found nothing to open; to the
    // user that is still no sound.
    if (err.isEmpty() && manager.getCurrentAudioDevice() == nullptr)
        err = "No audio output device";

    ignoreOwnChanges();
    deviceChanging = wasChanging;
    log ("reopen default: dev=" + name + " err=" + err);

    if (err.isNotEmpty())
    {
        lastError = err;
        ++reopenFailures;
    }
    else
    {
        reopenFailures = 0;
        if (lastError.isNotEmpty())
        {
            lastError.clear();
            if (onErrorChanged)
                onErrorChanged();
        }
    }
    return err;
}

// Looks only in the manager's current device type, so after a choice from another type the default
// is that type's default. Empty when the type is not found or its default index is out of range.
juce::String AudioOutputWatch::defaultOutputName()
{
    if (auto* type = findDeviceType (manager, manager.getCurrentAudioDeviceType()))
    {
        const auto names = type->getDeviceNames (false);
        const auto index = type->getDefaultDeviceIndex (false);
        if (index >= 0 && index < names.size())
            return names[index];
    }
    return {};
}

// Doubtful cases also count as "not default": no open device, an unknown type or an invalid index
// all lead to a reopen attempt.
bool AudioOutputWatch::openDeviceIsNotDefault()
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return true;

    auto* type = findDeviceType (manager, manager.getCurrentAudioDeviceType());
    if (type == nullptr)
        return true;

    const auto names = type->getDeviceNames (false);
    const auto index = type->getDefaultDeviceIndex (false);
    return index < 0 || index >= names.size() || names[index] != device->getName();
}

void AudioOutputWatch::ignoreOwnChanges()
{
    // The manager announces every change it makes with an asynchronous
    // message, which would arrive after deviceChanging is cleared and be taken
    // for a change of the system: each failed reopen would then schedule the
    // next one and the retry limit would never hold. Delivering them now,
    // while deviceChanging is still set, lets changeListenerCallback drop them.
    manager.dispatchPendingMessages();
}

// followDefault is part of the test, so the timed check leaves a chosen device alone; its loss is
// handled when a change message leads to refreshDevice.
bool AudioOutputWatch::isIdle() const noexcept
{
    return followDefault && ! deviceChanging && ! listRefreshing && ! refreshPending && ! refreshScheduled;
}

void AudioOutputWatch::tick()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // A negative value means no check has run yet. The first call only starts the interval: with a
    // first tick at 10000 ms, one at 11900 returns early and one at 12100 checks.
    if (lastCheckMs < 0.0)
        lastCheckMs = now;
    if (now - lastCheckMs < checkIntervalMs)
        return;
    lastCheckMs = now;
    if (isIdle() && openDeviceIsNotDefault())
        scheduleRefresh (0);
}

void AudioOutputWatch::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &manager || deviceChanging || listRefreshing)
        return;
    scheduleRefresh (changeCoalesceMs);
}

// Calls made while the timer runs join the refresh already planned and do not move it: messages at
// 0, 100 and 200 ms give one refresh at about 250 ms.
void AudioOutputWatch::scheduleRefresh (int delayMs)
{
    refreshPending = true;
    if (refreshScheduled)
        return;

    refreshScheduled = true;
    refreshTimer.onFire = [this]
    {
        // Both flags are cleared before refreshDevice runs, because it may schedule a retry; with
        // refreshScheduled still set, that call would return without starting the timer.
        refreshScheduled = false;
        if (refreshPending)
        {
            refreshPending = false;
            refreshDevice();
        }
    };
    refreshTimer.startTimer (juce::jmax (1, delayMs));
}

void AudioOutputWatch::refreshDevice()
{
    if (! followDefault)
    {
        // When the chosen device goes away the manager may close it or open
        // some other device on its own; either way the output goes back to
        // following the default rather than sticking to whatever is open.
        auto* device = manager.getCurrentAudioDevice();
        // Being the manager's current device is not enough: it must also still be listed and match
        // the chosen type and name.
        const bool chosenIsOpen = device != nullptr
                                  && isOutputListed (manager, manager.getCurrentAudioDeviceType(), device->getName())
                                  && device->getTypeName() == chosen.typeName && device->getName() == chosen.deviceName;
        if (! chosenIsOpen)
        {
            followDefault = true;
            reopenDefaultOutput();
        }
    }
    else if (openDeviceIsNotDefault())
    {
        reopenDefaultOutput();
    }

    // When each attempt fails, the first failure and the two after it each plan another try 500 ms
    // later; the fourth gives up and updates the list. The count stays above the limit, so later
    // checks by tick make single attempts until a success resets it.
    if (followDefault && reopenFailures >= 1 && reopenFailures <= reopenRetries)
    {
        scheduleRefresh (reopenRetryMs);
        return;
    }
    refreshList();
}

//==============================================================================
void AudioOutputWatch::writeDiagnostics (DrumAudioPlayer& player, DrumEngine* engine)
{
    auto* device = manager.getCurrentAudioDevice();
    juce::String dump = "DIAG\n";
    dump << "defaultOutput=" << (followDefault ? 1 : 0) << "\n";
    dump << "device=" << (device != nullptr ? device->getName() : juce::String ("none")) << "\n";
    dump << "type=" << manager.getCurrentAudioDeviceType() << "\n";
    dump << "deviceRate=" << (device != nullptr ? juce::String (device->getCurrentSampleRate()) : juce::String ("?")) << "\n";
    dump << "deviceBuffer=" << (device != nullptr ? juce::String (device->getCurrentBufferSizeSamples()) : juce::String ("?")) << "\n";
    dump << "playerRate=" << juce::String (player.getSampleRate()) << "\n";
    dump << "playerBuffer=" << player.getBufferSize() << "\n";
    dump << "callbacks=" << player.getCallbackCount() << "\n";

    if (engine != nullptr)
    {
        dump << "voices=" << engine->activeVoiceCount() << "\n";
        for (int p = 0; p < padCount; ++p)
        {
            const auto& settings = engine->padSettings (p);
            // Pads are numbered from 1 in the log but from 0 in the engine. The mute and solo
            // values from the settings stand beside those the engine reports, so a difference
            // between them shows up.
            dump << "pad" << (p + 1) << ": cfgM=" << (settings.muted ? 1 : 0) << " cfgS=" << (settings.soloed ? 1 : 0)
                 << " bankM=" << (engine->isPadMuted (p) ? 1 : 0) << " bankS=" << (engine->isPadSoloed (p) ? 1 : 0)
                 << " loaded=" << (engine->padHasSample (p) ? 1 : 0) << " voices=" << engine->padVoiceCount (p) << "\n";
        }
    }
    log (dump);
}

} // namespace zem::tovens
