// The kit the user shapes in the plug-in's editor is part of the host's
// project: a new instance that never opens an editor plays it as the first
// did, and chunks of earlier versions (or with the kit part damaged) still
// load as they always have.
#include "PluginTestHost.h"

#include "cards/CompOutputCard.h"
#include "cards/CompSaturationCard.h"
#include "cards/FilterCard.h"
#include "cards/FxPairRack.h"
#include "cards/MixerWidget.h"
#include "cards/ReverbCard.h"
#include "cards/SamplePadCard.h"
#include "engine/DrumEngine.h"
#include "plugin/DrumPluginEditor.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "view/DrumPadWidget.h"

#include <gtest/gtest.h>

using zem::test::findInTree;
using zem::tovens::ZemTovensAudioProcessor;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}

juce::MemoryBlock blockOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

/** Two seconds of the host playing from its start: the left channel. */
std::vector<float> renderPlaying (juce::AudioProcessor& p) { return zem::test::renderFromStart (p); }

/** A new instance of the bundle that never opens an editor, given the chunk. */
std::unique_ptr<juce::AudioPluginInstance> bundleRestoredFrom (const juce::String& chunk)
{
    auto plugin = zem::test::loadPlugin();
    if (plugin == nullptr)
        return plugin;
    const auto hostState = stateOf (*plugin);
    const auto state = zem::test::withComponentChunk (hostState, blockOf (chunk));
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return plugin;
}

/** The chunk without the lines that start with these names (as a chunk of an earlier version has it). */
juce::String withoutLines (const juce::String& chunk, const juce::StringArray& starts)
{
    juce::StringArray kept;
    for (const auto& line : juce::StringArray::fromTokens (chunk, "\n", ""))
    {
        bool drop = false;
        for (const auto& s : starts)
            drop = drop || line.startsWith (s);
        if (! drop)
            kept.add (line);
    }
    return kept.joinIntoString ("\n");
}

/** Edits pad 2 (pitch, fades, region, choke, voices, its filter and drive),
    two sends and a pan, the reverb, the master filter, saturation and
    output, through the controls of the processor's editor as a user does. */
void editTheKitInTheEditor (ZemTovensAudioProcessor& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto& view = dynamic_cast<zem::tovens::DrumPluginEditor&> (*editor).getView();
    constexpr int pad = 2;
    auto* grid = findInTree<DrumPadWidget> (view);
    ASSERT_NE (grid, nullptr);
    grid->onPadSelected (pad);

    auto* card = findInTree<zem::ui::SamplePadCard> (view);
    ASSERT_NE (card, nullptr);
    auto record = card->getPad();
    record.pitch = 3;
    record.fine = -20;
    record.choke = 2;
    record.poly = true;
    record.params.start = 200;
    record.params.attack = 6.0;
    record.params.release = 45.0;
    card->onChange (record);

    auto* rack = findInTree<zem::ui::FxPairRack> (view);
    ASSERT_NE (rack, nullptr);
    rack->filterCard.onSwitch.setToggleState (true, juce::sendNotification);
    rack->filterCard.cutoffKnob.setValue (700.0, true);
    rack->distortionCard.onSwitch.setToggleState (true, juce::sendNotification);
    rack->distortionCard.driveKnob.setValue (3.0, true);

    auto* mixer = findInTree<zem::ui::MixerWidget> (view);
    ASSERT_NE (mixer, nullptr);
    mixer->onSend (pad, 1, 0.7);
    mixer->onSend (0, 0, 0.4);
    mixer->onPan (pad, -0.5);

    auto* reverb = findInTree<zem::ui::ReverbCard> (view);
    ASSERT_NE (reverb, nullptr);
    reverb->sizeKnob.setValue (85.0, true);

    auto* master = findInTree<zem::ui::FilterCard> (view, [] (zem::ui::FilterCard& c)
                                                    { return c.findParentComponentOfClass<zem::ui::FxPairRack>() == nullptr; });
    ASSERT_NE (master, nullptr);
    master->onSwitch.setToggleState (true, juce::sendNotification);
    master->cutoffKnob.setValue (2345.678, true); // finer than a kit's FX block keeps

    auto* saturation = findInTree<zem::ui::CompSaturationCard> (view);
    auto* output = findInTree<zem::ui::CompOutputCard> (view);
    ASSERT_NE (saturation, nullptr);
    ASSERT_NE (output, nullptr);
    saturation->driveKnob.setValue (10.0, true);
    output->ceilingKnob.setValue (-1.2345678, true);
    output->outputKnob.setValue (3.0, true);

    // The edits reached the engine (the source the state is written from).
    const auto& settings = p.getEngine()->padSettings (pad);
    ASSERT_FLOAT_EQ (settings.tune, 2.8f);
    ASSERT_TRUE (settings.filterOn && settings.driveOn);
    ASSERT_FLOAT_EQ (settings.sendLevel[1], 0.7f);
    const auto& bus = p.getEngine()->busSettings();
    ASSERT_TRUE (bus.masterFilterOn);
    ASSERT_NE (bus.masterBus.ceilingDb, -0.3f);
    ASSERT_GT (std::abs (bus.masterCutoff - 2345.68f), 0.0f) << "more digits than six";
}

struct PluginKitState : ::testing::Test
{
    zem::test::ScopedPackFolder pack;
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (ZEM_STARTER_PACK_DIR).copyDirectoryTo (pack.folder()));
    }
};
} // namespace

TEST_F (PluginKitState, AKitShapedInTheEditorPlaysTheSameInAnInstanceThatNeverOpensOne)
{
    ZemTovensAudioProcessor edited;
    editTheKitInTheEditor (edited);
    if (HasFatalFailure())
        return;
    const auto chunk = textOf (stateOf (edited));
    EXPECT_TRUE (chunk.contains ("\nkit name: Sprigpack 1\n")) << "the pack's default kit, which the pads came from";
    const auto reference = renderPlaying (edited);
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);

    auto restored = bundleRestoredFrom (chunk);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (renderPlaying (*restored), reference);
    EXPECT_EQ (zem::test::chunkText (zem::test::componentChunk (stateOf (*restored))), chunk)
        << "saved again, the state is the same";

    // Without the kit part (a chunk of an earlier version) the pads, the
    // rhythm and the volume load as they always have, the pad settings stay
    // as the instance had them; a damaged kit part loads the same way.
    const auto older = withoutLines (chunk, { "kit:", "kit name:", "multiply:" });
    ASSERT_TRUE (older.contains ("\n==ZEM-SAMPLES==\n0=808 Kick.wav\n"));
    auto fromOlder = bundleRestoredFrom (older);
    ASSERT_NE (fromOlder, nullptr);
    const auto olderRender = renderPlaying (*fromOlder);
    EXPECT_NE (olderRender, reference) << "the kit part is what carries the edits";
    const auto resaved = zem::test::chunkText (zem::test::componentChunk (stateOf (*fromOlder)));
    EXPECT_TRUE (resaved.startsWith (older.upToFirstOccurrenceOf ("\n15=", true, false))) << "rhythm and pads as saved";
    EXPECT_FALSE (resaved.contains ("\nkit name:")) << "the chunk names no kit";

    const auto kitLine = chunk.fromFirstOccurrenceOf ("\nkit: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    ASSERT_TRUE (kitLine.startsWith ("{"));
    for (const auto& damaged : { kitLine.substring (0, kitLine.length() / 2), juce::String ("[1, 2]"),
                                 juce::String ("{\"pads\": 7, \"busReverb\": \"loud\"") })
    {
        SCOPED_TRACE (damaged.substring (0, 40));
        auto fromDamaged = bundleRestoredFrom (older + "kit: " + damaged + "\n");
        ASSERT_NE (fromDamaged, nullptr);
        EXPECT_EQ (renderPlaying (*fromDamaged), olderRender);
    }
}

TEST_F (PluginKitState, TheViewsOwnRecordIsKeptWithoutAnEditorAndRestored)
{
    // What the view hands the host: its pad records, pans, switches, delay
    // sync and the kit it loaded.
    ZemTovensAudioProcessor a;
    auto kit = a.getKitViewState();
    EXPECT_EQ (kit.kitName, "Sprigpack 1");
    auto& record = kit.padRecords[1];
    record.params.attack = 0.0;     // plays as 0.7 ms: the record keeps what the user set
    record.pan = -0.25f;
    kit.pans[1] = -0.25f;
    kit.pans[15] = 1.0f;
    kit.multiSource = false;
    kit.playOnSelect = false;
    kit.kitName = "Sprigpack 1";
    a.setKitViewState (kit);

    ZemTovensAudioProcessor b;
    const auto chunk = stateOf (a);
    b.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    auto restored = b.getKitViewState();
    EXPECT_EQ (restored.pans, kit.pans);
    EXPECT_FALSE (restored.multiSource);
    EXPECT_TRUE (restored.multiInput);
    EXPECT_FALSE (restored.playOnSelect);
    EXPECT_EQ (restored.kitName, "Sprigpack 1");
    EXPECT_EQ (restored.padRecords[1].params.attack, 0.0);
    EXPECT_EQ (restored.padRecords[1].params, a.getKitViewState().padRecords[1].params);

    // An older chunk names no kit.
    const auto older = withoutLines (textOf (chunk), { "kit:", "kit name:" });
    b.setStateInformation (older.toRawUTF8(), static_cast<int> (older.getNumBytesAsUTF8()));
    EXPECT_EQ (b.getKitViewState().kitName, "");
}
