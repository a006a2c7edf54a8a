#include "app/AppDrumHost.h"

namespace zem::tovens
{

AppDrumHost::AppDrumHost()
{
    engine.setMasterGain (defaultMasterGain);
    // The callback goes in first so the device's first start already reaches
    // the player (and prepares the engine at the device's rate).
    deviceManager.addAudioCallback (&player);
    // The error text is not shown here: the audio settings page reports and retries.
    [[maybe_unused]] const auto error = deviceManager.initialiseWithDefaultDevices (0, 2);
}

AppDrumHost::~AppDrumHost()
{
    // An export the user started finishes its files before the program ends.
    loopExports.waitForRunning();
    deviceManager.removeAudioCallback (&player);
    deviceManager.closeAudioDevice();
}

} // namespace zem::tovens
