/*
 * Checks the loop export from its options and names to the files on disk. prepareLoopExport()
 * turns a model, a live engine and options into a job with its own engine copy and event list, and
 * runLoopExportJob() then works from that job alone. The job tests run in a scratch folder and
 * compare its complete listing, which also exposes temporary files left behind. Their common rule
 * is that the WAV and MIDI files are replaced together or not at all, whether the run ends by
 * error, full disk, exception or cancellation. The result names the files that failed, and
 * exportFailureMessage() makes its text from them.
 */
#include "documents/LoopExportDriver.h"

#include "documents/MidiFileWriter.h"
#include "engine/DrumEngine.h"
#include "LoopExportTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace zem::tovens::loop_export
{
namespace
{

TEST (LoopExportOptions, DefaultsAndClamping)
{
    EXPECT_EQ (LoopExportOptions {}, (LoopExportOptions { 3, 0, true, true, false, 24, true }));

    // Repeats are clamped to 1..8, so -4 becomes 1 and 12 becomes 8.
    const std::pair<int, int> repeats[] = { { 0, 1 }, { -4, 1 }, { 1, 1 }, { 5, 5 }, { 8, 8 }, { 12, 8 } };
    for (const auto& [given, used] : repeats)
        EXPECT_EQ (exportRepeats ({ given }), used) << given;

    // An unsupported depth becomes 24 and not the nearest supported one: 8 gives 24, although 16
    // is closer.
    const std::pair<int, int> depths[] = { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 20, 24 }, { 0, 24 }, { 8, 24 } };
    for (const auto& [given, used] : depths)
    {
        LoopExportOptions o;
        o.bitDepth = given;
        EXPECT_EQ (exportBitDepth (o), used) << given;
    }
}

TEST (LoopExportNaming, ProposedNameTargetsAndReportTexts)
{
    EXPECT_EQ (defaultExportFileName (120.0), "ZEM Tovens Loop - 120 BPM.wav");
    EXPECT_EQ (defaultExportFileName (97.6), "ZEM Tovens Loop - 98 BPM.wav");
    // Halves round to the even number: 120.5 goes down to 120 while 121.5 goes up to 122.
    EXPECT_EQ (defaultExportFileName (120.5), "ZEM Tovens Loop - 120 BPM.wav");
    EXPECT_EQ (defaultExportFileName (121.5), "ZEM Tovens Loop - 122 BPM.wav");

    const juce::File folder ("/tmp/exports");
    EXPECT_EQ (withWavExtension (folder.getChildFile ("take")), folder.getChildFile ("take.wav"));
    // Another extension is replaced, not extended to take.aiff.wav.
    EXPECT_EQ (withWavExtension (folder.getChildFile ("take.aiff")), folder.getChildFile ("take.wav"));
    EXPECT_EQ (withWavExtension (folder.getChildFile ("take.wav")), folder.getChildFile ("take.wav"));
    EXPECT_EQ (midiFileFor (folder.getChildFile ("take.wav")), folder.getChildFile ("take.mid"));

    testing::ScratchFolder scratch;
    // The given folder is used only if it exists; an empty or vanished one falls back to the
    // user's music folder.
    EXPECT_EQ (exportStartFolder (scratch.folder), scratch.folder);
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    EXPECT_EQ (exportStartFolder ({}), music);
    EXPECT_EQ (exportStartFolder (scratch.file ("gone")), music);

    const auto wav = folder.getChildFile ("out.wav");
    EXPECT_EQ (exportReportLine (true, wav), "Exported /tmp/exports/out.wav\n");
    EXPECT_EQ (exportReportLine (false, wav), "Export failed: /tmp/exports/out.wav\n");

    LoopExportResult result;
    result.wavFile = wav;
    result.midiFile = midiFileFor (wav);
    result.failedFiles = { result.midiFile };
    EXPECT_EQ (exportFailureMessage (result), "Could not write /tmp/exports/out.mid");
    result.failedFiles = { wav, result.midiFile };
    EXPECT_EQ (exportFailureMessage (result), "Could not write /tmp/exports/out.wav and /tmp/exports/out.mid");
    // With no failed file listed, the message still names the WAV, so it never ends without a
    // path.
    result.failedFiles.clear();
    EXPECT_EQ (exportFailureMessage (result), "Could not write /tmp/exports/out.wav");

    // With the reasons: one shared by both, or each its own.
    result.failedFiles = { wav, result.midiFile };
    // Reasons pair with failedFiles by index. Equal ones are written once after a colon, different
    // ones in brackets behind their own file.
    result.failureReasons = { "No space left on device", "No space left on device" };
    EXPECT_EQ (exportFailureMessage (result),
               "Could not write /tmp/exports/out.wav and /tmp/exports/out.mid: No space left on device");
    result.failureReasons = { "Permission denied", "a folder has that name" };
    EXPECT_EQ (exportFailureMessage (result), "Could not write /tmp/exports/out.wav (Permission denied) and "
                                              "/tmp/exports/out.mid (a folder has that name)");
}

TEST (LoopExportPrepare, CopiesTheModelAndTheEngineAtTheLiveRate)
{
    RingModel model;
    // 7, 11, 13 and 23 share no factor, so the rings meet again only after 7 * 11 * 13 * 23 =
    // 23023, and four times that is the 92092 steps named below. This pushes the length past the
    // limit and forces the 16-bar fallback.
    for (int r = 0; r < 4; ++r)
        model.rings[static_cast<std::size_t> (r)].n = std::array { 7, 11, 13, 23 }[static_cast<std::size_t> (r)];
    model.rings[0].pads = 0b101;
    const auto live = testing::engineWithPads (44100.0f, { 0, 2 }, 100);
    live->setPadSend (0, 0, 0.7f);

    LoopExportOptions options;
    options.repeats = 12;
    const auto job = prepareLoopExport (model, *live, juce::File ("/tmp/x.wav"), options);
    EXPECT_EQ (job.model, model);
    EXPECT_EQ (job.lengthSteps, 256);           // the 92092-step cycle is too long: 16 bars
    EXPECT_EQ (job.repeats, 8);
    // The beats cover all repeats: 256 steps * 8 = 2048 steps, at four steps a beat 512.
    EXPECT_DOUBLE_EQ (job.loopBeats, 512.0);
    EXPECT_EQ (job.sampleRate, 44100.0);
    ASSERT_NE (job.engine, nullptr);
    EXPECT_NE (job.engine.get(), live.get());
    // The copy must start on a 64-byte boundary, which a plain malloc would not guarantee.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (job.engine.get()) % 64, 0u);
    EXPECT_EQ (job.engine->sampleRate(), 44100.0f);
    EXPECT_EQ (job.engine->padSample (2), live->padSample (2));
    EXPECT_EQ (job.engine->padSettings (0).sendLevel[0], 0.7f);
    ASSERT_NE (job.events, nullptr);
    // The expected events use the clamped 8 repeats, not the 12 asked for, so the event list must
    // agree with job.repeats.
    const auto expected = collectPadEvents (model, 256, 8);
    ASSERT_EQ (job.events->size(), expected.size());
    EXPECT_EQ (job.wavFile, juce::File ("/tmp/x.wav"));
    EXPECT_EQ (job.options, options);

    // Dry: no sends and every bus effect off in the copy, the live engine unchanged.
    options.withFx = false;
    options.repeats = 0;
    const auto dry = prepareLoopExport (model, *live, {}, options);
    EXPECT_EQ (dry.repeats, 1);
    EXPECT_EQ (dry.engine->padSettings (0).sendLevel[0], 0.0f);
    const auto& bus = dry.engine->busSettings();
    EXPECT_FALSE (bus.reverb.enabled);
    EXPECT_FALSE (bus.delay.enabled);
    EXPECT_FALSE (bus.masterFilterOn);
    EXPECT_FALSE (bus.masterDriveOn);
    EXPECT_FALSE (bus.masterBus.on);
    EXPECT_EQ (live->padSettings (0).sendLevel[0], 0.7f);
    // The live reverb is on, which shows that the false in the dry copy was set there and not
    // merely inherited.
    EXPECT_TRUE (live->busSettings().reverb.enabled);

    // An engine never prepared runs at its default rate, 48 kHz.
    const DrumEngine unprepared;
    EXPECT_EQ (prepareLoopExport (model, unprepared, {}, {}).sampleRate, 48000.0);
}

TEST (LoopExportPrepare, WithEffectsTheCopyRingsOnThroughTheReverb)
{
    auto model = testing::silentModel();
    testing::routeRing (model, 0, 16, 1, 0b1);     // one hit at the start
    const auto live = testing::engineWithPads (48000.0f, { 0 }, 4800);
    live->setPadSend (0, 1, 1.0f);                 // send B: the reverb
    ReverbSettings reverb;
    reverb.decaySec = 3.0f;
    live->setReverb (reverb);
    live->beginBlock();

    // Each call prepares a fresh copy from the same live engine, so the first render cannot leave
    // sound behind for the second, and withFx is the one thing that differs.
    const auto tailBeats = [&] (bool withFx)
    {
        LoopExportOptions options;
        options.bars = 1;
        options.repeats = 1;
        options.withFx = withFx;
        const auto job = prepareLoopExport (model, *live, {}, options);
        std::vector<std::vector<float>> out;
        const auto result = renderLoop (*job.engine, job.model, *job.events, job.lengthSteps, job.sampleRate,
                                        out, job.repeats, true);
        // One bar is 16 steps or 4 beats; 96000 samples at 48 kHz last 2 s, which is 120 BPM and
        // 6000 samples a step.
        EXPECT_EQ (result.loopSamples, 96000);
        return result.tailBeats;
    };
    // Without effects the single hit has died away before the bar ends, so a tail in the next
    // check can only come from the effects.
    EXPECT_EQ (tailBeats (false), 0);
    EXPECT_GT (tailBeats (true), 0);
}

/** A one-bar export of ring 1 on pad 0 into a scratch folder. */
struct LoopExportJobTest : ::testing::Test
{
    // One short bar without a tail keeps the files small and their length fixed. Tests change
    // these members before they call exportTo().
    LoopExportJobTest()
    {
        model = testing::silentModel();
        testing::routeRing (model, 0, 16, 4, 0b1);
        live = testing::engineWithPads (48000.0f, { 0 }, 2000);
        options.bars = 1;
        options.repeats = 1;
        options.letTailRingOut = false;
    }

    // Takes a new snapshot of model, live and options on each call, so changes made between two
    // exports count for the second. The job is a temporary that lives until the run returns.
    LoopExportResult exportTo (const juce::File& wav, const std::atomic<bool>* cancel = nullptr)
    {
        return runLoopExportJob (prepareLoopExport (model, *live, wav, options), cancel);
    }

    testing::ScratchFolder scratch;
    RingModel model;
    std::unique_ptr<DrumEngine> live;
    LoopExportOptions options;
};

TEST_F (LoopExportJobTest, WritesBothFilesOrOnlyTheWav)
{
    const auto wav = scratch.file ("take.wav");
    auto result = exportTo (wav);
    EXPECT_TRUE (result.ok);
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.wavFile, wav);
    EXPECT_EQ (result.midiFile, scratch.file ("take.mid"));
    EXPECT_TRUE (result.failedFiles.empty());
    // Comparing the full listing proves both that the two files exist and that nothing else was
    // left beside them.
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.mid", "take.wav"));

    options.midiFile = false;
    result = exportTo (scratch.file ("solo.wav"));
    EXPECT_TRUE (result.ok);
    // With the MIDI file switched off the result holds an empty File, so callers can tell "not
    // wanted" from "written".
    EXPECT_EQ (result.midiFile, juce::File());
    EXPECT_FALSE (scratch.file ("solo.mid").exists());

    // A silent rhythm and an empty kit still export (silence).
    model = testing::silentModel();
    live = std::unique_ptr<DrumEngine> (new DrumEngine());
    EXPECT_TRUE (exportTo (scratch.file ("silence.wav")).ok);
}

TEST_F (LoopExportJobTest, ANameAsLongAsTheFileSystemAllowsIsExported)
{
    // 251 bytes and ".wav": the longest name the file system takes, and its
    // MIDI file's name as long.
    const auto stem = juce::String::repeatedString ("t", 251);
    // 251 + 4 = 255 bytes leaves no room for a suffix, so a temporary file cannot be named by
    // adding to the target's name.
    const auto result = exportTo (scratch.file (stem + ".wav"));
    EXPECT_TRUE (result.ok) << exportFailureMessage (result);
    EXPECT_EQ (scratch.names(), juce::StringArray (stem + ".mid", stem + ".wav"));
}

TEST_F (LoopExportJobTest, AnExportRemovesWhatAnExportKilledHalfWayLeftBesideItsFiles)
{
    // A process that has ended (its id is free now) left its temporary files.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    // _exit() ends the child without running exit handlers or flushing buffers it inherited from
    // the test process.
    if (child == 0)
        ::_exit (0);
    // Until it is waited for, an ended child still occupies its process id. Reaping it first makes
    // the id belong to no process when the export looks at the leftovers.
    ASSERT_EQ (::waitpid (child, nullptr, 0), child);
    const auto id = juce::String (child);
    for (const auto* name : { "take.wav.tmp-", "take.mid.tmp-" })        // as earlier versions named them
        ASSERT_TRUE (scratch.file (name + id + "-7").replaceWithText ("half an export"));
    // The current form holds the id as eight hex digits: 4660 would become 00001234. The whole
    // name is 30 characters whatever the target is called, which suits the 255-byte names above.
    const auto hexId = juce::String::toHexString ((int) child).paddedLeft ('0', 8);
    ASSERT_TRUE (scratch.file (".zt-" + hexId + "-00000007-0badf00d").replaceWithText ("half an export"));

    EXPECT_TRUE (exportTo (scratch.file ("take.wav")).ok);
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.mid", "take.wav"));
}

TEST_F (LoopExportJobTest, AFailedMidiFileFailsTheExportAndIsNamed)
{
    // The pair is written whole or not at all: the WAV stays as it was too.
    ASSERT_TRUE (scratch.file ("take.wav").replaceWithText ("old take"));
    // A folder in the MIDI file's place cannot be replaced by a file, while the WAV on its own
    // could be written.
    ASSERT_TRUE (scratch.file ("take.mid").createDirectory());
    const auto result = exportTo (scratch.file ("take.wav"));
    EXPECT_FALSE (result.ok);
    // The WAV was not replaced either, but only the file that caused the failure is listed.
    ASSERT_EQ (result.failedFiles.size(), 1u);
    EXPECT_EQ (result.failedFiles[0], scratch.file ("take.mid"));
    EXPECT_EQ (scratch.file ("take.wav").loadFileAsString(), "old take");
    // take.mid in this listing is still the folder made above.
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.mid", "take.wav")) << "no temporary file left";
    EXPECT_EQ (exportFailureMessage (result),
               "Could not write " + scratch.file ("take.mid").getFullPathName() + ": a folder has that name");
}

TEST_F (LoopExportJobTest, AFullDiskLeavesTheEarlierPairAsItWas)
{
    // The WAV file runs into the file-size limit (as into a full disk) while
    // the small MIDI file would still fit: neither replaces its earlier file.
    ASSERT_TRUE (scratch.file ("take.wav").replaceWithText ("old take"));
    ASSERT_TRUE (scratch.file ("take.mid").replaceWithText ("old notes"));
    rlimit old {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the export can report.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 64 * 1024; // the bar's WAV is about 0.5 MB, its MIDI file some hundred bytes
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    const auto result = exportTo (scratch.file ("take.wav"));
    ::setrlimit (RLIMIT_FSIZE, &old);
    // Both settings go back before the first check, since the limit holds for the whole process.
    // The handler comes second: restored first, it would leave a moment in which a large write
    // could still end the process.
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.failedFiles, (std::vector<juce::File> { scratch.file ("take.wav") }));
    EXPECT_EQ (scratch.file ("take.wav").loadFileAsString(), "old take");
    EXPECT_EQ (scratch.file ("take.mid").loadFileAsString(), "old notes");
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.mid", "take.wav")) << "no temporary file left";

    // With room again, both are replaced.
    EXPECT_TRUE (exportTo (scratch.file ("take.wav")).ok);
    EXPECT_NE (scratch.file ("take.mid").loadFileAsString(), "old notes");
    // A size above 64 KiB confirms that the limit really stood in the way of the first attempt.
    EXPECT_GT (scratch.file ("take.wav").getSize(), 64 * 1024);
}

TEST_F (LoopExportJobTest, AMissingFolderIsMadeAndOneThatCannotBeSaysWhy)
{
    // Two levels are missing, Music and Loops, so the export has to create the whole chain.
    const auto wav = scratch.file ("Music").getChildFile ("Loops/take.wav");
    ASSERT_FALSE (wav.getParentDirectory().exists());
    EXPECT_TRUE (exportTo (wav).ok);
    EXPECT_TRUE (wav.existsAsFile());
    EXPECT_TRUE (midiFileFor (wav).existsAsFile());

    // A file where the folder would have to go: the system's own words ("File exists"), for both files.
    ASSERT_TRUE (scratch.file ("blocker").replaceWithText ("not a folder"));
    const auto blocked = scratch.file ("blocker").getChildFile ("take.wav");
    const auto result = exportTo (blocked);
    EXPECT_FALSE (result.ok);
    // The listing holds the WAV alone, because the MIDI file is not attempted as a separate result
    // once its WAV has failed.
    EXPECT_EQ (result.failedFiles, (std::vector<juce::File> { blocked })) << "no MIDI file without its WAV";
    const auto message = exportFailureMessage (result);
    EXPECT_TRUE (message.startsWith ("Could not write " + blocked.getFullPathName() + ": ")) << message;
    // Compared with strerror() and not with fixed text, because the system's wording can depend on
    // the locale.
    EXPECT_TRUE (message.contains (std::strerror (EEXIST))) << message;
}

TEST_F (LoopExportJobTest, AnExceptionInTheRenderIsAFailedWavAndKeepsTheOldFile)
{
    const auto wav = scratch.file ("take.wav");
    ASSERT_TRUE (wav.replaceWithText ("old take"));
    auto job = prepareLoopExport (model, *live, wav, options);
    // Set after the job is prepared, since prepareLoopExport() would derive a sane length. At 6000
    // samples a step this is 6e18 samples: it still fits in 64 bits but exceeds what a vector of
    // floats can hold.
    job.lengthSteps = 1'000'000'000'000'000;    // far beyond any vector: the render throws
    const auto result = runLoopExportJob (job);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.failedFiles, (std::vector<juce::File> { wav }));
    EXPECT_EQ (wav.loadFileAsString(), "old take");
    EXPECT_FALSE (scratch.file ("take.mid").exists()) << "no MIDI file without its WAV";

    // A job without its engine fails the same way, with no crash.
    auto empty = prepareLoopExport (model, *live, wav, options);
    // Leaves a null engine pointer in an otherwise valid job, which must be noticed before the
    // render uses it.
    empty.engine.reset();
    EXPECT_EQ (runLoopExportJob (empty).failedFiles, (std::vector<juce::File> { wav }));
}

TEST_F (LoopExportJobTest, ACancelledJobReplacesNothing)
{
    const auto wav = scratch.file ("take.wav");
    ASSERT_TRUE (wav.replaceWithText ("old take"));
    // Raised before the run starts, so the outcome does not depend on timing.
    std::atomic<bool> cancel { true };
    const auto result = exportTo (wav, &cancel);
    EXPECT_TRUE (result.cancelled);
    // Cancelled is a separate state: ok is false as with a failure, so a caller has to look at
    // cancelled to tell them apart.
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (wav.loadFileAsString(), "old take");
    EXPECT_EQ (scratch.names(), juce::StringArray ("take.wav"));
}

} // namespace
} // namespace zem::tovens::loop_export
