// The updater against a fake service: daily timing, the state file, checks,
// downloads with their digest, the job's life and the status texts.
#include "UpdaterFixture.h"

#include "updater/Updater.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

using UpdaterTest = UpdaterFixture;

// Runs a real Updater through checks and downloads and compares its state, status text, request
// counts and files with what the fake service was told to answer. The service's answer has to be
// set before the check starts; the job's result arrives through the message loop, so tests pump
// until the updater is no longer busy. Tables of cases share one fixture, so the running request
// counts are compared as differences, and the state file or download folder is set up again for
// each case.
TEST_F (UpdaterTest, FirstDailyCheckRecordsItsTimeAndFindsNothingNewer)
{
    service.answer (200, juce::JSON::parse (R"({"latest":"1.0.0","update_available":false})"));
    auto u = makeUpdater();
    EXPECT_EQ (u->statusText(), "");

    u->checkDaily();
    EXPECT_EQ (u->statusText(), "Checking");
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));

    EXPECT_EQ (service.lastPath(), "GET /v1/update?product=tovens&version=1.0.0&os=win");
    EXPECT_EQ (u->getState(), Updater::State::Idle);
    EXPECT_EQ (u->statusText(), "Up To Date");
    EXPECT_GE (changes, 1);

    const auto text = stateFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto stored = juce::JSON::parse (text);
    ASSERT_TRUE (stored.isObject());
    // The check writes its time and nothing else; defaults for the switch and the folder are not
    // filled in.
    EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ ((juce::int64) stored["last_check_tovens"], now);
}

TEST_F (UpdaterTest, DailyCheckRunsOncePerDayAndOnlyWhenEnabled)
{
    // elapsed is added to 1000 to give the clock. At 86400 the clock is 87400, exactly a day after
    // the stored 1000, and the check runs; at 86399 it does not. In the checks-off row the stored
    // time is 0 and the clock 1000999, so the switch alone holds the check back.
    struct Case { const char* what; juce::String stateText; std::int64_t elapsed; bool checks; };
    const Case cases[] = {
        { "exactly a day", R"({"last_check_tovens": 1000})", 86400, true },
        { "a second short of a day", R"({"last_check_tovens": 1000})", 86399, false },
        { "clock went backwards", R"({"last_check_tovens": 1000})", -5, false },
        { "checks off", R"({"checks_enabled": false, "last_check_tovens": 0})", 999999, false },
        { "state file is an array", "[1, 2]", 100000, true },
        { "state file is not JSON", "{oops", 100000, true },
    };
    service.answer (200, juce::JSON::parse (R"({"latest":"1.0.0"})"));
    for (const auto& c : cases)
    {
        stateFile().getParentDirectory().createDirectory();
        stateFile().replaceWithText (c.stateText);
        now = 1000 + c.elapsed;
        const int before = service.queries();
        {
            auto u = makeUpdater();
            u->checkDaily();
            ASSERT_TRUE (pumpUntil ([&] { return settled (*u); })) << c.what;
        }
        EXPECT_EQ (service.queries() - before, c.checks ? 1 : 0) << c.what;
        if (c.checks)
        {
            const auto stored = juce::JSON::parse (stateFile().loadFileAsString());
            EXPECT_EQ ((juce::int64) stored["last_check_tovens"], now) << c.what;
            // A state file that is an array or not JSON counts as empty and is replaced by an
            // object with this single key.
            EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), 1) << c.what;
        }
    }

    // Off: the daily check stays quiet but a manual one still asks the service.
    auto u = makeUpdater();
    u->setChecksEnabled (false);
    EXPECT_FALSE (u->checksEnabled());
    const int before = service.queries();
    // Ten days on, a daily check would be due, so its absence comes from the switch.
    now += 10 * 86400;
    u->checkDaily();
    EXPECT_FALSE (u->isBusy());
    u->checkNow();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    EXPECT_EQ (service.queries(), before + 1);
    u->setChecksEnabled (true);
    EXPECT_TRUE ((bool) juce::JSON::parse (stateFile().loadFileAsString())["checks_enabled"]);
}

TEST_F (UpdaterTest, NoNetworkOrAnErrorStatusReadsAsAnUnreachableServer)
{
    // 0 stands for no answer at all; 199 and 300 lie just outside the 2xx range on either side.
    for (int status : { 0, 404, 500, 199, 300 })
    {
        // The body announces a newer version on purpose: with a failing status it must not be
        // used.
        service.answer (status, juce::JSON::parse (R"({"latest":"9.0.0","update_available":true})"));
        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        EXPECT_EQ (u->getState(), Updater::State::Idle) << status;
        EXPECT_EQ (u->statusText(), "Can't Reach The Update Server") << status;
        EXPECT_EQ (service.downloads(), 0);
    }

    // 200 with a body that is not JSON: the server was reached, nothing is offered.
    service.answer (200, juce::var());
    auto u = makeUpdater();
    u->checkNow();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    EXPECT_TRUE (u->getInfo().reached);
    EXPECT_FALSE (u->getInfo().hasData);
    EXPECT_EQ (u->statusText(), "Up To Date");
}

TEST_F (UpdaterTest, ANewerSignedVersionIsDownloadedVerifiedAndReady)
{
    offer (installer);
    service.serve (setupUrl, installer);
    for (bool plugin : { false, true })
    {
        auto config = makeConfig();
        config.pluginBuild = plugin;
        auto u = makeUpdater (config);
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        ASSERT_EQ (u->getState(), Updater::State::Ready) << u->statusText();
        EXPECT_EQ (u->statusText(), plugin ? "Update 1.2.0 Ready, Close Your DAW To Install" : "Restart To Update To 1.2.0");

        const auto file = downloads().getChildFile ("Setup 1.2.exe");
        EXPECT_EQ (u->getDownloadedFile(), file);
        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored));
        EXPECT_TRUE (stored == installer);
        EXPECT_FALSE (downloads().getChildFile ("Setup 1.2.exe.part").exists());
    }
    // The second run found the verified file and did not download again.
    EXPECT_EQ (service.downloads(), 1);
}

TEST_F (UpdaterTest, AnythingUnverifiedNeverReplacesTheFileOnDisk)
{
    const auto file = downloads().getChildFile ("Setup 1.2.exe");
    const juce::MemoryBlock earlier ("older installer", 15);

    auto truncated = installer;
    truncated.setSize (installer.getSize() - 1000);
    auto otherBytes = installer;
    // Same length as the installer with one bit flipped, so only the digest can tell them apart.
    otherBytes[5000] = (char) (otherBytes[5000] ^ 1);

    // what labels a failure, error is the expected status text, and fetches tells whether a
    // download is attempted. An offer refused for its signature or address has to fail before the
    // service is asked for the file.
    struct Case { const char* what; juce::var answer; juce::MemoryBlock served; const char* error; bool fetches; };
    // Signed with another key, the answer's offer counts for nothing: no update, nothing fetched.
    auto unsigned_ = signedAnswer (signer, "tovens", "1.2.0", setupUrl, sha512Hex (installer));
    unsigned_.getDynamicObject()->setProperty ("signed", TestSigner (42).envelope (
        offerPayload ("tovens", "1.2.0", setupUrl, sha512Hex (installer))));
    const Case cases[] = {
        { "signature by another key", unsigned_, installer, "Up To Date", false },
        { "plain http elsewhere", signedAnswer (signer, "tovens", "1.2.0", "http://cdn.example.org/Setup.exe", sha512Hex (installer)),
          installer, "No Download For This Computer", false },
        { "truncated download", signedAnswer (signer, "tovens", "1.2.0", setupUrl, sha512Hex (installer)),
          truncated, "Download Was Damaged, Try Again", true },
        { "wrong bytes", signedAnswer (signer, "tovens", "1.2.0", setupUrl, sha512Hex (installer)),
          otherBytes, "Download Was Damaged, Try Again", true },
        { "file not on the server", signedAnswer (signer, "tovens", "1.2.0", setupUrl + "x", sha512Hex (installer)),
          installer, "Can't Reach The Server", true },
    };
    for (const auto& c : cases)
    {
        downloads().createDirectory();
        // An older file under the installer's name. Its digest differs from the offered one, so it
        // does not count as ready, and a bad download must not overwrite it.
        ASSERT_TRUE (file.replaceWithData (earlier.getData(), earlier.getSize()));
        service.answer (200, c.answer);
        service.serve (setupUrl, c.served);
        const int before = service.downloads();

        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); })) << c.what;
        // The bad signature reads as no offer and ends in Idle; the other cases found an offer
        // they could not use and end in Failed.
        EXPECT_EQ (u->getState(), juce::String (c.error) == "Up To Date" ? Updater::State::Idle : Updater::State::Failed) << c.what;
        EXPECT_EQ (u->statusText(), c.error) << c.what;
        // The missing file counts too: its address ends in x, nothing is served there, and the
        // attempt still adds one.
        EXPECT_EQ (service.downloads() - before, c.fetches ? 1 : 0) << c.what;
        EXPECT_FALSE (u->install()) << c.what;

        juce::MemoryBlock onDisk;
        EXPECT_TRUE (file.loadFileAsData (onDisk) && onDisk == earlier) << c.what;
        EXPECT_EQ (downloads().getNumberOfChildFiles (juce::File::findFiles), 1) << c.what;   // no ".part" left
    }
}

TEST_F (UpdaterTest, ProgressShowsWhileDownloadingAndAManualCheckIsNotDoubled)
{
    // 3 of 8 blocks, then the server stalls: 37.5 % rounds to 38 (halves to even: 12.5 gives 12).
    const auto eightBlocks = someBytes (8 * 65536, 3);
    // heldAt bytes out of 524288 have arrived when the text is read: 196608 gives 37.5 % and 65536
    // gives 12.5 %. Without a known length there is nothing to divide by, so the text stays at 0
    // %.
    struct Case { juce::int64 heldAt; bool knownLength; const char* text; };
    const Case cases[] = {
        { 3 * 65536, true, "Downloading 38%" },
        { 65536, true, "Downloading 12%" },
        { 3 * 65536, false, "Downloading 0%" },
    };
    for (const auto& c : cases)
    {
        // The cases offer the same bytes under the same name, so a file left by the last one would
        // be reused and no progress shown.
        downloads().deleteRecursively();
        offer (eightBlocks);
        service.serve (setupUrl, eightBlocks, c.knownLength);
        service.holdAfter (c.heldAt);

        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return u->statusText() == c.text; })) << c.text << " / " << u->statusText();
        // Counted while the download is stalled, after its own check. The second checkNow must add
        // no query, and the comparison waits for the job to end so that a late one would show too.
        const int queries = service.queries();
        u->checkNow();
        EXPECT_EQ (u->getState(), Updater::State::Downloading);

        service.release();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        EXPECT_EQ (u->getState(), Updater::State::Ready);
        EXPECT_EQ (service.queries(), queries);
        service.holdAfter (-1);
        service.release();
    }
}

TEST (UpdaterDownloadName, TakesTheAddressesLastPartAsASafeName)
{
    struct Case { const char* url; const char* name; };
    // Escapes have to be decoded before the last part is taken: ..%2F..%2Fevil.exe reads as
    // ../../evil.exe and gives evil.exe. A backslash separates as well, so %2e%2e%5cboot.ini gives
    // boot.ini. The query is no part of the name, a leading dot is dropped, and an address that
    // leaves no usable name falls back to ZEM Update.
    const Case cases[] = {
        { "https://x.org/files/download?id=7", "download" },
        { "https://x.org/files/", "ZEM Update" },
        { "https://x.org/files/Setup%201.0.exe", "Setup 1.0.exe" },
        { "https://x.org/files/Setup+1.0.exe", "Setup 1.0.exe" },
        { "https://x.org/files/..", "ZEM Update" },
        { "https://x.org/files/..%2F..%2Fevil.exe", "evil.exe" },
        { "https://x.org/files/%2e%2e%5cboot.ini", "boot.ini" },
        { "https://x.org/files/.hidden", "hidden" },
    };
    for (const auto& c : cases)
    {
        const auto name = Updater::downloadFileName (c.url);
        EXPECT_FALSE (name.containsAnyOf ("/\\")) << c.url;
        EXPECT_NE (name, "..");
        EXPECT_EQ (name, juce::String (c.name)) << c.url;
    }
}
