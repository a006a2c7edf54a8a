// The updater as this Linux build runs it: the platform it reports, the query
// and plug-in folder that follow, downloads meant for other systems refused,
// a build without a service, and an installer start that is reported only
// once the started program really runs.
#include "UpdaterFixture.h"

#include "updater/UpdateControls.h"
#include "updater/Updater.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
class LinuxUpdater : public UpdaterFixture
{
protected:
    Updater::Config linuxConfig()
    {
        auto c = makeConfig();
        c.platform = Updater::runningPlatform();
        return c;
    }

    /** An executable shell script under the test folder. */
    juce::File script (const juce::String& name, const juce::String& body)
    {
        const auto file = temp.folder.getChildFile (name);
        file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        file.setExecutePermission (true);
        return file;
    }
};
} // namespace

TEST_F (LinuxUpdater, AsksForLinuxAndInstallsThePlugInForOneUser)
{
    EXPECT_EQ (Updater::runningPlatform(), "linux");

    service.answer (200, juce::JSON::parse (R"({"latest":"1.0.0","update_available":false})"));
    auto u = makeUpdater (linuxConfig());
    u->checkNow();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    EXPECT_EQ (service.lastPath(), "GET /v1/update?product=tovens&version=1.0.0&os=linux");
    EXPECT_EQ (u->statusText(), "Up To Date");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (u->defaultVst3Folder(), home.getChildFile (".vst3"));
    EXPECT_EQ (u->vst3Folder(), home.getChildFile (".vst3"));
    EXPECT_TRUE (u->offersVst3FolderChoice());
}

TEST_F (LinuxUpdater, RefusesSignedDownloadsMeantForOtherSystemsWithoutFetchingThem)
{
    for (const juce::String url : { "https://cdn.example.org/releases/Setup%201.2.exe",
                                    "https://cdn.example.org/ZEM%20Tovens.pkg",
                                    "https://cdn.example.org/download?id=7" })
    {
        SCOPED_TRACE (url);
        offer (installer, url);
        service.serve (url, installer);
        const int before = service.downloads();
        auto u = makeUpdater (linuxConfig());
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        EXPECT_EQ (u->getState(), Updater::State::Failed);
        EXPECT_EQ (u->statusText(), "No Download For This Computer");
        EXPECT_EQ (service.downloads(), before);
        EXPECT_FALSE (u->install());
        EXPECT_TRUE (launches.empty());
    }

    // The same archive name in capitals is the Linux download.
    EXPECT_TRUE (Updater::isInstallableOn ("linux", "ZEM-Tovens-1.2-LINUX.ZIP"));
    EXPECT_FALSE (Updater::isInstallableOn ("linux", "ZEM-Tovens.zip.exe"));
    EXPECT_TRUE (Updater::isInstallableOn ("win", "Setup.exe"));
}

TEST_F (LinuxUpdater, ABuildWithoutAServiceSaysSoAndNeverChecks)
{
    auto c = linuxConfig();
    c.fetch = nullptr;
    c.serviceAddress = {};
    auto u = makeUpdater (c);
    EXPECT_FALSE (u->hasService());
    EXPECT_EQ (u->statusText(), "Updates Are Not Available In This Build");

    now += 10 * 86400;
    u->checkDaily();
    u->checkNow();
    EXPECT_FALSE (u->isBusy());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (service.queries(), 0);
    EXPECT_FALSE (stateFile().exists()); // not even the day's check time is stored
    EXPECT_EQ (u->statusText(), "Updates Are Not Available In This Build");

    UpdateControls row (*u);
    EXPECT_FALSE (row.getActionButton().isEnabled());
    EXPECT_FALSE (row.getCheckSwitch().isEnabled());

    // With a service the same row checks.
    auto withService = makeUpdater (linuxConfig());
    EXPECT_TRUE (withService->hasService());
    UpdateControls live (*withService);
    EXPECT_TRUE (live.getActionButton().isEnabled());
}

TEST_F (LinuxUpdater, TheSystemLauncherReportsAStartOnlyWhenTheProgramRuns)
{
    const auto start = InstallerLauncher::system().startWithArguments;
    const auto marker = temp.folder.getChildFile ("started.txt");

    // A program that runs: it sees its argument and the id of the program that started it.
    const auto good = script ("good", "printf '%s %s' \"$1\" \"$" + juce::String (Updater::restartAfterVariable) + "\" > '"
                                          + marker.getFullPathName() + "'");
    ASSERT_TRUE (start (good, "/ARG"));
    ASSERT_TRUE (pumpUntil ([&] { return marker.existsAsFile() && marker.getSize() > 0; }));
    EXPECT_EQ (marker.loadFileAsString(), "/ARG " + juce::String ((int) ::getpid()));

    // Files the system cannot start: the caller hears false and stays.
    const auto notExecutable = temp.folder.getChildFile ("plain");
    notExecutable.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
    notExecutable.setExecutePermission (false);
    EXPECT_FALSE (start (notExecutable, {}));
    EXPECT_FALSE (start (temp.folder.getChildFile ("missing"), {}));
    const auto noInterpreter = temp.folder.getChildFile ("broken");
    noInterpreter.replaceWithText ("#!/no/such/interpreter\n", false, false, "\n");
    noInterpreter.setExecutePermission (true);
    EXPECT_FALSE (start (noInterpreter, {}));
}
