// The update row: button text and look per state, the install flow, the
// automatic-check switch, the VST3 folder line, and a picture of its states.
#include "UpdaterFixture.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "updater/UpdateControls.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
// Drives the update row over a real Updater whose network, launcher and clock are the fixture's
// fakes. A test sets the service's answer, builds the updater, then the row on a reference to it,
// and presses buttons through click. Checks and downloads run as jobs, so their outcome is read
// after pumpUntil has run the message loop, while launches, backups and state-file writes are read
// straight after the click. The row uses the updater it was given, so the updater is made first
// and destroyed last.
class UpdateControlsTest : public UpdaterFixture
{
protected:
    UpdateControlsTest()
    {
        zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
        zem::ui::ThemeManager::instance().resetToDefault();
    }

    static void place (UpdateControls& row) { row.setBounds (0, 0, 720, UpdateControls::preferredHeight); }

    /** Clicks as a user does: the switch toggles before its handler runs. */
    static void click (juce::Button& b)
    {
        // The new toggle state is set without notification, since a notifying change would run
        // onClick by itself and the handler would run twice. Calling onClick directly also
        // bypasses the enabled flag, so isEnabled has to be tested separately.
        if (b.getClickingTogglesState())
            b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    }

    static juce::Image render (UpdateControls& row)
    {
        juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (zem::ui::activeLegacyColours().shellCard);
        row.paintEntireComponent (g, false);
        return image;
    }
};
} // namespace

TEST_F (UpdateControlsTest, TheButtonChecksWhileIdleAndIsDisabledDuringADownload)
{
    offer (installer);
    service.serve (setupUrl, installer);
    // The installer is 200000 bytes, so a stall after 65536 keeps the updater in Downloading until
    // release is called, however slowly the test runs.
    service.holdAfter (65536);
    auto u = makeUpdater();
    UpdateControls row (*u);
    // Replaces the fixture's counting callback, so changes stays 0 here; the row's texts follow
    // the job because every change notice now refreshes it.
    u->onChange = [&row] { row.refresh(); };
    place (row);

    EXPECT_EQ (row.getActionButton().getButtonText(), "Check Now");
    EXPECT_TRUE (row.getActionButton().isEnabled());
    click (row.getActionButton());
    ASSERT_TRUE (pumpUntil ([&] { return u->getState() == Updater::State::Downloading; }));
    EXPECT_EQ (row.getActionButton().getButtonText(), "Check Now");
    EXPECT_FALSE (row.getActionButton().isEnabled());

    service.release();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    EXPECT_EQ (row.getActionButton().getButtonText(), "Restart To Update");
    EXPECT_TRUE (row.getActionButton().isActive());
    EXPECT_TRUE (row.getActionButton().isEnabled());
}

TEST_F (UpdateControlsTest, InstallingQuitsTheStandAloneButNotThePlugIn)
{
    const auto settings = temp.folder.getChildFile ("settings/ZEM_Tovens");
    settings.getChildFile ("ui.json").create();
    for (bool plugin : { false, true })
    {
        launches.clear();
        auto config = makeConfig();
        config.pluginBuild = plugin;
        config.backupSources = { settings };
        auto u = readyUpdater (config);
        UpdateControls row (*u);
        int quits = 0;
        if (! plugin)
            row.onQuitRequest = [&quits] { ++quits; };
        place (row);

        EXPECT_EQ (row.getActionButton().getButtonText(), plugin ? "Install Update" : "Restart To Update");
        click (row.getActionButton());
        EXPECT_EQ (launches.size(), 1u);
        EXPECT_EQ (quits, plugin ? 0 : 1);
        if (plugin)
        {
            EXPECT_EQ (u->statusText(), "Update 1.2.0 Ready, Close Your DAW To Install");
        }
        EXPECT_TRUE (row.getNote().isEmpty());
    }
    // One backup folder per pass: the clock reads the same in both, yet the second backup must get
    // a folder of its own.
    EXPECT_EQ (temp.folder.getChildFile ("Labs/Backups").getNumberOfChildFiles (juce::File::findDirectories), 2);
}

TEST_F (UpdateControlsTest, AFailedBackupTurnsTheButtonBackIntoACheck)
{
    const auto a = temp.folder.getChildFile ("a/Settings");
    const auto b = temp.folder.getChildFile ("b/Settings");
    a.createDirectory();
    // Both sources are named Settings, and sub is a file in one and a folder in the other, so
    // copies of the two clash and the backup fails.
    a.getChildFile ("sub").replaceWithText ("file");
    b.getChildFile ("sub/inner.json").create();
    auto config = makeConfig();
    config.backupSources = { a, b };
    auto u = readyUpdater (config);
    UpdateControls row (*u);
    place (row);

    click (row.getActionButton());
    EXPECT_TRUE (launches.empty());
    EXPECT_EQ (u->statusText(), "Settings Backup Failed");
    EXPECT_EQ (row.getActionButton().getButtonText(), "Check Now");
    EXPECT_FALSE (row.getActionButton().isActive());

    const int queries = service.queries();
    click (row.getActionButton());
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    EXPECT_EQ (service.queries(), queries + 1);
}

TEST_F (UpdateControlsTest, AnInstallerTheSystemWouldNotStartLeavesANote)
{
    // Makes both start and open report failure. The launcher callbacks read this flag when called,
    // so it has to be false by the time of the click.
    launcherAccepts = false;
    auto u = readyUpdater (makeConfig());
    UpdateControls row (*u);
    place (row);
    click (row.getActionButton());
    EXPECT_EQ (row.getNote(), "Opened The Download, Install It To Finish");
    EXPECT_EQ (u->getState(), Updater::State::Ready);
}

TEST_F (UpdateControlsTest, SwitchAndFolderChoiceGoToTheStateFile)
{
    auto u = makeUpdater();
    UpdateControls row (*u);
    place (row);
    // Reads the file anew on every call, so the expectations see what has reached the disk. An
    // absent key would read as false, so it is the later true that proves checks_enabled is
    // written.
    auto stored = [&] { return juce::JSON::parse (stateFile().loadFileAsString()); };

    EXPECT_TRUE (row.getCheckSwitch().getToggleState());
    click (row.getCheckSwitch());
    EXPECT_FALSE ((bool) stored()["checks_enabled"]);
    EXPECT_FALSE (u->checksEnabled());
    click (row.getCheckSwitch());
    EXPECT_TRUE ((bool) stored()["checks_enabled"]);
    EXPECT_TRUE (row.getActionButton().isEnabled());

    EXPECT_TRUE (row.getChooseButton().isVisible());
    EXPECT_FALSE (row.getDefaultButton().isVisible());
    const auto custom = temp.folder.getChildFile ("VST3 Here");
    row.folderChosen (custom);
    EXPECT_EQ (stored()["vst3_folder"].toString(), custom.getFullPathName());
    EXPECT_TRUE (row.getDefaultButton().isVisible());

    row.folderChosen (juce::File());   // cancelled
    EXPECT_EQ (stored()["vst3_folder"].toString(), custom.getFullPathName());

    // Choosing the default folder is stored as an empty string, not as its path, so it reads as no
    // custom choice and the button for going back to the default hides.
    row.folderChosen (u->defaultVst3Folder());
    EXPECT_EQ (stored()["vst3_folder"].toString(), "");
    EXPECT_FALSE (row.getDefaultButton().isVisible());

    row.folderChosen (custom);
    click (row.getDefaultButton());
    EXPECT_EQ (stored()["vst3_folder"].toString(), "");
    EXPECT_FALSE (row.getDefaultButton().isVisible());
}

TEST_F (UpdateControlsTest, PictureOfTheRowInItsStates)
{
    std::vector<juce::Image> rows;
    // Builds a fresh row for each picture. What prepare does must come before refresh and render,
    // as the row and its note are gone when snap returns.
    auto snap = [&] (Updater& u, std::function<void (UpdateControls&)> prepare = {}) {
        UpdateControls row (u);
        place (row);
        if (prepare)
            prepare (row);
        row.refresh();
        rows.push_back (render (row));
    };

    // Before any check, checking, up to date, unreachable.
    service.answer (200, juce::JSON::parse (R"({"latest":"1.0.0"})"));
    {
        auto u = makeUpdater();
        snap (*u);
        u->checkNow();
        snap (*u);
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        snap (*u);
    }
    service.answer (0, {});
    {
        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        snap (*u);
    }

    // Downloading at 38 %.
    const auto eightBlocks = someBytes (8 * 65536, 3);
    offer (eightBlocks);
    service.serve (setupUrl, eightBlocks);
    service.holdAfter (3 * 65536);
    {
        auto u = makeUpdater();
        u->checkNow();
        // Waits for the text, not the state, because Downloading begins before the third block has
        // arrived.
        ASSERT_TRUE (pumpUntil ([&] { return u->statusText() == "Downloading 38%"; }));
        snap (*u);
        service.release();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    }
    // Ends the stall for good, because the following downloads are waited for without a call to
    // release.
    service.holdAfter (-1);
    service.release();
    downloads().deleteRecursively();

    // Ready in the stand-alone; ready in the plug-in with a custom VST3 folder.
    {
        auto u = readyUpdater (makeConfig());
        snap (*u);
    }
    {
        auto config = makeConfig();
        config.pluginBuild = true;
        auto u = readyUpdater (config);
        u->setVst3Folder (juce::File ("/opt/audio/VST3"));
        snap (*u);
        // The folder lives in the state file, which the later updaters of this test also read;
        // left set, it would show in their pictures.
        u->setVst3Folder ({});
    }
    // A verified installer still on disk would be reused without a download, and the damaged one
    // would never be fetched.
    downloads().deleteRecursively();
    // Failed download; and the note after the system refused the installer.
    {
        auto corrupt = installer;
        // One flipped bit keeps the length but changes the digest, which is offered for the intact
        // bytes.
        corrupt[0] = (char) (corrupt[0] ^ 1);
        offer (installer, setupUrl + "?v=2");
        service.serve (setupUrl + "?v=2", corrupt);
        auto u = makeUpdater();
        u->checkNow();
        ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
        EXPECT_EQ (u->getState(), Updater::State::Failed);
        snap (*u);
    }
    {
        launcherAccepts = false;
        auto u = readyUpdater (makeConfig());
        // The note belongs to the row, so the click has to happen inside snap, on the row that is
        // drawn.
        snap (*u, [] (UpdateControls& row) { row.getActionButton().onClick(); });
    }

    const int w = rows.front().getWidth(), h = rows.front().getHeight(), pad = 6;
    juce::Image sheet (juce::Image::ARGB, w + 2 * pad, (int) rows.size() * (h + pad) + pad, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        for (size_t i = 0; i < rows.size(); ++i)
            g.drawImageAt (rows[i], pad, pad + (int) i * (h + pad));
    }

    // Each state shows something different.
    for (size_t i = 1; i < rows.size(); ++i)
    {
        bool differs = false;
        for (int y = 0; y < h && ! differs; ++y)
            for (int x = 0; x < w && ! differs; ++x)
                differs = rows[i].getPixelAt (x, y) != rows[i - 1].getPixelAt (x, y);
        EXPECT_TRUE (differs) << "row " << i;
    }

    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile ("update-controls.png");
    // FileOutputStream appends to an existing file, so the previous picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
}
