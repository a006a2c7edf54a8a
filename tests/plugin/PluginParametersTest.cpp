// The parameter ids, their mapping onto the ring model and back.
#include "plugin/PluginParameters.h"
#include "plugin/RingMultiplyParameter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace params = zem::tovens::params;
using zem::tovens::RingModel;
using zem::tovens::RingMultiplyParameter;

namespace
{
// Checks the parameter layer without a plug-in host: ids to positions, plain values into a
// RingModel through apply and back through plainValueOf, and the layout built from a model. The
// recurring subject is the multiply parameter, whose 0..1 value is spread over the n - 1
// multipliers of a ring with n steps, so its meaning shifts with the step count. Several tests
// therefore run every step count from 2 to 32. A ring's step count has to be set before its
// multiply value is applied, since the value is read against it.
int index (const char* id) { return params::indexOf (id); }
} // namespace

TEST (PluginParameters, IdsMapToTheirLayoutPositionAndNothingElse)
{
    EXPECT_EQ (index ("swing"), 0);
    EXPECT_EQ (index ("priority"), 3);
    // Rings follow the four globals in blocks of eight, so a position is 4 + 8 * ring + field:
    // gate3 is 4 + 24 + 7 = 35.
    EXPECT_EQ (index ("n0"), 4);
    EXPECT_EQ (index ("note0"), 8);     // begins with the steps prefix, is not a steps id
    EXPECT_EQ (index ("gate3"), 35);
    EXPECT_EQ (index ("cRate"), 36);
    EXPECT_EQ (index ("cGate"), 40);
    // An id must match completely: a ring number beyond 3, a missing or negative one, different
    // case or a trailing space all give -1.
    for (const char* bad : { "n4", "k12", "n", "nx", "rot-1", "Swing", "byps", "", "mult0 " })
        EXPECT_EQ (index (bad), -1) << bad;
    for (int i = 0; i < params::count; ++i)
        EXPECT_EQ (params::indexOf (params::idOf (i)), i) << i;
}

TEST (PluginParameters, FewerStepsClampOnsetsRotationAndMultiplier)
{
    RingModel m;
    m.rings[0].n = 8;
    m.rings[0].k = 5;
    m.rings[0].rotate = 7;
    m.rings[0].multIndex = 6;
    // With n steps the onsets and the rotation go up to n - 1 and the multiplier index up to n -
    // 2. Three steps therefore pull 5, 7 and 6 down to 2, 2 and 1.
    params::apply (m, index ("n0"), 3.0f);
    EXPECT_EQ (m.rings[0].n, 3);
    EXPECT_EQ (m.rings[0].k, 2);
    EXPECT_EQ (m.rings[0].rotate, 2);
    EXPECT_EQ (m.rings[0].multIndex, 1); // multipliers 1 and 2 remain

    // The limit is the ring's present step count, not the parameter's own maximum of 31: with 3
    // steps, 30 becomes 2.
    params::apply (m, index ("k0"), 30.0f);
    EXPECT_EQ (m.rings[0].k, 2);
    params::apply (m, index ("n0"), 40.0f);
    EXPECT_EQ (m.rings[0].n, 32);
}

TEST (PluginParameters, MultiplyCoversEveryMultiplierTheModelHolds)
{
    // Units of Z_8 (1, 3, 5, 7) and the others (2, 4, 6) alike.
    for (int multIndex = 0; multIndex <= 6; ++multIndex)
    {
        RingModel m;
        m.rings[1].n = 8;
        m.rings[1].multIndex = multIndex;
        const auto i = index ("mult1");
        auto value = params::plainValueOf (m, i);
        // Snaps to the 0.001 grid as the parameter would. Index 4 of 0..6 gives 0.6667, then
        // 0.667, and 0.667 * 6 = 4.002 still rounds to 4.
        value = juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f).snapToLegalValue (value);
        // Cleared first, so the index found below must come from apply and not from the setup.
        m.rings[1].multIndex = 0;
        params::apply (m, i, value);
        EXPECT_EQ (m.rings[1].multIndex, multIndex);
        EXPECT_EQ (m.rings[1].multiplier(), multIndex + 1);
    }
    // Two steps leave multiplier 1 alone, so the value has nothing to choose between and any of
    // them gives index 0.
    RingModel two;
    two.rings[1].n = 2;
    for (float v : { 0.0f, 0.4f, 1.0f })
    {
        params::apply (two, index ("mult1"), v);
        EXPECT_EQ (two.rings[1].multIndex, 0);
    }
    RingModel eight;
    eight.rings[1].n = 8;
    params::apply (eight, index ("mult1"), 1.0f);
    EXPECT_EQ (eight.rings[1].multiplier(), 7);
}

TEST (PluginParameters, EveryStepCountRoundTripsEveryMultiplierThroughTheParameterStep)
{
    const juce::NormalisableRange<float> range (0.0f, 1.0f, 0.001f);
    for (int n = 2; n <= 32; ++n)
        for (int mi = 0; mi <= n - 2; ++mi)
        {
            RingModel m;
            m.rings[3].n = n;
            m.rings[3].multIndex = mi;
            const auto v = range.snapToLegalValue (params::plainValueOf (m, index ("mult3")));
            // -1 is no valid index, so even the case mi = 0 proves that apply wrote the field.
            m.rings[3].multIndex = -1;
            params::apply (m, index ("mult3"), v);
            ASSERT_EQ (m.rings[3].multIndex, mi) << n;
        }
}

TEST (PluginParameters, MultiplyPlaysWhatTheFormerFloatParameterPlayed)
{
    // The reference: the parameter "mult" was before, a float of 0..1 in
    // steps of 0.001, its plain value times (choices - 1), rounded.
    juce::AudioParameterFloat former ({ "former", 1 }, "former", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), 0.0f);
    // The parameter reads this count whenever it needs it, so storing a new one changes its texts
    // without touching its value.
    std::atomic<std::int32_t> steps { 8 };
    RingMultiplyParameter multiply ({ "mult1", 1 }, "Ring 12 multiply", 0.0f, steps);
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    juce::Random random (39);
    for (int n = 2; n <= 32; ++n)
    {
        steps.store (n);
        const auto last = n - 2;
        for (int i = 0; i <= 5000; ++i)
        {
            // Every 0.00025 (halfway points of the grid included), then random values.
            const auto v = i <= 4000 ? static_cast<float> (i) / 4000.0f : random.nextFloat();
            // setValue is private in AudioParameterFloat but public in its base class, hence the
            // cast.
            static_cast<juce::AudioProcessorParameter&> (former).setValue (v);
            // At 8 steps last is 6: 0.697 * 6 = 4.18 gives index 4. With 2 steps there is a single
            // choice, index 0.
            const auto expected = last > 0 ? static_cast<int> (std::lround (former.get() * static_cast<float> (last))) : 0;

            multiply.setValue (v);
            RingModel m;
            m.rings[1].n = n;
            // Takes the same way as a host's value: stored raw, converted to plain, then applied
            // to a ring whose step count matches the one the parameter reads.
            params::apply (m, index ("mult1"), multiply.convertFrom0to1 (multiply.getValue()));
            ASSERT_EQ (m.rings[1].multIndex, expected) << "n " << n << ", value " << v;
            // The index counts from 0 and the text shows the multiplier, one higher. Text and
            // played value must agree even at the rounding borders.
            ASSERT_EQ (multiply.getText (multiply.getValue(), 0), "x" + juce::String (expected + 1)) << n << " " << v;
        }
    }
}

TEST (PluginParameters, MultiplyTextsAreTheMultipliersOfTheRingsSteps)
{
    std::atomic<std::int32_t> steps { 8 };
    RingMultiplyParameter multiply ({ "mult1", 1 }, "Ring 12 multiply", 0.0f, steps);
    EXPECT_TRUE (multiply.isDiscrete());
    // 0.001 steps from 0 to 1 with both ends counted.
    EXPECT_EQ (multiply.getNumSteps(), 1001) << "the grid a host's values have always been taken on";

    // The host's value is kept as it came; its text is the multiplier it plays.
    multiply.setValue (0.697f);
    EXPECT_EQ (multiply.getValue(), 0.697f);
    // 0.697 * 6 = 4.18 rounds to index 4, shown as x5. With four steps below, 0.697 * 2 = 1.39
    // gives index 1, x2.
    EXPECT_EQ (multiply.getCurrentValueAsText(), "x5");
    steps.store (4);
    EXPECT_EQ (multiply.getCurrentValueAsText(), "x2") << "the same value on a ring of four steps";

    // Every multiplier of every step count: its value's text names it and the
    // text reads back as that value.
    for (int n = 2; n <= 32; ++n)
    {
        steps.store (n);
        for (int i = 0; i <= n - 2; ++i)
        {
            const auto value = RingMultiplyParameter::valueFor (i, n);
            const auto text = "x" + juce::String (i + 1);
            ASSERT_EQ (multiply.getText (value, 8), text) << n;
            // Exact equality: text read back must give the very float that valueFor returns, or
            // typing the shown text would shift the value slightly.
            ASSERT_EQ (multiply.getValueForText (text), value) << n;
            ASSERT_EQ (RingMultiplyParameter::indexFor (value, n), i) << n;
        }
    }

    // What a host's text box may hold.
    steps.store (8);
    struct Case { const char* text; float value; };
    const Case cases[] {
        { "x3", 2.0f / 6.0f }, { "X3", 2.0f / 6.0f }, { "3", 2.0f / 6.0f }, { " x 3 ", 2.0f / 6.0f },
        { "\u00d75", 4.0f / 6.0f }, { "x40", 1.0f }, { "x0", 0.0f }, { "x99999999999", 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (multiply.getValueForText (juce::CharPointer_UTF8 (c.text)), c.value, 0.0006f) << c.text;
    // A value other than 0 tells "unchanged" from "fell back to the default". Texts such as "1/2"
    // and "x2.5" must be refused whole, not read up to the first odd character.
    multiply.setValue (0.25f);
    for (const char* unreadable : { "", "x", "two", "x-2", "1/2", "x2.5" })
        EXPECT_EQ (multiply.getValueForText (unreadable), 0.25f) << unreadable << " leaves the value as it is";
}

TEST (PluginParameters, GlobalsMapAsTheHostShowsThem)
{
    struct Case { const char* id; float value; double swing; bool accent, mono, inner; };
    // Each case lists all four fields, so a parameter that also altered another one would fail.
    // Swing is 0.5 + 0.25 * value / 100, with the value limited to 100 first: 400 gives 0.75.
    const Case cases[] {
        { "swing", 50.0f, 0.625, true, false, true },
        { "swing", 100.0f, 0.75, true, false, true },
        { "swing", 0.0f, 0.5, true, false, true },
        { "swing", 400.0f, 0.75, true, false, true },
        { "accent", 0.0f, 0.5, false, false, true },
        { "monoRings", 1.0f, 0.5, true, true, true },
        { "priority", 1.0f, 0.5, true, false, false },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        params::apply (m, index (c.id), c.value);
        EXPECT_DOUBLE_EQ (m.swing, c.swing) << c.id << " " << c.value;
        EXPECT_EQ (m.accentOn, c.accent) << c.id;
        EXPECT_EQ (m.monoRings, c.mono) << c.id;
        EXPECT_EQ (m.innerPriority, c.inner) << c.id;
        // The parameter says "outer" and the model says "inner", so the value is inverted both
        // ways: 1 means innerPriority is false.
        EXPECT_FLOAT_EQ (params::plainValueOf (m, index ("priority")), c.inner ? 0.0f : 1.0f);
    }
}

TEST (PluginParameters, FieldsClampToTheirRanges)
{
    // Lambdas without captures convert to plain function pointers, which lets each case name the
    // field it reads.
    struct Case { const char* id; float value; int expected; int (*read) (const RingModel&); };
    const Case cases[] {
        { "note2", 200.0f, 127, [] (const RingModel& m) { return m.rings[2].note; } },
        { "chan2", 0.0f, 1, [] (const RingModel& m) { return m.rings[2].channel; } },
        { "level2", 0.4f, 1, [] (const RingModel& m) { return m.rings[2].level; } },
        { "gate2", 100.5f, 100, [] (const RingModel& m) { return m.rings[2].gate; } },
        { "rot2", 2.5f, 3, [] (const RingModel& m) { return m.rings[2].rotate; } }, // halves away from zero
        { "cRate", 11.0f, 10, [] (const RingModel& m) { return m.centre.rate; } },
        { "cChan", 17.0f, 16, [] (const RingModel& m) { return m.centre.channel; } },
        { "cGate", -3.0f, 1, [] (const RingModel& m) { return m.centre.gate; } },
    };
    for (const auto& c : cases)
    {
        RingModel m;
        params::apply (m, index (c.id), c.value);
        EXPECT_EQ (c.read (m), c.expected) << c.id;
    }
}

TEST (PluginParameters, LayoutHasFortyOneParametersWithTheModelsDefaults)
{
    // The preset supplies the expected defaults, such as 4 steps on the first ring and 32 on the
    // last.
    RingModel m;
    m.applyPreset (zem::tovens::rings::doublesPreset());
    // Declared before the tree and so destroyed after it, because a multiply parameter keeps
    // reading its ring's step count.
    params::RingStepCounts steps {};
    juce::AudioProcessorValueTreeState::ParameterLayout layout = params::createLayout (m, steps);
    // The value tree needs a processor to register its parameters with. This one adds none, so the
    // count below comes from the layout alone.
    struct Dummy : juce::AudioProcessor
    {
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } processor;
    // The layout can only be moved, and its parameters belong to the processor from here on. The
    // nullptr means no undo manager.
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "params", std::move (layout));
    ASSERT_EQ (processor.getParameters().size(), params::count);

    struct Expect { const char* id; const char* name; float defaultPlain; };
    // A sample that covers the globals, the centre and each of the eight ring fields at least
    // once, spread over the rings so that a mixed-up ring index shows.
    const Expect expected[] {
        { "swing", "Swing", 0.0f }, { "accent", "Velocity Enabled", 1.0f }, { "monoRings", "Mono rings", 0.0f },
        { "priority", "Ring priority (outer)", 0.0f }, { "n0", "Ring 8 steps", 4.0f }, { "k1", "Ring 12 onsets", 3.0f },
        { "n3", "Ring 24 steps", 32.0f }, { "k3", "Ring 24 onsets", 8.0f }, { "note2", "Ring 16 note", 38.0f },
        { "chan0", "Ring 8 channel", 10.0f }, { "level1", "Ring 12 velocity", 127.0f }, { "gate3", "Ring 24 gate %", 60.0f },
        { "mult2", "Ring 16 multiply", 0.0f }, { "rot1", "Ring 12 rotate", 0.0f },
        { "cRate", "Centre rate", 4.0f }, { "cNote", "Centre note", 36.0f }, { "cChan", "Centre channel", 10.0f },
        { "cLevel", "Centre velocity", 127.0f }, { "cGate", "Centre gate %", 80.0f },
    };
    for (const auto& e : expected)
    {
        auto* p = tree.getParameter (e.id);
        ASSERT_NE (p, nullptr) << e.id;
        EXPECT_EQ (p->getName (100), e.name);
        // Goes from the normalised default back to the plain value, so the range is tested along
        // with the default.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultPlain) << e.id;
    }
    EXPECT_EQ (tree.getParameter ("swing")->getLabel(), "%");
    EXPECT_EQ (tree.getParameter ("n0")->getLabel(), "");
}
