/*
 * Gives a test an Updater kept away from the real network, clock and launcher: makeConfig points
 * its hooks at the fake service, the settable time and a list of launches, and its files at a
 * temporary folder. offer sets what the service announces, service.serve what it delivers, and
 * readyUpdater takes both through a full check to Ready. The hooks capture the fixture, so an
 * updater must not outlive it.
 */
#pragma once

// The fixture of the updater tests: an Updater wired to a fake service, a
// temporary state file, download and backup folders, and a settable clock.

#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

namespace zem::tovens::test
{
inline const juce::String setupUrl = "https://cdn.example.org/releases/Setup%201.2.exe";

class UpdaterFixture : public ::testing::Test
{
protected:
    // Declared first so that JUCE is up before the other members are made and shuts down after
    // they are gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TempFolder temp;
    TestSigner signer;
    FakeService service;
    std::int64_t now = 1'700'000'000;
    int changes = 0;
    juce::MemoryBlock installer = someBytes (200000);

    juce::File stateFile() const { return temp.folder.getChildFile ("Labs/Updates.json"); }
    juce::File downloads() const { return temp.folder.getChildFile ("ZEM Updates"); }

    Updater::Config makeConfig()
    {
        Updater::Config c;
        c.productId = "tovens";
        c.productName = "ZEM Tovens";
        c.version = "1.0.0";
        c.fetch = service.fetch();
        c.openDownload = service.opener();
        c.verificationKey = signer.publicKey();
        c.serviceAddress = "https://updates.example.org";
        c.stateFile = stateFile();
        c.downloadFolder = downloads();
        c.backupsFolder = temp.folder.getChildFile ("Labs/Backups");
        // A folder that does not exist, so installs have no settings to copy; backup tests set
        // their own sources.
        c.backupSources = { temp.folder.getChildFile ("no such settings") };
        c.clock = [this] { return now; };
        c.launcher.startWithArguments = [this] (const juce::File& f, const juce::String& switches) {
            launches.push_back ({ "start", f, switches });
            return launcherAccepts;
        };
        c.launcher.openWithSystem = [this] (const juce::File& f) {
            launches.push_back ({ "open", f, {} });
            return launcherAccepts;
        };
        c.launcher.reveal = [this] (const juce::File& f) { launches.push_back ({ "reveal", f, {} }); };
        return c;
    }

    std::unique_ptr<Updater> makeUpdater (Updater::Config c)
    {
        auto u = std::make_unique<Updater> (std::move (c));
        u->onChange = [this] { ++changes; };
        return u;
    }
    std::unique_ptr<Updater> makeUpdater() { return makeUpdater (makeConfig()); }

    void offer (const juce::MemoryBlock& signedBytes, const juce::String& url = setupUrl)
    {
        // The digest is of signedBytes, whatever is served later, so a test can offer good bytes
        // and deliver damaged ones.
        service.answer (200, signedAnswer (signer, "tovens", "1.2.0", url, sha512Hex (signedBytes)));
    }

    static bool settled (const Updater& u) { return ! u.isBusy(); }

    /** An updater that has downloaded and verified the installer named by url. */
    std::unique_ptr<Updater> readyUpdater (Updater::Config c, const juce::String& url = setupUrl)
    {
        offer (installer, url);
        service.serve (url, installer);
        auto u = makeUpdater (std::move (c));
        u->checkNow();
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one; on failure the updater is still handed back.
        EXPECT_TRUE (pumpUntil ([&] { return settled (*u); }));
        EXPECT_EQ (u->getState(), Updater::State::Ready) << u->statusText().toStdString();
        return u;
    }

    struct Launch
    {
        juce::String how;
        juce::File file;
        juce::String switches;
    };
    std::vector<Launch> launches;
    bool launcherAccepts = true;
};

} // namespace zem::tovens::test
