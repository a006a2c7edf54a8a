// The stand-alone's audio output row: the device list, the user's choice, and
// keeping that choice working as devices come and go. The device itself
// belongs to the host; the view only talks to its juce::AudioDeviceManager.
//
// The view follows the system default output until the user picks a device.
// A chosen device that fails or vanishes falls back to the default; a failed
// reopen of the default is retried three times at 500 ms, and the timer's
// two-second check (isOutputWatchIdle + openDeviceIsNotDefault) notices when
// the system default itself moves. Bursts of the manager's change messages
// are coalesced into one refresh 250 ms after the first.
//
// Message thread only. Nothing here is stored: every start follows the
// default again.

#include "view/AudioLog.h"
#include "view/DrumWindowParts.h"

#include <algorithm>
#include <utility>

namespace zem::tovens
{

namespace
{
    constexpr int changeCoalesceMs = 250;
    constexpr int reopenRetryMs = 500;
    constexpr int reopenRetries = 3;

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

juce::File DrumWindow::audioLogFile()
{
    return AudioLog::defaultFile();
}

void DrumWindow::bindAudioOutputControls()
{
    outputDeviceBox.setTooltip ("Audio output device");
    outputRefreshButton.setTooltip ("Refresh the audio output device list");

    audioSection.addAndMakeVisible (outputDeviceLabel);
    audioSection.addAndMakeVisible (outputDeviceBox);
    audioSection.addAndMakeVisible (outputRefreshButton);

    outputDeviceBox.onChange = [this] { selectOutputDevice (outputDeviceBox.getSelectedId()); };
    outputRefreshButton.onClick = [this]
    {
        // The Linux device types only learn of new or removed devices when
        // asked to scan again; this is the user asking.
        if (deviceManager != nullptr)
            for (auto* type : deviceManager->getAvailableDeviceTypes())
                type->scanForDevices();
        refreshOutputDeviceList();
    };
}

void DrumWindow::refreshOutputDeviceList()
{
    if (deviceManager == nullptr || listRefreshing)
        return;

    listRefreshing = true;
    std::vector<OutputDevice> devices;
    for (auto* type : deviceManager->getAvailableDeviceTypes())
        for (const auto& name : type->getDeviceNames (false))
            devices.push_back ({ type->getTypeName(), name });

    // An unchanged list keeps its items, so that a refresh never closes the
    // menu under the user's pointer; only the selection is brought in line.
    const bool sameList = outputDeviceBox.getNumItems() == static_cast<int> (devices.size()) + 1
                          && std::equal (devices.begin(), devices.end(), outputDevices.begin(), outputDevices.end(),
                                         [] (const OutputDevice& a, const OutputDevice& b)
                                         { return a.typeName == b.typeName && a.deviceName == b.deviceName; });
    if (! sameList)
    {
        outputDeviceBox.clear (juce::dontSendNotification);
        outputDevices = std::move (devices);
        outputDeviceBox.addItem ("System Default", systemDefaultOutputId);
        for (size_t i = 0; i < outputDevices.size(); ++i)
            outputDeviceBox.addItem (outputDevices[i].typeName + ": " + outputDevices[i].deviceName,
                                     systemDefaultOutputId + 1 + static_cast<int> (i));
    }

    int selected = 0;
    if (followDefault)
    {
        selected = systemDefaultOutputId;
    }
    else if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        for (size_t i = 0; i < outputDevices.size(); ++i)
            if (outputDevices[i].typeName == device->getTypeName() && outputDevices[i].deviceName == device->getName())
            {
                selected = systemDefaultOutputId + 1 + static_cast<int> (i);
                break;
            }
    }
    outputDeviceBox.setSelectedId (selected, juce::dontSendNotification);
    listRefreshing = false;
}

void DrumWindow::selectOutputDevice (int id)
{
    if (deviceManager == nullptr || id <= 0)
        return;

    deviceChanging = true;
    juce::String err;
    juce::String log = "select id=" + juce::String (id) + " sysDefault=" + juce::String (systemDefaultOutputId);

    const auto index = static_cast<juce::int64> (id) - (systemDefaultOutputId + 1);
    if (id == systemDefaultOutputId)
    {
        followDefault = true;
        err = reopenDefaultOutput();
        log << " -> default, err=" << err;
    }
    else if (index < 0 || index >= static_cast<juce::int64> (outputDevices.size()))
    {
        log << " -> unknown id";
        err = "Unknown output device";
    }
    else
    {
        const auto target = outputDevices[static_cast<size_t> (index)];
        log << " target=" << target.typeName << ": " << target.deviceName;

        if (isOutputListed (*deviceManager, target.typeName, target.deviceName))
        {
            followDefault = false;
            chosenOutput = target;
            if (deviceManager->getCurrentAudioDeviceType() != target.typeName)
                deviceManager->setCurrentAudioDeviceType (target.typeName, false);

            auto setup = deviceManager->getAudioDeviceSetup();
            setup.outputDeviceName = target.deviceName;
            err = deviceManager->setAudioDeviceSetup (setup, true);
            log << " err=" << err;

            if (err.isNotEmpty())
            {
                followDefault = true;
                err = reopenDefaultOutput();
                log << " -> default fallback, err=" << err;
            }
        }
        else
        {
            followDefault = true;
            err = reopenDefaultOutput();
            log << " -> vanished, default fallback, err=" << err;
        }
    }

    ignoreOwnDeviceChanges();
    deviceChanging = false;
    lastDeviceError = err;
    appendAudioLog (log);
    refreshOutputDeviceList();
    updateStatusLine();
}

juce::String DrumWindow::reopenDefaultOutput()
{
    if (deviceManager == nullptr)
        return {};

    const bool wasChanging = std::exchange (deviceChanging, true);
    auto setup = deviceManager->getAudioDeviceSetup();
    setup.inputDeviceName = {};
    const auto name = defaultOutputName();
    setup.outputDeviceName = name;

    juce::String err = name.isNotEmpty() ? deviceManager->setAudioDeviceSetup (setup, false)
                                         : deviceManager->initialiseWithDefaultDevices (0, 2);

    // The manager answers "no error" when it found nothing to open; to the
    // user that is still no sound.
    if (err.isEmpty() && deviceManager->getCurrentAudioDevice() == nullptr)
        err = "No audio output device";

    ignoreOwnDeviceChanges();
    deviceChanging = wasChanging;
    appendAudioLog ("reopen default: dev=" + name + " err=" + err);

    if (err.isNotEmpty())
    {
        lastDeviceError = err;
        ++reopenFailures;
    }
    else
    {
        reopenFailures = 0;
        if (lastDeviceError.isNotEmpty())
        {
            lastDeviceError.clear();
            updateStatusLine();
        }
    }
    return err;
}

juce::String DrumWindow::defaultOutputName()
{
    if (deviceManager == nullptr)
        return {};

    if (auto* type = findDeviceType (*deviceManager, deviceManager->getCurrentAudioDeviceType()))
    {
        const auto names = type->getDeviceNames (false);
        const auto index = type->getDefaultDeviceIndex (false);
        if (index >= 0 && index < names.size())
            return names[index];
    }
    return {};
}

bool DrumWindow::openDeviceIsNotDefault()
{
    if (deviceManager == nullptr)
        return false;

    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr)
        return true;

    auto* type = findDeviceType (*deviceManager, deviceManager->getCurrentAudioDeviceType());
    if (type == nullptr)
        return true;

    const auto names = type->getDeviceNames (false);
    const auto index = type->getDefaultDeviceIndex (false);
    return index < 0 || index >= names.size() || names[index] != device->getName();
}

void DrumWindow::ignoreOwnDeviceChanges()
{
    // The manager announces every change it makes with an asynchronous
    // message, which would arrive after deviceChanging is cleared and be taken
    // for a change of the system: each failed reopen would then schedule the
    // next one and the retry limit would never hold. Delivering them now,
    // while deviceChanging is still set, lets changeListenerCallback drop them.
    if (deviceManager != nullptr)
        deviceManager->dispatchPendingMessages();
}

bool DrumWindow::isOutputWatchIdle() const noexcept
{
    return deviceManager != nullptr && followDefault && ! deviceChanging && ! listRefreshing
        && ! refreshPending && ! refreshScheduled;
}

void DrumWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (deviceManager == nullptr || source != deviceManager)
        return;
    if (deviceChanging || listRefreshing)
        return;

    scheduleDeviceRefresh (changeCoalesceMs);
}

void DrumWindow::scheduleDeviceRefresh (int delayMs)
{
    refreshPending = true;
    if (refreshScheduled)
        return;

    refreshScheduled = true;
    // A timer of the view's own: it cannot fire once the view is gone.
    deviceRefreshTimer.onFire = [this]
    {
        refreshScheduled = false;
        if (refreshPending)
        {
            refreshPending = false;
            refreshAudioDevice();
        }
    };
    deviceRefreshTimer.startTimer (juce::jmax (1, delayMs));
}

void DrumWindow::refreshAudioDevice()
{
    if (deviceManager == nullptr)
        return;

    if (! followDefault)
    {
        // When the chosen device goes away the manager may close it or open
        // some other device on its own; either way the view goes back to
        // following the default rather than sticking to whatever is open.
        auto* device = deviceManager->getCurrentAudioDevice();
        const bool chosenIsOpen = device != nullptr
                                  && isOutputListed (*deviceManager, deviceManager->getCurrentAudioDeviceType(), device->getName())
                                  && device->getTypeName() == chosenOutput.typeName
                                  && device->getName() == chosenOutput.deviceName;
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

    if (followDefault && reopenFailures >= 1 && reopenFailures <= reopenRetries)
    {
        scheduleDeviceRefresh (reopenRetryMs);
        return;
    }
    refreshOutputDeviceList();
}

void DrumWindow::appendAudioLog (const juce::String& text)
{
    AudioLog::append (audioLogFile(), text);
}

void DrumWindow::writeAudioDiagnostics()
{
    auto* player = host.getAudioPlayer();
    if (deviceManager == nullptr || player == nullptr)
        return;

    auto* device = deviceManager->getCurrentAudioDevice();
    juce::String dump = "DIAG\n";
    dump << "defaultOutput=" << (followDefault ? 1 : 0) << "\n";
    dump << "device=" << (device != nullptr ? device->getName() : juce::String ("none")) << "\n";
    dump << "type=" << deviceManager->getCurrentAudioDeviceType() << "\n";
    dump << "deviceRate=" << (device != nullptr ? juce::String (device->getCurrentSampleRate()) : juce::String ("?")) << "\n";
    dump << "deviceBuffer=" << (device != nullptr ? juce::String (device->getCurrentBufferSizeSamples()) : juce::String ("?")) << "\n";
    dump << "playerRate=" << juce::String (player->getSampleRate()) << "\n";
    dump << "playerBuffer=" << player->getBufferSize() << "\n";
    dump << "callbacks=" << player->getCallbackCount() << "\n";

    if (engine != nullptr)
    {
        dump << "voices=" << engine->activeVoiceCount() << "\n";
        for (int p = 0; p < padCount; ++p)
        {
            const auto& settings = engine->padSettings (p);
            dump << "pad" << (p + 1) << ": cfgM=" << (settings.muted ? 1 : 0) << " cfgS=" << (settings.soloed ? 1 : 0)
                 << " bankM=" << (engine->isPadMuted (p) ? 1 : 0) << " bankS=" << (engine->isPadSoloed (p) ? 1 : 0)
                 << " loaded=" << (engine->padHasSample (p) ? 1 : 0) << " voices=" << engine->padVoiceCount (p) << "\n";
        }
    }
    appendAudioLog (dump);
}

} // namespace zem::tovens
