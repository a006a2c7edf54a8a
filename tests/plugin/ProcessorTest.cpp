// The processor driven directly, as the VST3 wrapper drives it.
#include "PluginTestHost.h"

#include "engine/DrumEngine.h"
#include "plugin/PluginParameters.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include "documents/LibrarySettingsFile.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

using zem::tovens::ZemTovensAudioProcessor;

namespace
{
// Takes plain units and converts them to the 0 to 1 value a host sends. The ASSERT leaves only
// this helper, so after an unknown id the calling test records the failure and runs on.
void setParameter (ZemTovensAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.getParameters().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// The rendered sound is dropped: callers only need a block to pass, since that is when the audio
// side picks up a new model. The 256 samples match what those tests give to prepareToPlay.
void renderOneBlock (ZemTovensAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (Processor, PlaysTheDoublesRingsFromItsFirstBlock)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    renderOneBlock (p);
    // Reading the audio model without a lock works here because the same thread has just run
    // processBlock.
    const auto& audio = p.getAudioModel();
    EXPECT_EQ (audio.configName(), "doubles");
    EXPECT_EQ (audio.rings[0].n, 4);
    EXPECT_EQ (audio.rings[3].n, 32);
    EXPECT_EQ (audio.rings[3].k, 8);
    EXPECT_EQ (p.getName(), "ZEM Tovens");
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, LatencyFollowsTheMasterBusSwitch)
{
    // 15 samples while the master-bus processor runs (as from the start),
    // none once it is off; the host hears of each change.
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    ASSERT_NE (p.getEngine(), nullptr);
    EXPECT_EQ (p.getLatencySamples(), 15);
    // A copy, so that switching `on` sends all the other master-bus settings back unchanged.
    auto bus = p.getEngine()->busSettings().masterBus;
    bus.on = false;
    p.getEngine()->setMasterBus (bus);
    // The test asks for the new latency itself after each switch and reads the reported value only
    // then.
    p.refreshLatency();
    EXPECT_EQ (p.getLatencySamples(), 0);
    bus.on = true;
    p.getEngine()->setMasterBus (bus);
    p.refreshLatency();
    EXPECT_EQ (p.getLatencySamples(), 15);
}

TEST (Processor, ParameterChangesReachTheLiveAndTheAudioModel)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    setParameter (p, "n0", 12.0f);
    // The parameter and the model use different units: 50 on the parameter is a swing of 0.625 in
    // the model. That fraction is exact in binary.
    setParameter (p, "swing", 50.0f);
    // Choice 1 switches innerPriority off.
    setParameter (p, "priority", 1.0f);
    // The live model has the changes as soon as the setter returns; the audio model is checked
    // only after the next block.
    EXPECT_EQ (p.copyLiveModel().rings[0].n, 12);
    EXPECT_DOUBLE_EQ (p.copyLiveModel().swing, 0.625);
    renderOneBlock (p);
    EXPECT_EQ (p.getAudioModel().rings[0].n, 12);
    EXPECT_FALSE (p.getAudioModel().innerPriority);

    // Changes made while processBlock's thread is the caller wait for the next publish.
    setParameter (p, "k0", 5.0f);
    renderOneBlock (p);
    EXPECT_EQ (p.getAudioModel().rings[0].k, 5);
    EXPECT_EQ (p.copyLiveModel().rings[0].k, 5);
}

TEST (Processor, TheAudioCopyEndsEqualToTheLiveModelWhateverTheOrderOfChanges)
{
    // Each change on a host thread is folded into the live model at once, the
    // onsets clamped by the steps of the moment. The audio side takes the
    // copy with all three and must not apply them again in another order
    // (that gave 20 onsets on 22 steps where the live model has 3).
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    // This thread runs processBlock first, so the host thread below is really a different one.
    renderOneBlock (p);
    std::thread host ([&]
    {
        setParameter (p, "n0", 4.0f);
        // Four steps allow at most three onsets, so 20 is stored as 3. Raising the steps to 22
        // afterwards does not bring the 20 back.
        setParameter (p, "k0", 20.0f);
        setParameter (p, "n0", 22.0f);
    });
    // The join comes before any check, so all three changes are complete and nothing else touches
    // the processor.
    host.join();
    ASSERT_EQ (p.copyLiveModel().rings[0].n, 22);
    ASSERT_EQ (p.copyLiveModel().rings[0].k, 3);
    renderOneBlock (p);
    EXPECT_EQ (p.getAudioModel(), p.copyLiveModel());
}

TEST (Processor, EditsOfTheLiveModelReachTheAudioThreadWhenPublished)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    renderOneBlock (p);
    {
        const std::lock_guard lock (p.liveModelMutex());
        // A direct edit goes past the parameters. Without publishSettings the next block still
        // plays the old rotation, as the check for 0 shows.
        p.getLiveModel().rings[2].rotate = 5;
    }
    renderOneBlock (p);
    EXPECT_EQ (p.getAudioModel().rings[2].rotate, 0);
    p.publishSettings();
    renderOneBlock (p);
    EXPECT_EQ (p.getAudioModel().rings[2].rotate, 5);
}

TEST (Processor, DefaultKitIsTheViewsScanOfThePack)
{
    zem::test::ScopedPackFolder pack;
    const auto& dir = pack.folder();
    // "._a.wav" is written as a real, readable sample, so only its name can keep it out of the
    // kit. notes.txt stands for a file of another kind.
    for (const char* name : { "b.wav", "a.wav", "Drums/Big Kick.wav", "._a.wav", "c.WAV", "notes.txt", "z/y.wav" })
        if (juce::String (name).endsWithIgnoreCase (".wav"))
            ASSERT_TRUE (zem::test::writeWav (dir.getChildFile (name), 0.05));
        else
            dir.getChildFile (name).replaceWithText ("x");
    // More files than there are pads left: three loose files and the kick take pads 0 to 3, so m00
    // to m11 fill pads 4 to 15, and m12 to m19 and z/y.wav get none.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (zem::test::writeWav (dir.getChildFile ("many/m" + juce::String (i).paddedLeft ('0', 2) + ".wav"), 0.01));

    ZemTovensAudioProcessor p;
    // The kick comes first although its path sorts after a.wav and b.wav; the remaining files
    // follow in order.
    EXPECT_EQ (p.getPadPath (0), "Drums/Big Kick.wav");
    EXPECT_EQ (p.getPadPath (1), "a.wav");
    EXPECT_EQ (p.getPadPath (2), "b.wav");
    EXPECT_EQ (p.getPadPath (3), "c.WAV") << "an extension in any letter case";
    EXPECT_EQ (p.getPadPath (4), "many/m00.wav");
    EXPECT_EQ (p.getPadPath (15), "many/m11.wav");
    // Pad numbers outside 0 to 15 give an empty path.
    EXPECT_EQ (p.getPadPath (16), "");
    EXPECT_EQ (p.getPadPath (-1), "");
    ASSERT_NE (p.getEngine(), nullptr);
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_TRUE (p.getEngine()->padHasSample (pad)) << pad;
    // The tail is the length of the longest loaded sample, 0.05 s, not the 0.01 s of the last ones
    // loaded.
    EXPECT_NEAR (p.getTailLengthSeconds(), 0.05, 1e-3);
}

TEST (Processor, DefaultKitMixesStereoDownAndNamesWhatItCouldNotLoadOnce)
{
    zem::test::ScopedPackFolder pack;
    const auto& dir = pack.folder();
    using zem::test::WavEncoding;
    // Sound on the right channel only: a loader that kept just the left one would deliver silence.
    const auto right = zem::test::onlyChannel (zem::test::drumHit (48000.0), 1);
    // What the A-law and 64-bit float files contain does not matter, since no reader opens them.
    const auto silent = [] (int, int) { return 0.0f; };
    // The leading letters fix the scan order, so a refused file comes before, and another after,
    // the two that load.
    zem::test::writeWav (dir.getChildFile ("a alaw.wav"), WavEncoding::aLaw, 1, 4800, 48000.0, silent);
    zem::test::writeWav (dir.getChildFile ("b right.wav"), WavEncoding::pcm16, 2, 4800, 48000.0, right);
    juce::FlacAudioFormat flac;
    zem::test::writeWithJuce (flac, dir.getChildFile ("c tom.flac"), 1, 4800, 48000.0, 16, zem::test::drumHit (48000.0));
    zem::test::writeWav (dir.getChildFile ("d float64.wav"), WavEncoding::float64, 1, 4800, 48000.0, silent);

    ZemTovensAudioProcessor p;
    ASSERT_NE (p.getEngine(), nullptr);
    EXPECT_EQ (p.getPadPath (0), "b right.wav") << "a file that does not load takes no pad";
    EXPECT_EQ (p.getPadPath (1), "c tom.flac");
    EXPECT_EQ (p.getPadPath (2), "");

    const auto& played = p.getEngine()->padSample (0);
    // The expected mix is computed from the same source, so the length can be compared exactly and
    // the shape by correlation, which leaves room for 16-bit rounding.
    const auto mix = zem::test::monoMix (right, 2, 4800);
    ASSERT_EQ (played.size(), mix.size());
    EXPECT_GT (zem::test::correlation (played.data(), mix.data(), 4800), 0.999) << "the right channel is heard";

    const juce::StringArray expected { "Sample \"a alaw.wav\" skipped: no audio reader opens it",
                                       "Sample \"d float64.wav\" skipped: no audio reader opens it" };
    // Taking the list also empties it, so the second call returns nothing.
    EXPECT_EQ (p.takeStartupFailures(), expected);
    EXPECT_TRUE (p.takeStartupFailures().isEmpty()) << "shown by the first editor only";
}

TEST (Processor, TheStarterPacksDefaultKitSetsPadsLevelsAndTheGroove)
{
    zem::test::ScopedPackFolder pack;
    // The pack has to be in place before the processor is built, since the constructor loads the
    // default kit.
    ASSERT_TRUE (juce::File (ZEM_STARTER_PACK_DIR).copyDirectoryTo (pack.folder()));
    ZemTovensAudioProcessor p;

    // The pads the main view would load, in its order, at the kit's levels.
    const char* preferred[] { "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "HiHat Real Open 1", "Snare Dirty Stick",
                              "Bit Snare", "Floor Tom", "High Tom", "Dirty Kick", "Glass Wood Block", "Tambourine Close",
                              "HiHat Clean 1", "Warm Cowbell", "Brushes", "Hard Flam" };
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_EQ (p.getPadPath (pad), juce::String (preferred[pad]) + ".wav") << pad;
    ASSERT_NE (p.getEngine(), nullptr);
    // The kit's levels are in decibels and the engine holds linear factors: -6 dB is about 0.501
    // and -5.5 dB about 0.531.
    EXPECT_NEAR (p.getEngine()->padSettings (0).gain, std::pow (10.0f, -6.0f / 20.0f), 1e-4f);
    EXPECT_NEAR (p.getEngine()->padSettings (1).gain, std::pow (10.0f, -5.5f / 20.0f), 1e-4f);
    EXPECT_EQ (p.getEngine()->padSettings (3).muteGroup, 1) << "the hats choke each other";

    // The rings drive pads, so the host's Play gives a groove on many pads.
    const auto model = p.copyLiveModel();
    // Pads are bits in a mask, bit 0 being pad 0. Ring 0 inverts pad 3 (value 8) and ring 1 plays
    // pads 1 and 2 (2 + 4 = 6).
    EXPECT_EQ (model.rings[0].padInverts, 1u << 3);
    EXPECT_EQ (model.rings[1].pads, (1u << 1) | (1u << 2));
    EXPECT_EQ (model.centre.pad, 0);
    p.prepareToPlay (48000.0, 512);
    zem::test::TestPlayHead head;
    zem::test::HostRun run;
    // 48000 * 4 / 512 is 375 blocks, exactly four seconds of playing.
    run.play (p, head, 48000 * 4 / 512, 512);
    // A set, so repeated hits of one pad count once.
    std::set<int> notes;
    for (const auto& on : run.noteOns())
        notes.insert (on.message.getNoteNumber());
    EXPECT_GE (notes.size(), 5u) << "kick, snare, clap, hat, dirty kick and tambourine";
    // Notes alone would not prove that samples sound, so the rendered audio has to reach a clear
    // level as well.
    float peak = 0.0f;
    for (float x : run.audio)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.1f);
}

TEST (Processor, PackFolderComesFromTheEnvironmentOnlyWhenItIsAFolder)
{
    zem::test::ScopedPackFolder pack;
    EXPECT_EQ (ZemTovensAudioProcessor::findPackFolder(), pack.folder());
    // The variable now names something that exists but is a plain file, so it is passed over and
    // the default below the music folder is used.
    const auto file = pack.folder().getChildFile ("file.txt");
    file.replaceWithText ("x");
    ::setenv ("TOVENS_PACK_DIR", file.getFullPathName().toRawUTF8(), 1);
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    EXPECT_TRUE (ZemTovensAudioProcessor::findPackFolder().isAChildOf (music));
}

TEST (Processor, PackFolderIsTheWorkspaceTheUserChoseWhileItExists)
{
    // This only picks an unused name. The folder is made further down, so both the missing and the
    // existing workspace can be tested.
    const juce::TemporaryFile chosen ("zem-chosen-workspace");
    const auto settings = zem::tovens::libraryStateFile(); // below the test program's own HOME
    // The earlier settings are kept to be put back at the end; an empty string also stands for no
    // file at all.
    const auto before = settings.existsAsFile() ? settings.loadFileAsString() : juce::String();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("{\"workspace\": \"" + chosen.getFile().getFullPathName() + "\"}"));
    // The variable wins over the chosen workspace, so it has to be out of the way while the
    // settings file is tested. Its value is kept for restoring.
    const juce::String named = juce::SystemStats::getEnvironmentVariable ("TOVENS_PACK_DIR", {});
    ::unsetenv ("TOVENS_PACK_DIR");

    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    EXPECT_TRUE (ZemTovensAudioProcessor::findPackFolder().isAChildOf (music)) << "not made yet";
    ASSERT_TRUE (chosen.getFile().createDirectory());
    // The same settings now lead to the chosen folder, so its existence is looked up on each call
    // and not remembered from the first.
    EXPECT_EQ (ZemTovensAudioProcessor::findPackFolder(), chosen.getFile());
    {
        zem::test::ScopedPackFolder pack; // a folder named from outside comes first
        EXPECT_EQ (ZemTovensAudioProcessor::findPackFolder(), pack.folder());
    }

    // Later tests in this program share the settings file and the environment, so both go back to
    // what they were.
    if (before.isNotEmpty())
        settings.replaceWithText (before);
    else
        settings.deleteFile();
    chosen.getFile().deleteRecursively();
    if (named.isNotEmpty())
        ::setenv ("TOVENS_PACK_DIR", named.toRawUTF8(), 1);
}

TEST (Processor, SampleLoadsFailCleanlyAndTheTailNeverShrinks)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    const auto& dir = pack.folder();
    ASSERT_TRUE (zem::test::writeWav (dir.getChildFile ("long.wav"), 2.0));
    ASSERT_TRUE (zem::test::writeWav (dir.getChildFile ("short.wav"), 0.5));
    // The low rate of 1000 Hz keeps a file of more than ten minutes down to 601,000 frames. It is
    // refused for its length.
    ASSERT_TRUE (zem::test::writeWav (dir.getChildFile ("too long.wav"), 601.0, 1000.0));
    // It begins like a WAV file but holds no usable format or audio data.
    dir.getChildFile ("broken.wav").replaceWithText ("RIFF....WAVEfmt nothing here");

    EXPECT_TRUE (p.loadPadSample (4, dir.getChildFile ("long.wav")));
    EXPECT_NEAR (p.getTailLengthSeconds(), 2.0, 1e-3);
    // Neither a shorter sample on the same pad nor clearing that pad lowers the tail: it stays at
    // the longest length loaded so far, 2.0 s.
    EXPECT_TRUE (p.loadPadSample (4, dir.getChildFile ("short.wav")));
    ASSERT_NE (p.getEngine(), nullptr);
    p.getEngine()->clearPadSample (4);
    EXPECT_NEAR (p.getTailLengthSeconds(), 2.0, 1e-3);

    EXPECT_FALSE (p.loadPadSample (5, dir.getChildFile ("too long.wav")));
    EXPECT_FALSE (p.loadPadSample (5, dir.getChildFile ("broken.wav")));
    EXPECT_FALSE (p.loadPadSample (5, dir.getChildFile ("missing.wav")));
    // A folder is refused like an unreadable file, and pad 16 is one past the last pad.
    EXPECT_FALSE (p.loadPadSample (5, dir));
    EXPECT_FALSE (p.loadPadSample (16, dir.getChildFile ("short.wav")));
    // The pack was empty when the processor was built, so a sample on pad 5 could only come from
    // one of the failed loads.
    EXPECT_FALSE (p.getEngine()->padHasSample (5));
}

TEST (Processor, QueuesHoldOneLessThanTheirSlotsAndDrainAtMostSixtyFour)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    int pushed = 0;
    // Pushing until the queue refuses counts its room. One slot of a ring like this stays free so
    // that full and empty can be told apart: 512 slots hold 511 hits.
    while (p.padHitQueue.push ({ pushed % 16, -1, 1.0f }))
        ++pushed;
    EXPECT_EQ (pushed, 511);
    zem::tovens::HostPadHit out[200];
    // Room for no hits takes nothing out, so the next call still starts at the first hit.
    EXPECT_EQ (p.drainPadHits (out, 0), 0);
    // Even with room for 200, one call hands over at most 64, which bounds the work per call.
    EXPECT_EQ (p.drainPadHits (out, 200), 64);
    EXPECT_EQ (out[0].pad, 0);
    // The hit at index 63 was pushed with pad 63 % 16 = 15. The next drain goes on at hit 64,
    // which is pad 0 again.
    EXPECT_EQ (out[63].pad, 15);
    EXPECT_EQ (p.drainPadHits (out, 10), 10);
    EXPECT_EQ (out[0].pad, 0);

    // Pads outside 0 to 15 are refused before they reach the queue, so they use no slot.
    p.auditionPad (16, 1.0f);
    p.auditionPad (-1, 1.0f);
    // Of 70 requests, 63 fit and the last seven are dropped. The velocity of 2 is limited to 1.
    for (int i = 0; i < 70; ++i)
        p.auditionPad (i % 16, 2.0f);
    zem::tovens::AuditionRequest request;
    int queued = 0;
    while (p.auditionQueue.pop (request))
    {
        EXPECT_LT (request.pad, 16);
        EXPECT_EQ (request.velocity, 1.0f);
        ++queued;
    }
    EXPECT_EQ (queued, 63);
}

TEST (Processor, AuditionsBecomeMidiNotesOfTheirPad)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.auditionPad (2, 0.5f);
    {
        const std::lock_guard lock (p.liveModelMutex());
        p.getLiveModel().padMute[3] = true;
    }
    // The mute has to be published, or the block below would still use a model in which pad 3 is
    // audible.
    p.publishSettings();
    p.auditionPad (3, 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (const auto m : midi)
        events.emplace_back (m.samplePosition, m.getMessage());
    // Just one note-on and one note-off: the audition of muted pad 3 leaves no event.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].second.isNoteOn());
    // Pad 0 is note 36, so pad 2 is 38. Velocity 0.5 * 127 = 63.5 is rounded to 64.
    EXPECT_EQ (events[0].second.getNoteNumber(), 38);
    EXPECT_EQ (events[0].second.getVelocity(), 64);
    EXPECT_EQ (events[0].second.getChannel(), 1);
    EXPECT_EQ (events[0].first, 0);
    EXPECT_TRUE (events[1].second.isNoteOff());
    // The note-off falls on the last sample of the 256-sample block, so the pair is complete
    // within one block.
    EXPECT_EQ (events[1].first, 255);
}
