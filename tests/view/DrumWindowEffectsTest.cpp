/*
 * These GoogleTest cases check that the drum window and its engine stay in step for effects,
 * mixer, volume, mute and solo. A test builds a fake host, lets makeWindow build a window on it,
 * and reaches the window's cards through a small probe. Data is followed both ways: a card or
 * strip is changed and the engine settings are read, or the engine is set, a refresh is run and
 * the controls are read. The probe also gives access to the guard flags that keep a refresh from
 * being taken for a user's edit. Waiting commands are drained by hand where a test posts many of
 * them or counts them.
 */
#include "WindowTestSupport.h"

#include <cmath>
#include <functional>

namespace zem::tovens
{
/** The effect cards, mixer and volume of a view, for these tests. */
struct DrumWindowEffectsProbe
{
    // Held by reference, so the window must outlive the probe. The tests declare host, window and
    // probe in that order, and destruction in reverse order then takes the probe away first and
    // the host last.
    DrumWindow& w;

    zem::ui::FxPairRack& rack() { return w.parts().sampler.fxRack; }
    zem::ui::FilterCard& masterFilter() { return w.parts().mainOut.masterFilterCard; }
    zem::ui::CompMultibandCard& multiband() { return w.parts().mainOut.multibandCard; }
    zem::ui::CompSaturationCard& saturation() { return w.parts().mainOut.saturationCard; }
    zem::ui::CompOutputCard& output() { return w.parts().mainOut.outputCard; }
    zem::ui::ReverbCard& reverb() { return w.parts().fxBus.reverbCard; }
    zem::ui::DigitalDelayCard& digital() { return w.parts().fxBus.digitalDelayCard; }
    zem::ui::AnalogDelayCard& analog() { return w.parts().fxBus.analogDelayCard; }
    zem::ui::SegmentedControl& delayType() { return w.parts().fxBus.delayTypeControl; }
    zem::ui::BusChannel& auxA() { return w.parts().fxBus.auxAChannel; }
    zem::ui::BusChannel& auxB() { return w.parts().fxBus.auxBChannel; }
    zem::ui::MixerWidget& mixer() { return w.parts().mixer.mixer; }
    zem::ui::RingKnob& volume() { return w.parts().header.volumeKnob; }
    DrumPadWidget& padGrid() { return w.parts().pads.padGrid; }
    /** The refresh guards of the rack, the bus cards and the master cards, set and cleared together. */
    void setGuards (bool on)
    {
        // Four flags in three parts of the window are written together. A test that sets them all
        // shows that a card obeys at least one of them, not which one. A guard added to another
        // part has to be added here and in anyGuard() too.
        w.parts().sampler.refreshingCards = w.parts().fxBus.refreshingCards = w.parts().mainOut.refreshingCards = on;
        w.parts().mainOut.refreshingCompressors = on;
    }
    bool anyGuard() { return w.parts().sampler.refreshingCards || w.parts().fxBus.refreshingCards || w.parts().mainOut.refreshingCards || w.parts().mainOut.refreshingCompressors; }

    void applyFxChain (const FxChainSettings& s) { w.parts().mainOut.applyFxChain (s); }
    FxChainSettings captureFxChain() { return w.parts().mainOut.captureFxChain(); }
    void refreshMixer() { w.parts().mixer.refresh (ViewChange::mixer); }
    // Brings the controls in line with the engine by two routes. The master cards and the pad rack
    // are refreshed by direct calls, while reverb, delay, send modes and mixer go through
    // announce(), so their dispatch by ViewChange flag is exercised as well.
    void refreshAll()
    {
        w.parts().mainOut.refreshMasterCards();
        w.parts().sampler.refreshPadFxRack();
        w.actions().announce (ViewChange::reverb | ViewChange::delay);
        w.actions().announce (ViewChange::sendModes | ViewChange::mixer);
    }
    void layoutMainOut (juce::Rectangle<int> area) { w.parts().mainOut.layoutPage ({}, area); }
    void layoutBus() { w.parts().fxBus.layoutBusCards(); }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;


class DrumWindowEffectsTest : public WindowTest
{
protected:
    /** Lets the fake audio side take every waiting command, so the ring never fills. */
    static void drain (FakeHost& h) { h.engine.core.beginBlock(); }
};

// Checks what building a window does to an engine whose master chain has not been set up: the
// default chain is written, but the filter settings already in the engine survive.
TEST_F (DrumWindowEffectsTest, AFreshEngineGetsTheDefaultMasterChainKeepingItsFilter)
{
    FakeHost h (true);
    // These values must be set before makeWindow, because the defaults are applied while the
    // window is built. The three filter values are expected back unchanged; the drive of 4.5 is
    // there to be replaced by 1.0.
    h.engine.setMasterFilterCutoff (640.0f);
    h.engine.setMasterFilterOn (true);
    h.engine.setMasterFilterFirst (true);
    h.engine.setMasterDrive (4.5f);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    const auto& bus = h.engine.busSettings();
    EXPECT_EQ (bus.masterCutoff, 640.0f);
    EXPECT_TRUE (bus.masterFilterOn);
    EXPECT_TRUE (bus.masterFilterFirst);
    EXPECT_EQ (bus.masterDriveAmount, 1.0f); // the block's default, not the engine's
    const auto& m = bus.masterBus;
    EXPECT_TRUE (m.on);
    EXPECT_TRUE (m.multiband);
    EXPECT_EQ (m.bandThresholdDb, (std::array<float, 3> { -18.0f, -16.0f, -18.0f }));
    EXPECT_EQ (m.bandRatio, (std::array<float, 3> { 2.5f, 2.0f, 2.0f }));
    EXPECT_TRUE (m.saturationOn);
    EXPECT_EQ (m.saturationModel, 1);
    EXPECT_TRUE (m.autoGain);
    EXPECT_EQ (m.ceilingDb, -0.3f);
    EXPECT_FALSE (m.bassMono);
    EXPECT_FALSE (m.glueOn);

    // The Main Out cards show it.
    EXPECT_NEAR (probe.masterFilter().cutoffKnob.getValue(), 640.0, 0.01);
    EXPECT_TRUE (probe.masterFilter().onSwitch.getToggleState());
    EXPECT_NEAR (probe.multiband().thresholdKnob (1).getValue(), -16.0, 1e-6);
    EXPECT_TRUE (probe.multiband().enableSwitch.getToggleState());
    EXPECT_EQ (probe.saturation().getMode(), 1);
    EXPECT_TRUE (probe.output().autoGainSwitch.getToggleState());
    // The numbers give the card's place in the chain as shown to the user, with saturation second
    // and output third.
    EXPECT_EQ (probe.saturation().orderNumber, 2);
    EXPECT_EQ (probe.output().orderNumber, 3);

    // Volume 75 % and a master gain of 0.75; the mixer names its sends.
    EXPECT_EQ (probe.volume().getValue(), 75.0);
    EXPECT_EQ (probe.volume().getValueText(), "75%");
    EXPECT_EQ (h.engine.getMasterGain(), 0.75f);
    EXPECT_EQ (probe.mixer().getChannelCount(), 16);
    EXPECT_EQ (probe.mixer().getSendName (0), "Aux A");
    EXPECT_EQ (probe.mixer().getSendName (1), "Aux B");
    EXPECT_EQ (probe.mixer().getSendTapText (1), "Post Fader");
    // The reverb and the delay sit on aux buses and are fed by sends, so the send level sets how
    // much effect is heard. The reverb therefore hides its mix knob and the digital delay's stands
    // at 100.
    EXPECT_FALSE (probe.reverb().mixKnob.isVisible());
    EXPECT_EQ (probe.digital().mixKnob.getValue(), 100.0);
}

TEST_F (DrumWindowEffectsTest, AMasterChainAlreadyRunningIsLeftAlone)
{
    FakeHost h (false);
    auto bus = h.engine.busSettings();
    bus.masterBus.on = true;
    bus.masterBus.glueOn = true;
    bus.masterBus.bandRatio = { 6.0f, 5.0f, 4.0f };
    // The settings were edited in a local copy and reach the engine here, which has to happen
    // before makeWindow, since that is when the default chain would be applied.
    h.engine.setMasterSection (bus);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    EXPECT_TRUE (h.engine.busSettings().masterBus.glueOn);
    EXPECT_EQ (h.engine.busSettings().masterBus.bandRatio[0], 6.0f);
    EXPECT_NEAR (probe.multiband().ratioKnob (0).getValue(), 6.0, 1e-6);
}

TEST_F (DrumWindowEffectsTest, FxChainIsClampedAndItsFixedFieldsReset)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    FxChainSettings chain;
    // Values outside the range are pulled to the nearest limit rather than refused: type 7 becomes
    // 2, cutoff 5 Hz becomes 20 Hz, level 1.6 becomes 1.0 and saturation mode 9 becomes 2.
    chain.filterType = 7;
    chain.filterCutoffHz = 5.0f;
    chain.distortionLevel = 1.6f;
    chain.saturationMode = 9;
    probe.applyFxChain (chain);
    const auto& bus = h.engine.busSettings();
    EXPECT_EQ (bus.masterFilterType, 2);
    EXPECT_EQ (bus.masterCutoff, 20.0f);
    EXPECT_EQ (bus.masterDriveLevel, 1.0f);
    EXPECT_EQ (bus.masterBus.saturationModel, 2);
    // The card must show the clamped type, not the 7 that was asked for.
    EXPECT_EQ (probe.masterFilter().getType(), 2);

    // What capture misses comes back at its fixed values.
    auto on = bus;
    on.masterBus.bassMono = true;
    on.masterBus.glueOn = true;
    on.masterBus.width = 1.7f;
    h.engine.setMasterSection (on);
    drain (h);
    // A round trip: capture reads the current chain and apply writes it back. Bass mono, glue and
    // width are not carried by the capture, so apply resets them to off, off and 1.0. The cutoff
    // is carried, which is why the clamped 20 Hz is still there afterwards.
    probe.applyFxChain (probe.captureFxChain());
    EXPECT_FALSE (h.engine.busSettings().masterBus.bassMono);
    EXPECT_FALSE (h.engine.busSettings().masterBus.glueOn);
    EXPECT_EQ (h.engine.busSettings().masterBus.width, 1.0f);
    EXPECT_EQ (h.engine.busSettings().masterCutoff, 20.0f);
}

// A table of single edits. The edit half of a case works on the window's controls and the check
// half sees nothing but a const engine, so a value can pass only if the window's handlers
// delivered it.
TEST_F (DrumWindowEffectsTest, CardEditsReachTheEngine)
{
    struct Case
    {
        const char* name;
        std::function<void (DrumWindowEffectsProbe&)> edit;
        std::function<void (const DrumEngine&)> check;
    };
    const Case cases[] {
        { "rack filter",
          [] (auto& p) {
              auto& c = p.rack().filterCard;
              // The controls are set silently, with false or dontSendNotification, and onChange is
              // then called once by hand. The handler thus reads the whole card in one go, after
              // all values are in place; calling it earlier would post a half-edited card.
              c.typeSelector.setSelectedIndex (1, false); // "High Pass"
              c.cutoffKnob.setValue (2500.0, false);
              c.mixKnob.setValue (40.0, false);
              c.onSwitch.setToggleState (true, juce::dontSendNotification);
              c.onChange();
          },
          [] (const DrumEngine& e) {
              const auto& s = e.padSettings (0);
              // Selector positions are not engine numbers: index 1 of the filter selector is type
              // 2 in the engine. The mix knob is in percent, so 40 arrives as 0.4.
              EXPECT_EQ (s.filterType, 2);
              EXPECT_NEAR (s.filterCutoff, 2500.0f, 0.5f);
              EXPECT_FLOAT_EQ (s.filterMix, 0.4f);
              EXPECT_TRUE (s.filterOn);
          } },
        { "rack drive",
          [] (auto& p) {
              auto& c = p.rack().distortionCard;
              c.styleSelector.setSelectedIndex (0, false); // "Overdrive"
              c.levelKnob.setValue (100.0, false);
              c.mixKnob.setValue (25.0, false);
              c.onSwitch.setToggleState (true, juce::dontSendNotification);
              c.onChange();
          },
          [] (const DrumEngine& e) {
              const auto& s = e.padSettings (0);
              // The style selector has its own mapping too, with index 0 giving style 2. The level
              // knob's 0 to 100 covers 0 to 2 in the engine, so 100 becomes 2.0, while the mix of
              // 25 becomes 0.25.
              EXPECT_EQ (s.driveStyle, 2);
              EXPECT_FLOAT_EQ (s.driveLevel, 2.0f);
              EXPECT_FLOAT_EQ (s.driveMix, 0.25f);
              EXPECT_TRUE (s.driveOn);
          } },
        { "rack order", [] (auto& p) { p.rack().onOrderChanged (true); },
          [] (const DrumEngine& e) { EXPECT_TRUE (e.padSettings (0).filterFirst); } },
        { "master filter",
          [] (auto& p) {
              p.masterFilter().resonanceKnob.setValue (3.0, false);
              p.masterFilter().mixKnob.setValue (50.0, false);
              p.masterFilter().onChange();
          },
          [] (const DrumEngine& e) {
              EXPECT_NEAR (e.busSettings().masterResonance, 3.0f, 1e-4f);
              EXPECT_FLOAT_EQ (e.busSettings().masterFilterMix, 0.5f);
          } },
        { "multiband", [] (auto& p) {
              p.multiband().gainKnob (2).setValue (4.0, false);
              p.multiband().bandSwitch (0).setToggleState (true, juce::dontSendNotification);
              p.multiband().onChange();
          },
          [] (const DrumEngine& e) {
              EXPECT_NEAR (e.busSettings().masterBus.bandGainDb[2], 4.0f, 1e-4f);
              EXPECT_TRUE (e.busSettings().masterBus.bandSolo[0]);
              // An edit on the multiband card must leave bass mono as the default chain set it,
              // although both live in the same masterBus settings.
              EXPECT_FALSE (e.busSettings().masterBus.bassMono);
          } },
        { "saturation", [] (auto& p) {
              p.saturation().modeSelector.setSelectedIndex (2, false);
              p.saturation().mixKnob.setValue (30.0, false);
              p.saturation().onChange();
          },
          [] (const DrumEngine& e) {
              EXPECT_EQ (e.busSettings().masterBus.saturationModel, 2);
              // The card's mix knob drives the engine's saturation amount, with 30 percent giving
              // 0.3.
              EXPECT_FLOAT_EQ (e.busSettings().masterBus.saturationAmount, 0.3f);
          } },
        { "output", [] (auto& p) {
              p.output().autoGainSwitch.setToggleState (false, juce::dontSendNotification);
              p.output().ceilingKnob.setValue (-2.0, false);
              p.output().onChange();
          },
          [] (const DrumEngine& e) {
              EXPECT_FALSE (e.busSettings().masterBus.autoGain);
              EXPECT_NEAR (e.busSettings().masterBus.ceilingDb, -2.0f, 1e-4f);
          } },
        { "reverb", [] (auto& p) {
              p.reverb().sizeKnob.setValue (30.0, false);
              p.reverb().enableSwitch.setToggleState (false, juce::dontSendNotification);
              p.reverb().onChange();
          },
          [] (const DrumEngine& e) {
              EXPECT_FLOAT_EQ (e.busSettings().reverb.size, 0.3f);
              EXPECT_FALSE (e.busSettings().reverb.enabled);
          } },
        { "digital delay, ping pong never posted", [] (auto& p) {
              p.digital().pingPongSwitch.setToggleState (true, juce::dontSendNotification);
              p.digital().feedbackKnob.setValue (70.0, false);
              p.digital().onChange();
          },
          [] (const DrumEngine& e) {
              // The switch was turned on in the card but the engine must still say off. The
              // feedback of 0.7 from the same onChange shows that the handler did run, so the flag
              // was left out on purpose and not lost with the whole edit.
              EXPECT_FALSE (e.busSettings().delay.pingPong);
              EXPECT_FLOAT_EQ (e.busSettings().delay.digitalFeedback, 0.7f);
          } },
        { "analog delay", [] (auto& p) {
              p.analog().timeKnob.setValue (500.0, false);
              p.analog().freezeSwitch.setToggleState (true, juce::dontSendNotification);
              p.analog().onChange();
          },
          [] (const DrumEngine& e) {
              // The card's time is in milliseconds and the engine's in seconds, so 500 becomes
              // 0.5. The analog type is not selected first: the card's values are stored whichever
              // delay is showing.
              EXPECT_NEAR (e.busSettings().delay.analogTimeSec, 0.5f, 1e-4f);
              EXPECT_TRUE (e.busSettings().delay.freeze);
          } },
        { "aux A tap", [] (auto& p) { p.auxA().onTapChanged (true); },
          [] (const DrumEngine& e) { EXPECT_TRUE (e.busSettings().sendPreFader[0]); } },
        { "volume", [] (auto& p) { p.volume().setValue (40.0, true); },
          [] (const DrumEngine& e) { EXPECT_FLOAT_EQ (e.getMasterGain(), 0.4f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new host and window for each case keep one edit from leaking into the next check and
        // make the order of the table irrelevant.
        FakeHost h (true);
        auto w = makeWindow (h);
        DrumWindowEffectsProbe probe { *w };
        drain (h);
        c.edit (probe);
        // Nothing is drained between edit and check, so the engine's readable settings must
        // already hold the new value while the command for the audio side may still be waiting.
        c.check (h.engine);
    }
}

// Covers the rule that a card change made while a refresh guard is up must not be sent back to the
// engine. Without it, showing an engine value in a card would post that value again.
TEST_F (DrumWindowEffectsTest, GuardedCardChangesPostNothing)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    const std::pair<const char*, std::function<void()>> changes[] {
        { "rack filter", [&] { probe.rack().filterCard.onChange(); } },
        { "rack drive", [&] { probe.rack().distortionCard.onChange(); } },
        { "master filter", [&] { probe.masterFilter().onChange(); } },
        { "reverb", [&] { probe.reverb().onChange(); } },
        { "digital delay", [&] { probe.digital().onChange(); } },
        { "analog delay", [&] { probe.analog().onChange(); } },
        { "multiband", [&] { probe.multiband().onChange(); } },
        { "saturation", [&] { probe.saturation().onChange(); } },
        { "output", [&] { probe.output().onChange(); } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        // Emptying the ring before counting leaves room for new commands, so a count that stands
        // still points to the guard and not to a full ring.
        drain (h);
        const auto before = h.engine.core.getPostedCount();
        probe.setGuards (true);
        change();
        EXPECT_EQ (h.engine.core.getPostedCount(), before);
        probe.setGuards (false);
        // The same call with the guards down must post, which proves the callback is connected. No
        // control was moved in between, so a handler that skipped unchanged values would fail
        // here.
        change();
        EXPECT_GT (h.engine.core.getPostedCount(), before);
    }

    // Refreshes post nothing and leave the guards as they found them.
    drain (h);
    const auto before = h.engine.core.getPostedCount();
    probe.refreshAll();
    EXPECT_EQ (h.engine.core.getPostedCount(), before);
    EXPECT_FALSE (probe.anyGuard());
}

// The opposite direction to the card edits: values are set straight on the engine, and the
// controls are read after refreshAll().
TEST_F (DrumWindowEffectsTest, RefreshesShowTheEngine)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    h.engine.setPadFilterType (0, 1);
    h.engine.setPadFilterCutoff (0, 300.0f);
    h.engine.setPadDriveLevel (0, 0.5f);
    h.engine.setPadFilterFirst (0, true);
    auto reverb = h.engine.busSettings().reverb;
    reverb.size = 0.8f;
    reverb.decaySec = 5.0f;
    h.engine.setReverb (reverb);
    auto delay = h.engine.busSettings().delay;
    delay.model = 1;
    delay.analogFeedback = 0.6f;
    h.engine.setDelay (delay);
    h.engine.setSendPreFader (1, true);
    drain (h);
    probe.refreshAll();

    EXPECT_EQ (probe.rack().filterCard.getType(), 1);
    EXPECT_NEAR (probe.rack().filterCard.cutoffKnob.getValue(), 300.0, 0.01);
    // The inverse of the rack's level mapping: 0.5 out of a top value of 2.0 is a quarter, shown
    // as 25.
    EXPECT_EQ (probe.rack().distortionCard.levelKnob.getValue(), 25.0);
    EXPECT_TRUE (probe.rack().isFilterFirst());
    EXPECT_NEAR (probe.reverb().sizeKnob.getValue(), 80.0, 1e-3);
    EXPECT_NEAR (probe.reverb().decayKnob.getValue(), 5.0, 1e-3);
    // Model 1 is the analog delay. The two delay cards take turns in view, so selecting one hides
    // the other.
    EXPECT_EQ (probe.delayType().getSelectedIndex(), 1);
    EXPECT_TRUE (probe.analog().isVisible());
    EXPECT_FALSE (probe.digital().isVisible());
    // The engine has one enabled flag for the delay, while each card has a switch. The flag is
    // shown on the card of the running model and the other card's switch reads off.
    EXPECT_TRUE (probe.analog().enableSwitch.getToggleState());
    EXPECT_FALSE (probe.digital().enableSwitch.getToggleState());
    EXPECT_NEAR (probe.analog().feedbackKnob.getValue(), 60.0, 1e-3);
    EXPECT_TRUE (probe.auxB().isPreFader());
    EXPECT_EQ (probe.mixer().getSendTapText (1), "Pre Fader");
}

// Changing the delay type must not turn the delay on or off. Both starting states are run because
// the switch of the card being left or entered could otherwise overwrite the engine's single flag:
// a delay that was on could go off, or the reverse.
TEST_F (DrumWindowEffectsTest, DelayTypeMovesTheSoundAndKeepsTheSwitch)
{
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        FakeHost h (true);
        auto delay = h.engine.busSettings().delay;
        delay.enabled = on;
        h.engine.setDelay (delay);
        auto w = makeWindow (h);
        DrumWindowEffectsProbe probe { *w };

        probe.delayType().setSelectedIndex (1, true);
        EXPECT_EQ (h.engine.busSettings().delay.model, 1);
        EXPECT_EQ (h.engine.busSettings().delay.enabled, on);
        // The newly shown card has to take over the on state, since its switch was off while the
        // other model was running.
        EXPECT_EQ (probe.analog().enableSwitch.getToggleState(), on);
        EXPECT_TRUE (probe.analog().isVisible());

        // Going back matters as well: the digital card's switch must have kept up, or its old
        // state would be posted here.
        probe.delayType().setSelectedIndex (0, true);
        EXPECT_EQ (h.engine.busSettings().delay.model, 0);
        EXPECT_EQ (h.engine.busSettings().delay.enabled, on);
    }
}

TEST_F (DrumWindowEffectsTest, SyncedDelayFollowsTheModelTempo)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    // The tempo is written straight into the model with no announcement, so the handler has to
    // look it up when the card changes.
    h.ringModel.bpm = 100.0;
    probe.digital().setSync (true, false);
    // In sync mode the time knob holds the number of a note division and not a time. Division 5 is
    // a quarter note, and 60 / 100 BPM gives 0.6 s. Sync has to be set first, or the 5 would be
    // set on a knob that still counts in time.
    probe.digital().timeKnob.setValue (5.0, false); // 1/4 at 100 BPM: 0.6 s
    probe.digital().onChange();
    EXPECT_TRUE (w->viewState().delaySync);
    EXPECT_EQ (w->viewState().delayDivision, 5);
    EXPECT_NEAR (h.engine.busSettings().delay.digitalTimeSec, 0.6f, 1e-4f);

    // A refresh keeps the division shown.
    probe.refreshAll();
    EXPECT_TRUE (probe.digital().isSynced());
    EXPECT_EQ (probe.digital().timeKnob.getValue(), 5.0);
}

TEST_F (DrumWindowEffectsTest, MixerValuesReachTheEngineAndComeBack)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };
    auto& mixer = probe.mixer();
    drain (h);

    mixer.onVolume (4, -60.0);
    // Strip volume is in decibels and engine gain is linear: 10^(-60/20) = 0.001, and -6 dB below
    // gives 10^(-6/20) = 0.501187. The pad record keeps the decibel figure itself, so it is
    // compared with -60 exactly.
    EXPECT_NEAR (h.engine.padSettings (4).gain, 0.001f, 1e-7f);
    EXPECT_EQ (w->viewState().padRecords[4].params.gain, -60.0f);
    mixer.onVolume (5, -6.0);
    EXPECT_NEAR (h.engine.padSettings (5).gain, 0.501187f, 1e-5f);

    mixer.onSend (3, 1, 0.4);
    // Sends are numbered 0 and 1, so index 2 has to be ignored. It comes after the valid call so
    // that the checks for 0.4 would also catch 0.9 landing in send 1.
    mixer.onSend (3, 2, 0.9); // no third send
    EXPECT_FLOAT_EQ (w->viewState().sends[3][1], 0.4f);
    EXPECT_FLOAT_EQ (h.engine.padSettings (3).sendLevel[1], 0.4f);
    mixer.onPan (3, -0.5);
    EXPECT_FLOAT_EQ (w->viewState().pans[3], -0.5f);

    struct CutoffCase
    {
        double position;
        float hz, tolerance;
    };
    // The strip's cutoff is a position from 0 to 1 on a logarithmic scale from 20 Hz to 20 kHz.
    // For 1000 Hz that is log(50) / log(1000) = 0.5663. Positions outside the range are held at
    // the ends: -0.2 gives 20 Hz and 1.4 gives 20000 Hz.
    for (const auto& c : { CutoffCase { 0.5663, 1000.0f, 2.0f }, CutoffCase { -0.2, 20.0f, 1e-3f },
                           CutoffCase { 1.4, 20000.0f, 0.5f } })
    {
        mixer.onCutoff (6, c.position);
        EXPECT_NEAR (h.engine.padSettings (6).filterCutoff, c.hz, c.tolerance) << c.position;
    }

    mixer.onFilter (0, true);
    EXPECT_TRUE (h.engine.padSettings (0).filterOn);
    // The rack is showing pad 0, so switching that pad's filter from the mixer must also move the
    // rack's switch, with no refresh called by the test.
    EXPECT_TRUE (probe.rack().filterCard.onSwitch.getToggleState());

    // A gain of zero has no finite decibel value, so the strip must show its floor of -60 instead.
    h.engine.setPadGain (7, 0.0f);
    probe.refreshMixer();
    EXPECT_EQ (mixer.strip (7).volume.getValue(), -60.0);
    EXPECT_NEAR (mixer.strip (3).sendB.getValue(), 0.4, 1e-6);
    EXPECT_NEAR (mixer.strip (3).pan.getValue(), -0.5, 1e-6);
    // The last position sent was 1.4, but the engine holds the limited 20000 Hz, so the strip
    // comes back at 1.0.
    EXPECT_NEAR (mixer.strip (6).cutoff.getValue(), 1.0, 1e-3);
}

// Mute and solo are kept in the engine, the view state, the shared model and the widgets. A change
// from either the pad grid or the mixer has to reach them all and publish the model, without a
// refresh from the test.
TEST_F (DrumWindowEffectsTest, MuteAndSoloReachEngineModelAndTheOtherSide)
{
    FakeHost h (false);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    // From the pad grid: the announced change brings the mixer in line at once.
    int before = h.publishCount;
    probe.padGrid().onPadMuteChanged (2, true);
    EXPECT_TRUE (h.engine.padSettings (2).muted);
    EXPECT_TRUE (h.ringModel.padMute[2]);
    EXPECT_TRUE (w->viewState().padMuted[2]);
    // The count is compared for growth and not for an exact step, so one edit may publish more
    // than once.
    EXPECT_GT (h.publishCount, before);
    EXPECT_TRUE (probe.mixer().strip (2).muteButton.getToggleState());

    // From the mixer: the pad grid follows at once.
    before = h.publishCount;
    probe.mixer().onSolo (9, true);
    EXPECT_TRUE (h.engine.padSettings (9).soloed);
    EXPECT_TRUE (h.ringModel.padSolo[9]);
    EXPECT_TRUE (probe.padGrid().pads[9].soloed);
    EXPECT_TRUE (h.ringModel.padMute[2]); // both copies go to the model
    EXPECT_GT (h.publishCount, before);

    // Channels run from 0 to 15, so 16 is the first index past the end. Comparing the whole mute
    // sets afterwards shows that model and view state still agree.
    probe.mixer().onMute (16, true); // no such pad
    EXPECT_EQ (h.ringModel.padMute, w->viewState().padMuted);
}

TEST_F (DrumWindowEffectsTest, PagesLayOutTheirCardsByTheRules)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowEffectsProbe probe { *w };

    probe.layoutMainOut ({ 0, 0, 1408, 262 });
    // The four cards share the width with gaps of 16 between them: 340 + 422 + 299 + 299 = 1360,
    // and three gaps add 48 to make 1408. The second card therefore starts at 340 + 16 = 356 and
    // the last one ends at 1109 + 299 = 1408.
    EXPECT_EQ (probe.masterFilter().getBounds(), juce::Rectangle<int> (0, 0, 340, 262));
    EXPECT_EQ (probe.multiband().getBounds(), juce::Rectangle<int> (356, 0, 422, 262));
    EXPECT_EQ (probe.saturation().getBounds(), juce::Rectangle<int> (794, 0, 299, 262));
    EXPECT_EQ (probe.output().getBounds(), juce::Rectangle<int> (1109, 0, 299, 262));
    probe.layoutMainOut ({ 0, 0, 1408, 400 });
    // Card height follows the page only up to 326; in a page 400 high the rest stays empty.
    EXPECT_EQ (probe.output().getHeight(), 326);

    // The channels need their bounds before layoutBus(), because the cards are placed in the
    // channels' content areas. Both delay cards get the same area in aux A, which works because
    // one of them is hidden at a time; the reverb fills aux B.
    probe.auxA().setBounds (0, 0, 556, 262);
    probe.auxB().setBounds (572, 0, 836, 262);
    probe.layoutBus();
    EXPECT_EQ (probe.digital().getBounds(), probe.auxA().getContentArea());
    EXPECT_EQ (probe.analog().getBounds(), probe.auxA().getContentArea());
    EXPECT_EQ (probe.reverb().getBounds(), probe.auxB().getContentArea());
}
