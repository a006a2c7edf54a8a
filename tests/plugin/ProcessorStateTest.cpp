// getStateInformation / setStateInformation on the processor itself.
#include "PluginTestHost.h"

#include "documents/RhythmDocument.h"
#include "engine/DrumEngine.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include <gtest/gtest.h>

using zem::tovens::RingModel;
using zem::tovens::ZemTovensAudioProcessor;

namespace
{
// Returns the whole chunk as its own block, so two saved states can be compared byte for byte with
// ==.
juce::MemoryBlock stateOf (ZemTovensAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The length goes along explicitly, so a chunk with zero bytes inside reaches the processor whole
// instead of ending at the first one.
void restore (ZemTovensAudioProcessor& p, const std::string& chunk)
{
    p.setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
}

// getValue() is the host's 0 to 1 value; converting it back gives plain units, so a ring of 12
// steps reads as 12. The id has to name an existing parameter, as the pointer is used at once.
float plainParameter (ZemTovensAudioProcessor& p, const char* id)
{
    auto* param = p.getParameters().getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

// The two files exist before a test body builds its processor, so every processor here starts with
// the same default kit: kick.wav on pad 0, snares/snare.wav on pad 1 and the other pads empty.
struct ProcessorState : ::testing::Test
{
    zem::test::ScopedPackFolder pack;
    void SetUp() override
    {
        ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.1));
        ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("snares/snare.wav"), 0.1));
    }
};
} // namespace

TEST_F (ProcessorState, AChunkRestoresTheSameRhythmAndPathsInAnotherInstance)
{
    ZemTovensAudioProcessor a;
    {
        // getLiveModel() hands out a reference to shared state, so the lock is held for all the
        // edits. The inner block releases it before the test calls the processor again.
        const std::lock_guard lock (a.liveModelMutex());
        auto& m = a.getLiveModel();
        m.rings[1].n = 12;
        m.rings[1].k = 5;
        m.rings[2].rotate = 3;
        m.swing = 0.6234;      // finer than the swing parameter's step
        m.padMute[7] = true;
    }
    // As the view empties and loads pads: the engine's sample, then the path.
    a.getEngine()->clearPadSample (0);
    a.setPadPath (0, "");
    ASSERT_TRUE (a.loadPadSample (9, pack.folder().getChildFile ("snares/snare.wav")));
    a.setPadPath (9, "snares/snare.wav");
    // The name holds non-ASCII letters and a second '=', so a pad line has to be split at its
    // first '=' only and kept as UTF-8. No such file exists.
    a.setPadPath (12, juce::String::fromUTF8 ("/elsewhere/Gr\xc3\xbc\xc3\x9f=e.wav"));
    const auto chunk = stateOf (a);
    const std::string text (static_cast<const char*> (chunk.getData()), chunk.getSize());
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    // Each pad has its own line even when it is empty; pad 1 still holds what the default kit gave
    // it.
    EXPECT_NE (text.find ("\n==ZEM-SAMPLES==\n0=\n1=snares/snare.wav\n2=\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("\n9=snares/snare.wav\n10=\n11=\n12=/elsewhere/Gr"), std::string::npos) << text;

    // The second instance scans the same pack and so begins with kick.wav on pad 0. The chunk's
    // empty "0=" line has to take that sample away again.
    ZemTovensAudioProcessor b;
    b.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (b.copyLiveModel(), a.copyLiveModel());
    EXPECT_DOUBLE_EQ (b.copyLiveModel().swing, 0.6234);
    EXPECT_EQ (b.getPadPath (0), "") << "emptied in the first instance, so empty in the second";
    EXPECT_FALSE (b.getEngine()->padHasSample (0));
    EXPECT_EQ (b.getPadPath (9), "snares/snare.wav");
    EXPECT_EQ (b.getPadPath (12), a.getPadPath (12));
    EXPECT_TRUE (b.getEngine()->padHasSample (9));
    EXPECT_FALSE (b.getEngine()->padHasSample (12)); // not there: the path stays, the pad stays empty
    EXPECT_EQ (plainParameter (b, "n1"), 12.0f);
    EXPECT_EQ (plainParameter (b, "k1"), 5.0f);
    // Saving what was restored gives the same text, so repeated saving and loading does not drift.
    const auto again = stateOf (b);
    EXPECT_EQ (std::string (static_cast<const char*> (again.getData()), again.getSize()), text);
}

TEST_F (ProcessorState, RestoringNeverChangesAMultiplier)
{
    // 5 and 7 are units of Z_8, 2, 4 and 6 are not; a ring of 12 with 11 and 6.
    const std::pair<int, int> cases[] { { 8, 5 }, { 8, 7 }, { 8, 4 }, { 8, 2 }, { 12, 11 }, { 12, 6 }, { 32, 31 } };
    for (const auto& [n, multiplier] : cases)
    {
        RingModel model;
        model.rings[2].n = n;
        model.rings[2].k = 3;
        // The index counts from zero: multiplier 5 is stored as 4.
        model.rings[2].multIndex = multiplier - 1;
        ZemTovensAudioProcessor p;
        restore (p, zem::tovens::rhythmToText (model));
        EXPECT_EQ (p.copyLiveModel().rings[2].multiplier(), multiplier) << n;
        // And the parameter it now shows maps back to the same multiplier.
        auto* mult = p.getParameters().getParameter ("mult2");
        // Writing the parameter's own value back sends it through the path from parameter to
        // model, where a lossy mapping would come out as another multiplier.
        mult->setValueNotifyingHost (mult->getValue());
        p.publishSettings();
        EXPECT_EQ (p.copyLiveModel().rings[2].multiplier(), multiplier) << n;
    }
}

TEST_F (ProcessorState, RestoredStepCountsLimitLaterAutomation)
{
    RingModel model;
    model.rings[3].n = 12;
    model.rings[3].k = 4;
    ZemTovensAudioProcessor p;
    restore (p, zem::tovens::rhythmToText (model) + "\n==ZEM-SAMPLES==\n");
    EXPECT_EQ (plainParameter (p, "n3"), 12.0f);
    auto* k = p.getParameters().getParameter ("k3");
    // Ring 3 starts with 32 steps, where 20 onsets would fit. With the restored 12 steps the limit
    // is one less than the steps, so 20 becomes 11.
    k->setValueNotifyingHost (k->convertTo0to1 (20.0f));
    EXPECT_EQ (p.copyLiveModel().rings[3].k, 11);
}

TEST_F (ProcessorState, WhatTheReaderCannotUseChangesNothing)
{
    ZemTovensAudioProcessor p;
    const auto before = stateOf (p);
    // The fourth chunk has both parts but nothing usable: pads 16 and -1 are out of range, pad 3
    // is already empty and the last line has no '='. The last two chunks are built with a length,
    // as a plain literal would end at its first zero byte.
    const std::string chunks[] {
        "",
        "{",
        "not a document\n==ZEM-SAMPLES==\n",
        "{}\n==ZEM-SAMPLES==\n16=x.wav\n-1=y.wav\n3=\nnothing\n",
        std::string ("\0\0\0", 3),
        std::string ("\xff\xfe\x00\x01", 4),
    };
    for (const auto& chunk : chunks)
    {
        // One processor takes all the chunks in turn, so a change left by one of them would fail
        // the later comparisons too.
        restore (p, chunk);
        EXPECT_EQ (stateOf (p), before) << chunk;
    }
    // A null pointer with a positive size and a valid pointer with a negative size are both
    // ignored.
    p.setStateInformation (nullptr, 10);
    p.setStateInformation (before.getData(), -5);
    EXPECT_EQ (stateOf (p), before);
}

TEST_F (ProcessorState, MasterSectionStartsAtTheFxChainDefaults)
{
    ZemTovensAudioProcessor p;
    ASSERT_NE (p.getEngine(), nullptr);
    // The engine and its bus settings are there straight after construction, without
    // prepareToPlay.
    const auto& bus = p.getEngine()->busSettings();
    EXPECT_TRUE (bus.masterBus.on);
    EXPECT_TRUE (bus.masterBus.multiband);
    EXPECT_TRUE (bus.masterBus.saturationOn);
    EXPECT_TRUE (bus.masterBus.autoGain);
    EXPECT_FLOAT_EQ (bus.masterBus.bandThresholdDb[1], -16.0f);
    EXPECT_FALSE (bus.masterBus.glueOn);
    EXPECT_FALSE (bus.masterFilterOn);
}
