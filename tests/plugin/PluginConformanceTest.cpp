// What outside validators and hosts check of the bundle, reproduced through
// JUCE's VST3 hosting: parameters that play what they say, loops inside a
// block, bypass and the notes of each channel. (The program list, which JUCE's
// hosting does not read for a single program: PluginFactoryTest.)
#include "PluginTestHost.h"

#include "plugin/PluginParameters.h"
#include "plugin/ZemTovensAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <vector>
#include <set>

using zem::test::findParameter;
using zem::test::HostRun;
using zem::test::loadPlugin;
using zem::test::TestPlayHead;

namespace
{
/** Counts the value changes a host sees of one parameter. */
struct ChangeCounter final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    std::atomic<int> changes { 0 };
};

/** Runs the message loop until `done` or two seconds have passed. */
bool settle (const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

struct Conformance : ::testing::Test
{
    zem::test::ScopedPackFolder pack;
    void SetUp() override
    {
        for (const auto* name : { "kick.wav", "snare.wav", "hat.wav", "clap.wav" })
            ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile (name), 0.3, 48000.0));
    }
};
} // namespace

TEST_F (Conformance, AClampedValueGoesBackToTheHostOnceAsItPlays)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* steps = findParameter (*plugin, "n0");
    auto* onsets = findParameter (*plugin, "k0");
    ASSERT_NE (steps, nullptr);
    ASSERT_NE (onsets, nullptr);

    // A ring of 4 steps told to play 28 onsets plays 3.
    steps->setValueNotifyingHost ((4.0f - 2.0f) / 30.0f);
    onsets->setValueNotifyingHost ((28.0f - 1.0f) / 30.0f);
    ChangeCounter counter;
    onsets->addListener (&counter);
    EXPECT_EQ (zem::test::renderBlocks (*plugin, 2), 0.0f); // the wrapper hands the changes over here
    const auto three = (3.0f - 1.0f) / 30.0f;
    EXPECT_TRUE (settle ([&] { return std::abs (onsets->getValue() - three) < 1.0e-4f; })) << onsets->getValue();
    EXPECT_EQ (onsets->getText (onsets->getValue(), 8), "3");

    // Settled: nothing goes back and forth.
    const auto seen = counter.changes.load();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    zem::test::renderBlocks (*plugin, 4);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (counter.changes.load(), seen);
    EXPECT_LE (seen, 2) << "the host's own change and the one back";
    onsets->removeListener (&counter);

    // The state the host saves holds what plays, and restores to the same values.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    auto other = loadPlugin();
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_NEAR (findParameter (*other, "k0")->getValue(), three, 1.0e-4f);
    EXPECT_NEAR (findParameter (*other, "n0")->getValue(), (4.0f - 2.0f) / 30.0f, 1.0e-4f);
}

TEST_F (Conformance, WhatTheHostIsToldIsWhatPlays)
{
    zem::tovens::ZemTovensAudioProcessor p;
    auto& tree = p.getParameters();

    // Clamped: the host's value becomes the one the audio side plays.
    auto* onsets = tree.getParameter ("k0"); // ring 0: 4 steps
    onsets->setValueNotifyingHost (onsets->convertTo0to1 (28.0f));
    p.echoClampedParameters();
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.prepareToPlay (48000.0, 64);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getAudioModel().rings[0].k, 3);
    EXPECT_EQ (onsets->convertFrom0to1 (onsets->getValue()), 3.0f);
    auto* multiply = tree.getParameter ("mult1"); // ring 1: 8 steps, seven multipliers
    auto* steps = tree.getParameter ("n1");
    ASSERT_NE (multiply, nullptr);

    // Between two multipliers: it plays the nearer one, and the host is told that one.
    multiply->setValueNotifyingHost (0.45f);
    EXPECT_EQ (multiply->getText (multiply->getValue(), 8), "x4");
    p.echoClampedParameters();
    EXPECT_EQ (p.copyLiveModel().rings[1].multIndex, 3);
    EXPECT_FLOAT_EQ (multiply->getValue(), 0.5f);
    EXPECT_EQ (multiply->getText (multiply->getValue(), 8), "x4");
    const auto index = p.copyLiveModel().rings[1].multIndex;

    // A value that is one of the multipliers is left as it is.
    ChangeCounter counter;
    multiply->addListener (&counter);
    p.echoClampedParameters();
    EXPECT_EQ (counter.changes.load(), 0);
    multiply->removeListener (&counter);

    // Fewer steps than the multiplier needs: the host is told the one that plays.
    steps->setValueNotifyingHost (steps->convertTo0to1 (3.0f));
    p.echoClampedParameters();
    const auto model = p.copyLiveModel();
    EXPECT_LT (model.rings[1].multIndex, index);
    auto asTheHostSays = model;
    zem::tovens::params::apply (asTheHostSays, zem::tovens::params::indexOf ("mult1"), multiply->convertFrom0to1 (multiply->getValue()));
    EXPECT_EQ (asTheHostSays, model);
    EXPECT_EQ (multiply->getText (multiply->getValue(), 8), "x2") << "the multiplier of three steps";
    EXPECT_EQ (p.copyLiveModel(), model) << "what goes back is not read back into the model";
}

TEST_F (Conformance, RandomValuesSavedAndRestoredComeBackExactly)
{
    // As an outside test host checks: random values into every parameter
    // (on the steps of those with few), the values the plug-in then holds,
    // with what it told the host back, saved with its state, and the state
    // restored into a new instance.
    for (const int seed : { 1, 2, 3, 39 })
    {
        SCOPED_TRACE (seed);
        juce::Random random (seed);
        zem::tovens::ZemTovensAudioProcessor a;
        for (int i = 0; i < zem::tovens::params::count; ++i)
        {
            auto* p = a.getParameters().getParameter (zem::tovens::params::idOf (i));
            const auto steps = p->getNumSteps();
            p->setValueNotifyingHost (p->isDiscrete() && steps <= 128
                                          ? static_cast<float> (random.nextInt (steps)) / static_cast<float> (steps - 1)
                                          : random.nextFloat());
        }
        a.echoClampedParameters();
        std::vector<float> held;
        for (int i = 0; i < zem::tovens::params::count; ++i)
            held.push_back (a.getParameters().getParameter (zem::tovens::params::idOf (i))->getValue());
        juce::MemoryBlock state;
        a.getStateInformation (state);

        zem::tovens::ZemTovensAudioProcessor b;
        b.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        for (int i = 0; i < zem::tovens::params::count; ++i)
            EXPECT_EQ (b.getParameters().getParameter (zem::tovens::params::idOf (i))->getValue(), held[static_cast<std::size_t> (i)])
                << zem::tovens::params::idOf (i);
        EXPECT_EQ (b.copyLiveModel(), a.copyLiveModel());
    }
}

TEST_F (Conformance, TheBundlesMultiplyParametersRestoreAsSetAndNameWholeMultipliers)
{
    auto a = loadPlugin();
    ASSERT_NE (a, nullptr);
    juce::Random random (39);
    std::map<juce::String, float> set;
    for (int r = 0; r < 4; ++r)
    {
        const auto id = "mult" + juce::String (r);
        auto* p = findParameter (*a, id);
        ASSERT_NE (p, nullptr);
        set[id] = random.nextFloat();
        p->setValueNotifyingHost (set[id]);
        const auto text = p->getText (p->getValue(), 16);
        EXPECT_TRUE (text.startsWith ("x") && text.substring (1).containsOnly ("0123456789")) << text;
    }
    zem::test::renderBlocks (*a, 2);
    juce::MemoryBlock state;
    a->getStateInformation (state);

    auto b = loadPlugin();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    for (const auto& [id, value] : set)
    {
        auto* p = findParameter (*b, id);
        EXPECT_EQ (p->getValue(), value) << id;
        EXPECT_EQ (p->getText (p->getValue(), 16), findParameter (*a, id)->getText (value, 16)) << id;
    }
}

TEST_F (Conformance, ALoopedTransportWithoutBlockSplitsPlaysTheLoopsFirstStepAtTheWrap)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    TestPlayHead head;
    head.looping = true;
    head.loopEnd = 0.9; // steps 0..3; the end falls inside a block
    HostRun run;
    run.play (*plugin, head, 200, 512);

    constexpr std::int64_t pass = 21600; // 0.9 beat at 120 BPM
    std::vector<std::multiset<std::tuple<std::int64_t, int, int>>> perPass (static_cast<std::size_t> (run.samples / pass + 1));
    for (const auto& e : run.noteOns())
        perPass[static_cast<std::size_t> (e.sample / pass)].insert ({ e.sample % pass, e.message.getChannel(), e.message.getNoteNumber() });
    ASSERT_GE (perPass.size(), 4u);
    ASSERT_FALSE (perPass[0].empty());
    EXPECT_EQ (std::get<0> (*perPass[0].begin()), 0) << "the loop's first step";
    for (std::size_t k = 1; k + 1 < perPass.size(); ++k)
        EXPECT_EQ (perPass[k], perPass[0]) << "pass " << k << " plays as the first, from the wrap's sample";
    EXPECT_EQ (zem::test::repeatedNoteOns (run.midi), "");
}

TEST_F (Conformance, BypassEndsTheSoundingNotesInItsBlockAndPassesTheHostsMidi)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    TestPlayHead head;
    HostRun run;
    // Play on until notes are sounding at a block's end.
    std::map<std::pair<int, int>, bool> sounding;
    const auto countSounding = [&]
    {
        sounding.clear();
        for (const auto& e : run.midi)
            sounding[{ e.message.getChannel(), e.message.getNoteNumber() }] = e.message.isNoteOn();
        return std::count_if (sounding.begin(), sounding.end(), [] (const auto& s) { return s.second; });
    };
    for (int b = 0; b < 200 && countSounding() == 0; ++b)
        run.play (*plugin, head, 1, 512);
    const auto notes = countSounding();
    ASSERT_GT (notes, 0);

    bypass->setValueNotifyingHost (1.0f);
    plugin->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (12, 64, (juce::uint8) 90), 10);
    plugin->processBlock (buffer, midi);
    int offs = 0, host = 0;
    for (const auto meta : midi)
    {
        const auto message = meta.getMessage();
        if (message.getChannel() == 12)
            ++host;
        else if (message.isNoteOff() && meta.samplePosition == 0
                 && sounding[{ message.getChannel(), message.getNoteNumber() }])
            ++offs;
        else
            ADD_FAILURE() << message.getDescription() << " at " << meta.samplePosition;
    }
    EXPECT_EQ (offs, notes) << "a note-off for every sounding note, in the bypassed block";
    EXPECT_EQ (host, 1);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    bypass->setValueNotifyingHost (0.0f);
}

TEST_F (Conformance, NoSecondNoteOnForANoteSoundingOnItsChannel)
{
    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    // Busy: full gates on every ring and the centre's fastest rate.
    for (int r = 0; r < 4; ++r)
        findParameter (*plugin, "gate" + juce::String (r))->setValueNotifyingHost (1.0f);
    findParameter (*plugin, "cRate")->setValueNotifyingHost (1.0f);
    findParameter (*plugin, "cGate")->setValueNotifyingHost (1.0f);
    TestPlayHead head;
    HostRun run;
    run.play (*plugin, head, 1500, 256);
    ASSERT_GT (run.noteOns().size(), 500u);
    EXPECT_EQ (zem::test::repeatedNoteOns (run.midi), "");
    head.playing = false;
    run.play (*plugin, head, 1, 256);
    EXPECT_EQ (zem::test::unbalancedNotes (run.midi), "");
}
