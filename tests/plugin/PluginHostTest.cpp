// The built bundle loaded through JUCE's VST3 hosting, as a host sees it.
#include "PluginTestHost.h"

#include "plugin/ZemTovensAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using zem::test::findParameter;
using zem::test::loadPlugin;

// Tests run against the built bundle, loaded afresh in each test, and mostly compare what it
// reports with literal values. They start with identity, latency and silence, then go through the
// parameter list, saved state and the editor. The state tests take the component's chunk out of
// the host state, read or alter it, and load it back, so they depend on the chunk's text layout.
// The last test plays one timeline through the bundle and through a processor built in this tree
// and expects equal MIDI.
TEST (PluginHost, LoadsAsAStereoInstrumentWithMidiInAndOut)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "ZEM Tovens");
    EXPECT_EQ (description.manufacturerName, "ZEM Labs");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

TEST (PluginHost, ReportsTheMasterBusDelayAsItsLatency)
{
    // The master-bus processor is on from the start (the FX-chain defaults)
    // and delays the whole signal by 15 samples.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getLatencySamples(), 15);
}

TEST (PluginHost, RendersFiniteSilenceWhileNothingPlays)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // The comparison is exact, so the faintest residue fails it, and so would a NaN, which equals
    // nothing.
    EXPECT_EQ (zem::test::renderBlocks (*plugin, 200), 0.0f);
}

TEST (PluginHost, ListsEveryParameterByIdWithItsNameRangeAndDefault)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    struct Expect { const char* id; const char* name; float lo, hi, defaultPlain; const char* label; };
    // Ranges and defaults are plain values, as a user reads them. The loop below converts the
    // defaults to the 0..1 scale that hosts use.
    std::vector<Expect> expected {
        { "swing", "Swing", 0, 100, 0, "%" },
        { "accent", "Velocity Enabled", 0, 1, 1, "" },
        { "monoRings", "Mono rings", 0, 1, 0, "" },
        { "priority", "Ring priority (outer)", 0, 1, 0, "" },
        { "cRate", "Centre rate", 0, 10, 4, "" },
        { "cNote", "Centre note", 0, 127, 36, "" },
        { "cChan", "Centre channel", 1, 16, 10, "" },
        { "cLevel", "Centre velocity", 1, 127, 127, "" },
        { "cGate", "Centre gate %", 1, 100, 80, "" },
    };
    const int cells[] { 8, 12, 16, 24 };
    const float steps[] { 4, 8, 16, 32 }, onsets[] { 1, 3, 4, 8 }, notes[] { 39, 46, 38, 42 };
    // Holds two strings per parameter, the id at an even index and the name right after it.
    std::vector<std::string> ringIds; // keeps the id texts alive
    for (int r = 0; r < 4; ++r)
    {
        const auto ring = "Ring " + juce::String (cells[r]);
        const struct { const char* prefix; const char* suffix; float lo, hi, def; } fields[] {
            { "n", " steps", 2, 32, steps[r] }, { "k", " onsets", 1, 31, onsets[r] }, { "rot", " rotate", 0, 31, 0 },
            { "mult", " multiply", 0, 1, 0 }, { "note", " note", 0, 127, notes[r] }, { "chan", " channel", 1, 16, 10 },
            { "level", " velocity", 1, 127, 127 }, { "gate", " gate %", 1, 100, 60 },
        };
        for (const auto& f : fields)
        {
            ringIds.push_back (std::string (f.prefix) + std::to_string (r));
            ringIds.push_back ((ring + f.suffix).toStdString());
        }
    }
    // The pointers are taken only now that ringIds has stopped growing. A reallocation moves the
    // strings, and short ones may keep their characters inside the string object, so a c_str()
    // taken during the filling loop could dangle.
    for (std::size_t i = 0; i < ringIds.size(); i += 2)
    {
        // i / 2 is the parameter's number and each ring has eight. For i = 38 that is 19, so field
        // 3 of ring 2: "mult2", "Ring 16 multiply".
        const auto field = (i / 2) % 8;
        const auto r = static_cast<int> ((i / 2) / 8);
        // These columns follow the order of the fields table above: steps, onsets, rotate,
        // multiply, note, channel, velocity, gate. A field added or moved there has to change here
        // too, along with the divisor 8.
        const float lo[] { 2, 1, 0, 0, 0, 1, 1, 1 }, hi[] { 32, 31, 31, 1, 127, 16, 127, 100 };
        const float def[] { steps[r], onsets[r], 0, 0, notes[r], 10, 127, 60 };
        expected.push_back ({ ringIds[i].c_str(), ringIds[i + 1].c_str(), lo[field], hi[field], def[field], "" });
    }
    // 9 global and centre parameters plus 4 rings of 8.
    ASSERT_EQ (expected.size(), 41u);

    for (const auto& e : expected)
    {
        auto* p = findParameter (*plugin, e.id);
        ASSERT_NE (p, nullptr) << e.id;
        EXPECT_EQ (p->getName (100), e.name) << e.id;
        EXPECT_EQ (p->getLabel(), e.label) << e.id;
        // The host's default is normalised: channel 10 in 1..16 must read (10 - 1) / 15 = 0.6.
        EXPECT_NEAR (p->getDefaultValue(), (e.defaultPlain - e.lo) / (e.hi - e.lo), 1e-6) << e.id;
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << e.id;
        // The range as the host shows its ends.
        const auto isInt = e.hi > 1.0f && std::string (e.id) != "swing";
        // Leaves out swing and whatever has a 0..1 range, which means the switches and the ring
        // multiplies. A multiply shows a multiplier such as "x3", not the end of its range.
        if (isInt)
        {
            EXPECT_EQ (p->getText (0.0f, 16), juce::String (static_cast<int> (e.lo))) << e.id;
            EXPECT_EQ (p->getText (1.0f, 16), juce::String (static_cast<int> (e.hi))) << e.id;
        }
    }
    // The wrapper's own bypass, and nothing of ours under another id.
    bool hasBypass = false;
    for (auto* p : plugin->getParameters())
        hasBypass = hasBypass || p->getName (100) == "Bypass";
    EXPECT_TRUE (hasBypass);
}

TEST (PluginHost, DamagedTrailerLengthsNeitherCrashNorLoseTheChunk)
{
    // The folder and its kick.wav have to exist before the plug-in loads, because the state read
    // below is expected to name that file in slot 0 already.
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.05));
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto chunk = zem::test::componentChunk (hostState);
    const auto text = zem::test::chunkText (chunk);
    ASSERT_TRUE (text.contains ("\n==ZEM-SAMPLES==\n0=kick.wav\n")) << text;

    // The trailer ends with the private data's length (int64, little-endian) and "JUCEPrivateData".
    constexpr std::size_t identifier = 15;
    // Sizes are unsigned, and the subtractions below take off up to 30 bytes. This check keeps
    // them from wrapping round to huge offsets.
    ASSERT_GT (chunk.getSize(), identifier + 16);
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + chunk.getSize() - identifier, identifier),
               "JUCEPrivateData");
    // The length field sits directly before the identifier. In a chunk of 200 bytes it would start
    // at 200 - 15 - 8 = 177 and end at 184.
    const auto lengthAt = chunk.getSize() - identifier - 8;

    // Picked for the edges: all bits set (-1 when read as signed), the sign bit alone, a length as
    // large as the whole chunk, one just short of it, and the two values either side of the 32-bit
    // signed limit.
    std::vector<juce::uint64> lengths { ~juce::uint64 {}, juce::uint64 { 1 } << 63, chunk.getSize(),
                                        chunk.getSize() - identifier - 15, 0x7fffffffu, 0x80000000u };
    juce::uint64 original = 0;
    std::memcpy (&original, static_cast<const char*> (chunk.getData()) + lengthAt, 8);
    // Adds the true length with one bit flipped, for each of its 64 bits, which makes 70 lengths
    // in all.
    for (int bit = 0; bit < 64; ++bit)
        lengths.push_back (original ^ (juce::uint64 { 1 } << bit));

    for (const auto length : lengths)
    {
        // Each round damages a fresh copy, so the errors don't add up. The plug-in instance is the
        // same throughout, so it also has to withstand the whole series of loads.
        auto damaged = chunk;
        std::memcpy (static_cast<char*> (damaged.getData()) + lengthAt, &length, 8);
        // Both temporaries live until the end of this full expression, so the data pointer stays
        // valid during the call. The two are built from the same input and have the same size.
        plugin->setStateInformation (zem::test::withComponentChunk (hostState, damaged).getData(),
                                     static_cast<int> (zem::test::withComponentChunk (hostState, damaged).getSize()));
        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        EXPECT_TRUE (zem::test::chunkText (zem::test::componentChunk (after)).contains ("0=kick.wav")) << length;
    }
    EXPECT_EQ (zem::test::renderBlocks (*plugin, 4), 0.0f);
}

TEST (PluginHost, StateRoundTripsWithinAndAcrossInstances)
{
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("Kick.wav"), 0.05));
    auto a = loadPlugin();
    ASSERT_NE (a, nullptr);
    const std::pair<const char*, float> changes[] { { "n0", 12.0f }, { "swing", 50.0f }, { "rot2", 5.0f }, { "priority", 1.0f } };
    // Maps a plain value to the host's 0..1 scale by the parameter's range: 12 steps in 2..32
    // become 10 / 30. Priority is 0..1 already and falls through unchanged. An id added to changes
    // needs its own line here unless its range is 0..1 too.
    const auto normalised = [] (const char* id, float plain)
    {
        if (std::string (id) == "n0") return (plain - 2.0f) / 30.0f;
        if (std::string (id) == "swing") return plain / 100.0f;
        if (std::string (id) == "rot2") return plain / 31.0f;
        return plain;
    };
    for (const auto& [id, plain] : changes)
    {
        auto* p = findParameter (*a, id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (normalised (id, plain));
    }
    zem::test::renderBlocks (*a, 2); // the host hands the changes over in its process call

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    const auto text = zem::test::chunkText (zem::test::componentChunk (saved));
    // The chunk holds the model's swing, not the percentage. 0..100 % covers 0.5..0.75, so 50 % is
    // saved as 0.625.
    EXPECT_TRUE (text.contains ("\"swing\": 0.625")) << text;
    // Empty slots keep their line, so the list always runs from 0= to 15= and a slot's number
    // never depends on which others are filled.
    EXPECT_TRUE (text.contains ("\n==ZEM-SAMPLES==\n0=Kick.wav\n1=\n")) << text;
    EXPECT_TRUE (text.contains ("\n15=\nvolume: 0.75\n")) << text;
    EXPECT_TRUE (text.contains ("\nworkspace: " + pack.folder().getFullPathName() + "\n")) << text;

    auto b = loadPlugin();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    for (const auto& [id, plain] : changes)
        EXPECT_NEAR (findParameter (*b, id)->getValue(), normalised (id, plain), 1e-4) << id;
    juce::MemoryBlock again;
    b->getStateInformation (again);
    // Compares the whole text, so saving what was just loaded may not change, drop or reorder a
    // single line.
    EXPECT_EQ (zem::test::chunkText (zem::test::componentChunk (again)), text);

    // And back into the first one.
    a->setStateInformation (again.getData(), static_cast<int> (again.getSize()));
    juce::MemoryBlock third;
    a->getStateInformation (third);
    EXPECT_EQ (zem::test::chunkText (zem::test::componentChunk (third)), text);
}

TEST (PluginHost, OpensAndClosesItsEditor)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    // The editor must go before its processor does. Closing it here also shows that the plug-in
    // still renders without it.
    editor.reset();
    EXPECT_EQ (zem::test::renderBlocks (*plugin, 2), 0.0f);
}

TEST (PluginHost, FollowsTheHostsTransportAndSendsItsNotesThroughTheMidiOutputBus)
{
    // The same timeline through the VST3 buses and straight into a processor
    // of this tree: the same notes at the same samples.
    zem::test::ScopedPackFolder pack;
    ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.1, 48000.0));
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    // Created after the pack folder, like the hosted plug-in, so both start with the same sample.
    // No host prepares this one, so the test sets the same rate and block size itself.
    zem::tovens::ZemTovensAudioProcessor direct;
    direct.setRateAndBufferSizeDetails (48000.0, 512);
    direct.prepareToPlay (48000.0, 512);

    const auto run = [] (juce::AudioProcessor& p)
    {
        // The play head and the recording are new for each run, so both processors see the same
        // timeline from its start.
        zem::test::TestPlayHead head;
        head.ppq = -0.1;
        zem::test::HostRun r;
        // 300 blocks of 512 samples at 48 kHz last 3.2 seconds. The loop back comes at about beat
        // 3.1, and the stop leaves some 20 blocks in which notes can still end.
        r.play (p, head, 300, 512, [&] (int b)
        {
            if (b == 150)
                head.ppq = 1.0;  // a loop back
            if (b == 200)
                head.bpm = 140.0;
            if (b == 280)
                head.playing = false;
        });
        return r;
    };
    const auto hosted = run (*plugin);
    ASSERT_FALSE (hosted.noteOns().empty());
    // Checked over a run with a jump, a tempo change and a stop, the places where a note-off is
    // easily lost.
    EXPECT_EQ (zem::test::unbalancedNotes (hosted.midi), "");
    const auto first = hosted.noteOns().front();
    // A beat at 120 BPM is 24000 samples, so a tenth is 2400. That falls in the fifth block, so
    // positions count from the start of the run and not of the block.
    EXPECT_EQ (first.sample, 2400); // step 0, a tenth of a beat into the run at 120 BPM
    EXPECT_EQ (first.message.getChannel(), 1);
    EXPECT_EQ (first.message.getNoteNumber(), 36);

    const auto again = run (direct);
    // Equal sizes are asserted first because the loop indexes both lists by the same i.
    ASSERT_EQ (again.midi.size(), hosted.midi.size());
    for (std::size_t i = 0; i < hosted.midi.size(); ++i)
    {
        EXPECT_EQ (again.midi[i].sample, hosted.midi[i].sample) << i;
        EXPECT_EQ (again.midi[i].message.getDescription(), hosted.midi[i].message.getDescription()) << i;
    }
}
