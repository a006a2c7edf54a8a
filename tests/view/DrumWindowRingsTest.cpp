/*
 * Exercises the ring controls of a drum view end to end. A test sets up a FakeHost, opens a view
 * on it with makeWindow, and reaches the controls through a probe that returns references into
 * that live view. Edits go in through the controls or their callbacks; results are read back from
 * the host's ring model, the view state, the widgets and the host's publish count. What a test
 * writes into the model before makeWindow is picked up when the view opens, while later direct
 * writes show only after an explicit refresh.
 */
#include "WindowTestSupport.h"

#include "documents/ProjectDocument.h"
#include "documents/RingPresetDocument.h"

#include <functional>

namespace zem::tovens
{
/** The ring controls of a view, for these tests. */
struct DrumWindowRingsProbe
{
    // Borrowed, not owned: the view must outlive the probe, which is why the tests declare the
    // probe after the view.
    DrumWindow& w;

    zem::ui::RingKnob& tempo() { return w.parts().header.tempoKnob; }
    zem::ui::RingKnob& swing() { return w.parts().header.swingKnob; }
    zem::ui::SwitchToggle& monoRings() { return w.parts().header.captionRow.monoRingsToggle; }
    zem::ui::SwitchToggle& velocity() { return w.parts().header.captionRow.velocityToggle; }
    zem::ui::RuledButton& inner() { return w.parts().header.captionRow.innerButton; }
    zem::ui::RuledButton& outer() { return w.parts().header.captionRow.outerButton; }
    zem::ui::ValueStepper& centrePad() { return w.parts().rings.centrePadStepper; }
    zem::ui::ValueStepper& centreRate() { return w.parts().rings.centreRateStepper; }
    zem::ui::ToggleChip& centreMute() { return w.parts().rings.centreMuteChip; }
    zem::ui::ToggleChip& centreSolo() { return w.parts().rings.centreSoloChip; }
    zem::ui::SelectBox& centrePadBox() { return w.parts().rings.centrePadBox; }
    zem::ui::RuledButton& centrePadPrev() { return w.parts().rings.centrePadPrev; }
    zem::ui::RuledButton& centrePadNext() { return w.parts().rings.centrePadNext; }
    zem::ui::SelectBox& centreRateBox() { return w.parts().rings.centreRateBox; }
    zem::ui::RuledButton& centreRatePrev() { return w.parts().rings.centreRatePrev; }
    zem::ui::RuledButton& centreRateNext() { return w.parts().rings.centreRateNext; }
    // No range check here: r must be a valid ring index, 0 to 3 in these tests.
    RingArea::RingRow& row (int r) { return w.parts().rings.ringRows[(size_t) r]; }
    zem::ui::RingStepCard& card() { return w.parts().rings.ringStepCard; }
    zem::ui::SelectBox& presetBox() { return w.parts().header.captionRow.ringsPresetBox; }
    zem::ui::RuledButton& presetPrev() { return w.parts().header.captionRow.ringsPresetPrev; }
    zem::ui::RuledButton& presetNext() { return w.parts().header.captionRow.ringsPresetNext; }
    zem::ui::RuledButton& multiSource() { return w.parts().pads.multiSourceButton; }
    zem::ui::RuledButton& multiInput() { return w.parts().pads.multiInputButton; }
    zem::ui::RuledButton& playOnSelect() { return w.parts().pads.playOnSelectButton; }
    DrumPadWidget& padGrid() { return w.parts().pads.padGrid; }
    std::array<juce::String, 16>& padPaths() { return w.state().padPaths; }
    /** What a document load does: the rings announced as changed. */
    void refreshRingControls() { w.actions().announce (ViewChange::ringControls); }
    void refreshPadNames() { w.actions().announce (ViewChange::padNames); }
    // Refreshes the preset list alone, without announcing a ring change, so a test can check that
    // this step by itself leaves the model and the publish count as they were.
    void refreshPresetList() { w.parts().header.captionRow.refreshRingsPresetList(); }
    // Closes the current edit as its own undo step, so that a later edit is not undone together
    // with it.
    void commitHistory() { w.actions().commitHistory(); }
    /** Past the start-up polls, with the state applied once so its text is a fixed point. */
    void settleHistory()
    {
        w.parts().undo.settlePollsLeft() = 0;
        w.parts().undo.restoreStateText (w.parts().undo.captureStateText());
    }
    void undo() { w.undo(); }
    void redo() { w.redo(); }
    DocumentView& docs() { return w.docs(); }
    // Static because the label depends on the rate index alone; the label test needs no view.
    static juce::String rateLabel (int rate) { return RingArea::centreRateLabel (rate); }
};
} // namespace zem::tovens

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
// Buttons are driven through their handler instead of mouse events. The toggle is flipped without
// notification so that the handler runs once, from the explicit call below, and already sees the
// new state.
void click (juce::Button& b)
{
    // As a real click: a latching button flips first, then its handler runs.
    if (b.getClickingTogglesState())
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
    // A failed ASSERT returns from this helper only. The calling test carries on, but the null
    // handler is not called.
    ASSERT_TRUE (b.onClick != nullptr);
    b.onClick();
}
} // namespace

// Adds nothing to WindowTest; it gives these tests a suite name of their own.
class DrumWindowRingsTest : public WindowTest
{
};

// Two starts of a stand-alone view: one on an untouched model, which ends up with the Doubles
// rings, and one on a model that already carries routing, which has to survive the opening.
TEST_F (DrumWindowRingsTest, StandaloneStartsWithTheDoublesRingsAndTheirRouting)
{
    FakeHost fresh (true);
    {
        // The inner scope destroys this view before its host, and before the second host is
        // created.
        auto w = makeWindow (fresh);
        EXPECT_EQ (fresh.ringModel.configName(), "doubles");
        EXPECT_EQ (fresh.ringModel.rings[3].n, 32);
        // Preset ids count from 1, because a selected id of 0 means that nothing is selected.
        // Doubles is the third built-in.
        EXPECT_EQ (DrumWindowRingsProbe { *w }.presetBox().getSelectedId(), 3);
    }

    // Routing of a model set before the view: copied into the view and shown.
    FakeHost h (true);
    h.ringModel.applyPreset (rings::doublesPreset());
    // Bit p of a ring's mask stands for pad p, so 0x0005 routes pads 0 and 2 to ring 1, and 0x0100
    // below puts pad 8 among the inverted pads of ring 2.
    h.ringModel.rings[1].pads = 0x0005;
    h.ringModel.rings[2].padInverts = 0x0100;
    h.ringModel.centre.pad = 7;
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };

    EXPECT_EQ (w->viewState().ringPadMasks[1], 0x0005);
    EXPECT_EQ (w->viewState().ringPadInverts[2], 0x0100);
    EXPECT_EQ (w->viewState().centrePad, 7);
    // The grid holds the same routing the other way round, as one ring mask per pad. Pad 0 is in
    // the mask of ring 1, which gives bit 1; pad 8 is inverted on ring 2, which gives bit 2.
    EXPECT_EQ (probe.padGrid().pads[0].ringMask, 0b0010);
    EXPECT_EQ (probe.padGrid().pads[8].invertMask, 0b0100);
    EXPECT_EQ (probe.centrePad().getValue(), 7);
    EXPECT_EQ (probe.card().getRingValues()[3].steps, 32);
    EXPECT_EQ (probe.card().getRingValues()[3].beats, 8);
}

TEST_F (DrumWindowRingsTest, PluginKeepsTheRingsItsHostRestored)
{
    {
        FakeHost h (false);
        // Written before the view exists, as a restored session would be. Opening the view must
        // not replace these values with the Doubles rings that a stand-alone start receives.
        h.ringModel.rings[0].n = 5;
        h.ringModel.rings[0].k = 2;
        h.ringModel.bpm = 97.0;
        auto w = makeWindow (h);
        DrumWindowRingsProbe probe { *w };

        EXPECT_EQ (h.ringModel.rings[0].n, 5);
        EXPECT_EQ (h.ringModel.configName(), "native");
        EXPECT_EQ (probe.card().getRingValues()[0].steps, 5);
        EXPECT_DOUBLE_EQ (probe.tempo().getValue(), 97.0);
    }
}

// Each entry of the table makes one kind of edit and then checks the model, and in some cases also
// the other controls that show the same value.
TEST_F (DrumWindowRingsTest, EachControlEditReachesTheRingModel)
{
    // The check receives the model as const, so only the edit can change it. Both functions get
    // the probe, because some checks also look at the widgets.
    struct Case
    {
        const char* name;
        std::function<void (DrumWindowRingsProbe&)> edit;
        std::function<void (const RingModel&, DrumWindowRingsProbe&)> check;
    };
    const Case cases[] {
        { "tempo 30", [] (auto& p) { p.tempo().setValue (30.0, true); },
          [] (const RingModel& m, auto&) { EXPECT_EQ (m.bpm, 30.0); } },
        { "tempo snaps to whole BPM", [] (auto& p) { p.tempo().setValue (137.4, true); },
          [] (const RingModel& m, auto&) { EXPECT_EQ (m.bpm, 137.0); } },
        { "swing 100", [] (auto& p) { p.swing().setValue (100.0, true); },
          [] (const RingModel& m, auto&) { EXPECT_DOUBLE_EQ (m.swing, 0.75); } },
        { "swing 50", [] (auto& p) { p.swing().setValue (50.0, true); },
          [] (const RingModel& m, auto&) { EXPECT_DOUBLE_EQ (m.swing, 0.625); } },
        { "mono rings", [] (auto& p) { click (p.monoRings()); },
          [] (const RingModel& m, auto& p) {
              // The model and the button are checked separately: a handler that updated only one
              // of them would leave the two apart.
              EXPECT_TRUE (m.monoRings);
              EXPECT_TRUE (p.monoRings().getToggleState());
          } },
        { "outer wins", [] (auto& p) { click (p.outer()); },
          [] (const RingModel& m, auto&) { EXPECT_FALSE (m.innerPriority); } },
        { "outer then inner", [] (auto& p) { click (p.outer()); click (p.inner()); },
          [] (const RingModel& m, auto&) { EXPECT_TRUE (m.innerPriority); } },
        { "velocity off", [] (auto& p) { click (p.velocity()); },
          [] (const RingModel& m, auto& p) {
              EXPECT_FALSE (m.accentOn);
              EXPECT_FALSE (p.velocity().getToggleState());
          } },
        { "centre rate stepper", [] (auto& p) { p.centreRate().setValue (9, true); },
          [] (const RingModel& m, auto& p) {
              // Rates run from 0 to 10, while box ids start at 1, so rate 9 is shown as id 10.
              EXPECT_EQ (m.centre.rate, 9);
              EXPECT_EQ (p.centreRateBox().getSelectedId(), 10);
          } },
        { "centre rate box leaves the stepper", [] (auto& p) { p.centreRateBox().setSelectedId (2, juce::sendNotificationSync); },
          [] (const RingModel& m, auto& p) {
              // The box writes the rate to the model but does not move the stepper: id 2 stores
              // rate 1, and the stepper still reads 4. The two buttons beside the box, tested
              // next, do move both.
              EXPECT_EQ (m.centre.rate, 1);
              EXPECT_EQ (p.centreRate().getValue(), 4);
          } },
        { "next divider wraps from 4x", [] (auto& p) { p.centreRate().setValue (10, true); click (p.centreRateNext()); },
          [] (const RingModel& m, auto& p) {
              // There are eleven rates, so one step on from index 10 comes round to 0, which is
              // box id 1.
              EXPECT_EQ (m.centre.rate, 0);
              EXPECT_EQ (p.centreRate().getValue(), 0);
              EXPECT_EQ (p.centreRateBox().getSelectedId(), 1);
          } },
        { "previous divider wraps from 1/16", [] (auto& p) { p.centreRate().setValue (0, true); click (p.centreRatePrev()); },
          [] (const RingModel& m, auto& p) {
              // The same wrap in the other direction: one step back from 0 gives 10, not -1.
              EXPECT_EQ (m.centre.rate, 10);
              EXPECT_EQ (p.centreRate().getValue(), 10);
          } },
        { "centre pad stepper", [] (auto& p) { p.centrePad().setValue (11, true); },
          [] (const RingModel& m, auto& p) {
              EXPECT_EQ (m.centre.pad, 11);
              EXPECT_EQ (p.centrePadBox().getSelectedId(), 12);
          } },
        { "pad + wraps from 16 to 1", [] (auto& p) { p.centrePad().setValue (15, true); click (p.centrePadNext()); },
          [] (const RingModel& m, auto& p) {
              // Pads are stored as 0 to 15 but named 1 to 16. From index 15 the next pad is index
              // 0, with box id 1.
              EXPECT_EQ (m.centre.pad, 0);
              EXPECT_EQ (p.centrePadBox().getSelectedId(), 1);
          } },
        { "pad - wraps from 1 to 16", [] (auto& p) { p.centrePad().setValue (0, true); click (p.centrePadPrev()); },
          [] (const RingModel& m, auto&) { EXPECT_EQ (m.centre.pad, 15); } },
        { "centre mute and solo", [] (auto& p) { click (p.centreMute()); click (p.centreSolo()); },
          [] (const RingModel& m, auto& p) {
              EXPECT_TRUE (m.centre.mute);
              EXPECT_TRUE (m.centre.solo);
              EXPECT_TRUE (p.centreMute().getToggleState());
          } },
        { "ring row chips", [] (auto& p) { click (p.row (2).mute); click (p.row (1).solo); },
          [] (const RingModel& m, auto&) {
              EXPECT_TRUE (m.rings[2].mute);
              EXPECT_TRUE (m.rings[1].solo);
              // Ring 2 was muted and ring 1 soloed, so this catches a solo that lands on the wrong
              // row.
              EXPECT_FALSE (m.rings[2].solo);
          } },
        { "ring row beats, rotate, multiply", [] (auto& p) {
              p.row (2).beats.setValue (9.0, true);
              p.row (2).rotate.setValue (6.0, true);
              p.row (2).multiply.setValue (2.0, true);
          },
          [] (const RingModel& m, auto&) {
              EXPECT_EQ (m.rings[2].k, 9);
              EXPECT_EQ (m.rings[2].rotate, 6);
              EXPECT_EQ (m.rings[2].multIndex, 2);
          } },
        { "hidden steps 16 to 5 clamps the rest", [] (auto& p) {
              // Steps comes last on purpose. The other three values are set while the ring is
              // still long enough for them, so it is the shortening to 5 steps that has to pull
              // them back.
              p.row (2).beats.setValue (7.0, true);
              p.row (2).rotate.setValue (12.0, true);
              p.row (2).multiply.setValue (10.0, true);
              p.row (2).steps.setValue (5.0, true);
          },
          [] (const RingModel& m, auto& p) {
              EXPECT_EQ (m.rings[2].n, 5);
              // With n = 5, beats and rotate may reach n - 1 = 4, so 7 and 12 both become 4. The
              // multiplier index may reach n - 2 = 3, so 10 becomes 3.
              EXPECT_EQ (m.rings[2].k, 4);
              EXPECT_EQ (m.rings[2].rotate, 4);
              EXPECT_EQ (m.rings[2].multIndex, 3);
              // The knob's own range must shrink with the ring, or the user could still dial in a
              // beat count that the model refuses. The multiplier text is the index plus one:
              // index 3 reads "x4".
              EXPECT_EQ (p.row (2).beats.getMaximum(), 4.0);
              EXPECT_EQ (p.row (2).multiply.getValueText(), "x4");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new host and view for each case, so that no edit carries over into the next one.
        FakeHost h (true);
        auto w = makeWindow (h);
        DrumWindowRingsProbe probe { *w };
        c.edit (probe);
        c.check (h.ringModel, probe);
    }
}

TEST_F (DrumWindowRingsTest, RingStepCardEditsAreClampedIntoTheModelAndShownBack)
{
    struct Case
    {
        // The order in the braces is steps, beats, rotate, multiplier. The card shows multipliers
        // from 1 while the model stores an index from 0, so the stored multiplier is compared
        // through storedIndex.
        zem::ui::RingStepCard::RingValues entered, stored, shown;
        int storedIndex;
    };
    // The card clamps what it shows first (beats up to steps); the model then
    // needs 1..n-1 onsets and a multiplier index below n - 1.
    const Case cases[] {
        { { 2, 7, 5, 3 }, { 2, 1, 1, 0 }, { 2, 1, 1, 1 }, 0 },
        { { 12, 5, 3, 0 }, { 12, 5, 3, 0 }, { 12, 5, 3, 1 }, 0 },
        { { 9, 9, 8, 6 }, { 9, 8, 8, 0 }, { 9, 8, 8, 6 }, 5 },
    };
    // First case traced: 2 steps allow one onset at most, so 7 beats end as 1; rotate 5 falls to n
    // - 1 = 1; the index must lie below n - 1 = 1, so multiplier 3 becomes index 0, shown as 1. In
    // the last case multiplier 6 fits 9 steps and is kept as index 5.
    for (const auto& c : cases)
    {
        FakeHost h (false);
        auto w = makeWindow (h);
        DrumWindowRingsProbe probe { *w };
        auto values = probe.card().getRingValues();
        values[1] = c.entered;
        probe.card().setRingValues (values);
        // Set silently, so that the single onChange below carries both the numbers and the mute.
        // The handler has to read the whole card, not just the part edited last.
        probe.card().muteChip (1).setToggleState (true, juce::dontSendNotification);
        const int before = h.publishCount;
        probe.card().onChange();

        const auto& ring = h.ringModel.rings[1];
        EXPECT_EQ (ring.n, c.stored.steps);
        EXPECT_EQ (ring.k, c.stored.beats);
        EXPECT_EQ (ring.rotate, c.stored.rotate);
        EXPECT_EQ (ring.multIndex, c.storedIndex);
        EXPECT_TRUE (ring.mute);
        // The clamped values must come back to the card as well as to the ring's row of knobs, or
        // the view would show numbers that the model does not hold.
        EXPECT_EQ (probe.card().getRingValues()[1], c.shown);
        EXPECT_EQ (probe.row (1).steps.getValue(), c.stored.steps);
        EXPECT_EQ (probe.row (1).beats.getValue(), c.stored.beats);
        // One edit of the card publishes exactly once, however many values it changed or
        // corrected.
        EXPECT_EQ (h.publishCount, before + 1);
    }
}

// Checks how setting one marker alters the other routing, depending on the two switches. With
// multi-source off a ring keeps a single pad; with multi-input off a pad keeps a single ring.
// Marker state 0 clears, 1 routes and 2 routes inverted.
TEST_F (DrumWindowRingsTest, RingMarkersFollowTheRoutingModes)
{
    struct Case
    {
        const char* name;
        bool multiSource, multiInput;
        int pad, ring, state;
        std::array<std::uint16_t, 4> masks, inverts;
    };
    // Start: ring 0 {3}, ring 1 {3, 5}, ring 2 {1, 4} with inverted {9}, ring 3 {3}.
    const std::array<std::uint16_t, 4> startMasks { 0x0008, 0x0028, 0x0012, 0x0008 };
    const std::array<std::uint16_t, 4> startInverts { 0x0000, 0x0000, 0x0200, 0x0000 };
    // In the second case pad 3 is bit 0x0008: it leaves rings 0, 1 and 3, so 0x0028 becomes
    // 0x0020, and joins ring 2, where 0x0012 becomes 0x001A. In the last case pad 1 moves from the
    // mask of ring 2 to its inverts, since a pad is held in one of the two, not in both: 0x0012
    // becomes 0x0010 and 0x0200 becomes 0x0202.
    const Case cases[] {
        { "multi-source off clears the ring's other pads", false, true, 3, 2, 1,
          { 0x0008, 0x0028, 0x0008, 0x0008 }, { 0, 0, 0, 0 } },
        { "multi-input off takes the pad from the other rings", true, false, 3, 2, 1,
          { 0x0000, 0x0020, 0x001A, 0x0000 }, { 0, 0, 0x0200, 0 } },
        { "state 0 clears only that pad on that ring", false, false, 5, 1, 0,
          { 0x0008, 0x0008, 0x0012, 0x0008 }, { 0, 0, 0x0200, 0 } },
        { "state 2 inverts", true, true, 1, 2, 2,
          { 0x0008, 0x0028, 0x0010, 0x0008 }, { 0, 0, 0x0202, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeHost h (false);
        h.ringModel.applyPreset (rings::doublesPreset());
        for (int r = 0; r < 4; ++r)
        {
            h.ringModel.rings[(size_t) r].pads = startMasks[(size_t) r];
            h.ringModel.rings[(size_t) r].padInverts = startInverts[(size_t) r];
        }
        // Opened only after the masks are in the model, because the view copies its routing from
        // there when it is created.
        auto w = makeWindow (h);
        DrumWindowRingsProbe probe { *w };
        // Both switches start on, so a click is needed only where the case wants one off. Turning
        // a switch off does not prune routing that already exists: in the third case ring 2 keeps
        // pads 1 and 4 with both switches off. The rule applies when a marker is next set.
        if (! c.multiSource)
            click (probe.multiSource());
        if (! c.multiInput)
            click (probe.multiInput());
        EXPECT_EQ (w->viewState().multiSource, c.multiSource);
        EXPECT_EQ (w->viewState().multiInput, c.multiInput);

        const int before = h.publishCount;
        probe.padGrid().onRingMarkerChanged (c.pad, c.ring, c.state);

        // The routing is held twice, in the view state and in the ring model, and a marker edit
        // has to leave both the same.
        EXPECT_EQ (w->viewState().ringPadMasks, c.masks);
        EXPECT_EQ (w->viewState().ringPadInverts, c.inverts);
        for (int r = 0; r < 4; ++r)
        {
            EXPECT_EQ (h.ringModel.rings[(size_t) r].pads, c.masks[(size_t) r]);
            EXPECT_EQ (h.ringModel.rings[(size_t) r].padInverts, c.inverts[(size_t) r]);
        }
        // Turns the ring masks into the mask expected for this pad: bit r is set if ring r
        // contains it. For pad 3 this gives 0b1111 in the first case and 0b0100 in the second.
        int markers = 0;
        for (int r = 0; r < 4; ++r)
            markers |= ((c.masks[(size_t) r] >> c.pad) & 1) << r;
        EXPECT_EQ (probe.padGrid().pads[(size_t) c.pad].ringMask, markers);
        EXPECT_EQ (h.publishCount, before + 1);
    }
}

TEST_F (DrumWindowRingsTest, RoutingSwitchesShowTheModesADocumentSet)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };
    EXPECT_TRUE (probe.multiSource().isActive());

    // A reference into the state the view itself works on, so the click further down is visible
    // through it.
    auto& state = probe.docs().state();
    state.multiSource = false;
    state.playOnSelect = false;
    // The flags are plain fields; writing them does not repaint the switches. A document load has
    // to make this call afterwards.
    probe.docs().refreshRoutingSwitches();
    EXPECT_FALSE (probe.multiSource().isActive());
    EXPECT_TRUE (probe.multiInput().isActive());
    EXPECT_FALSE (probe.playOnSelect().isActive());

    click (probe.multiInput());
    EXPECT_FALSE (state.multiInput);
    EXPECT_FALSE (probe.multiInput().isActive());
}

TEST_F (DrumWindowRingsTest, PresetBoxAppliesTheChosenConfiguration)
{
    FakeHost h (false);
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };
    ASSERT_EQ (probe.presetBox().getNumItems(), 5);
    // Item texts are addressed by position from 0 and ids from 1, so position 4 is the preset with
    // id 5.
    EXPECT_EQ (probe.presetBox().getItemText (4), "All Primes");

    // A rotation left over from before, to show that a preset replaces the whole ring and not only
    // its step count.
    h.ringModel.rings[0].rotate = 3;
    int before = h.publishCount;
    probe.presetBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (h.ringModel.configName(), "all8");
    EXPECT_EQ (h.ringModel.rings[2].n, 8);
    EXPECT_EQ (h.ringModel.rings[0].rotate, 0);
    EXPECT_EQ (probe.card().getRingValues()[2].steps, 8);
    EXPECT_EQ (probe.row (2).steps.getValue(), 8.0);
    EXPECT_GT (h.publishCount, before);

    click (probe.presetNext());
    EXPECT_EQ (h.ringModel.configName(), "all16");
    // Two steps back from id 2: the first reaches id 1, the second wraps round to id 5, the last
    // built-in.
    click (probe.presetPrev());
    click (probe.presetPrev());
    EXPECT_EQ (h.ringModel.configName(), "allprime");
    EXPECT_EQ (h.ringModel.rings[3].n, 23);

    // Nothing selected: "next" starts at the first entry, "previous" at the last.
    probe.presetBox().setSelectedId (0, juce::dontSendNotification);
    click (probe.presetNext());
    EXPECT_EQ (h.ringModel.configName(), "all8");
    probe.presetBox().setSelectedId (0, juce::dontSendNotification);
    click (probe.presetPrev());
    EXPECT_EQ (h.ringModel.configName(), "allprime");

    // The box names the preset of the rings, whatever the model's name, and
    // none for rings that are no preset; refreshing applies nothing.
    for (const char* name : { "native", "triple", "mine" })
    {
        // Changes the name only. The rings are still those of All Primes, so the box must keep
        // showing id 5 for each of these names.
        h.ringModel.setConfigName (name);
        before = h.publishCount;
        probe.refreshPresetList();
        EXPECT_EQ (probe.presetBox().getSelectedId(), 5) << name;
        EXPECT_EQ (h.ringModel.configName(), name);
        EXPECT_EQ (h.publishCount, before);
    }
    // One changed beat count is enough for the rings to match no preset, which the box shows as id
    // 0.
    h.ringModel.rings[2].k = 1;
    probe.refreshPresetList();
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
}

TEST_F (DrumWindowRingsTest, PresetBoxFollowsTheRingsThroughEditsUndoAndLoads)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };
    ASSERT_EQ (probe.presetBox().getSelectedId(), 3); // the start-up rings are Doubles
    // Makes the start-up state the base of the history, so that the second undo below lands on the
    // Doubles rings.
    probe.settleHistory();

    // An edit on the step card that leaves every preset: none.
    auto values = probe.card().getRingValues();
    values[1].rotate = 2;
    probe.card().setRingValues (values);
    // Setting the card's values does not run its handler; the test calls onChange itself, as a
    // user's edit would.
    ASSERT_TRUE (probe.card().onChange != nullptr);
    probe.card().onChange();
    ASSERT_EQ (h.ringModel.rings[1].rotate, 2);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
    // Ends the step here. Otherwise the turned ring and the preset chosen next could merge into
    // one step, and the first undo would skip the turned ring.
    probe.commitHistory();

    // A preset chosen, then undone twice and redone.
    probe.presetBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 2);
    // The preset choice was not committed explicitly, yet the undo must take back that choice
    // alone.
    probe.undo();
    EXPECT_EQ (h.ringModel.rings[1].rotate, 2);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0) << "the turned ring is back";
    probe.undo();
    EXPECT_EQ (probe.presetBox().getSelectedId(), 3);
    // Redo goes one step forward from Doubles, to the turned ring and not on to the preset.
    probe.redo();
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);

    // A project holding other rings.
    const auto turned = makeProjectJson (probe.docs());
    probe.presetBox().setSelectedId (4, juce::sendNotificationSync);
    // Two snapshots are taken before either is applied. Loading the first has to clear the box and
    // loading the second has to select id 4, so the box must follow the loaded rings both ways.
    const auto triple = makeProjectJson (probe.docs());
    (void) applyProject (probe.docs(), turned);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
    (void) applyProject (probe.docs(), triple);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 4);
}

TEST_F (DrumWindowRingsTest, SavedPresetsFollowTheBuiltInsInTheBox)
{
    FakeHost h (false);
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };
    auto& docs = probe.docs();
    const auto folder = home.getChildFile ("presets");
    ASSERT_TRUE (folder.createDirectory());
    // The folder in which saved presets are looked up; it has to be set before the list is
    // refreshed.
    docs.state().workspaceFolder = folder;

    h.ringModel.rings[0].n = 11;
    h.ringModel.rings[0].k = 4;
    ASSERT_TRUE (saveRingsPresetFile (docs, folder.getChildFile ("b mine.zrings")).wasOk());
    // The name sorts before "b mine", so the unreadable file takes the first id for saved presets
    // and the good one the second.
    ASSERT_TRUE (folder.getChildFile ("a broken.zrings").replaceWithText ("{ not json"));
    refreshRingsPresetFiles (docs);
    // Five built-ins and two files. The broken file is listed too, which is what lets the test
    // choose it further down.
    ASSERT_EQ (probe.presetBox().getNumItems(), 7);
    EXPECT_EQ (probe.presetBox().getItemText (6), "b mine");

    EXPECT_EQ (probe.presetBox().getSelectedId(), firstRingPresetFileId + 1) << "the rings just saved";
    // Written straight into the model, so the box learns of it only through the refresh that
    // follows.
    h.ringModel.rings[0].n = 6;
    probe.refreshPresetList(); // as an edit through the controls does
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
    probe.presetBox().setSelectedId (firstRingPresetFileId + 1, juce::sendNotificationSync);
    EXPECT_EQ (h.ringModel.rings[0].n, 11);
    EXPECT_EQ (h.ringModel.rings[0].k, 4);
    EXPECT_EQ (probe.card().getRingValues()[0].steps, 11);

    // A file that is no preset changes nothing, and no message appears.
    const auto before = h.ringModel;
    probe.presetBox().setSelectedId (firstRingPresetFileId, juce::sendNotificationSync);
    EXPECT_EQ (h.ringModel, before);
    EXPECT_EQ (probe.presetBox().getSelectedId(), firstRingPresetFileId + 1) << "back to the rings' preset";

    // "Previous" from nothing picks the last saved preset.
    h.ringModel.rings[0].n = 6;
    probe.presetBox().setSelectedId (0, juce::dontSendNotification);
    // With nothing selected, "previous" goes to the end of the list, which is now a saved file and
    // not a built-in. The 11 steps prove that the file was applied.
    click (probe.presetPrev());
    EXPECT_EQ (h.ringModel.rings[0].n, 11);
}

// Separates edits whose handler publishes straight away from those that only change the view or
// the model at that moment. The entries marked false must leave the count untouched when the
// handler returns.
TEST_F (DrumWindowRingsTest, OnlyRoutingCentreCardPresetAndPadEditsPublishAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void (DrumWindowRingsProbe&)> edit;
        bool publishes;
    };
    const Case cases[] {
        { "tempo", [] (auto& p) { p.tempo().setValue (90.0, true); }, false },
        { "swing", [] (auto& p) { p.swing().setValue (20.0, true); }, false },
        { "mono rings", [] (auto& p) { click (p.monoRings()); }, false },
        { "velocity", [] (auto& p) { click (p.velocity()); }, false },
        { "inner", [] (auto& p) { click (p.inner()); }, false },
        { "ring chip", [] (auto& p) { click (p.row (0).mute); }, false },
        { "centre chip", [] (auto& p) { click (p.centreSolo()); }, false },
        { "hidden steps knob", [] (auto& p) { p.row (1).steps.setValue (6.0, true); }, false },
        { "centre pad", [] (auto& p) { p.centrePad().setValue (4, true); }, true },
        { "centre rate", [] (auto& p) { p.centreRate().setValue (2, true); }, true },
        { "next divider", [] (auto& p) { click (p.centreRateNext()); }, true },
        { "ring marker", [] (auto& p) { p.padGrid().onRingMarkerChanged (2, 1, 1); }, true },
        { "card", [] (auto& p) { p.card().onChange(); }, true },
        { "preset", [] (auto& p) { p.presetBox().setSelectedId (2, juce::sendNotificationSync); }, true },
        { "pad mute", [] (auto& p) { p.padGrid().onPadMuteChanged (3, true); }, true },
        { "pad solo", [] (auto& p) { p.padGrid().onPadSoloChanged (3, true); }, true },
    };

    // One host and view serve the whole table, so edits build up. This works because the count is
    // read again before each case.
    FakeHost h (false);
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int before = h.publishCount;
        c.edit (probe);
        if (c.publishes)
            EXPECT_GT (h.publishCount, before);
        else
            EXPECT_EQ (h.publishCount, before);
    }
}

TEST_F (DrumWindowRingsTest, RefreshAfterALoadShowsTheModelEverywhere)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    DrumWindowRingsProbe probe { *w };

    auto& m = h.ringModel;
    // The fields are steps, beats, rotate and multiplier index. Index 4 is therefore expected on
    // the card as 5 and on the knob as "x5".
    m.rings[0] = RingSettings { 7, 3, 2, 4 };
    m.rings[0].mute = true;
    m.rings[3].solo = true;
    m.centre.rate = 8;
    m.centre.mute = true;
    m.bpm = 143.0;
    m.swing = 0.6;
    m.monoRings = true;
    m.accentOn = false;
    m.innerPriority = false;
    m.padBaseNote = 40;
    m.stutter.gate = 0.5f;
    // viewState() gives const access only; the cast lets the test write the fields as a load
    // would. Routing and centre pad go in here, not into the model, because the refresh copies
    // them from the view state to the model.
    auto& state = const_cast<DocumentViewState&> (w->viewState());
    state.ringPadMasks[2] = 0x8001;
    state.centrePad = 9;
    probe.padPaths()[4] = "/kits/one/Snare Tight.wav";

    h.engine.core.beginBlock(); // as the audio side would: the ring has room again
    // Read after beginBlock, so the comparison at the end counts only what the refresh posts.
    const auto postedBefore = h.engine.core.getPostedCount();
    probe.refreshRingControls();

    const auto& card = probe.card().getRingValues()[0];
    EXPECT_EQ (card, (zem::ui::RingStepCard::RingValues { 7, 3, 2, 5 }));
    EXPECT_TRUE (probe.card().muteChip (0).getToggleState());
    EXPECT_TRUE (probe.card().soloChip (3).getToggleState());
    EXPECT_TRUE (probe.row (0).mute.getToggleState());
    EXPECT_EQ (probe.row (0).multiply.getValueText(), "x5");
    EXPECT_EQ (probe.centreRate().getValue(), 8);
    EXPECT_EQ (probe.centreRate().getValueText(), "2x");
    EXPECT_EQ (probe.centrePad().getValue(), 9);
    EXPECT_EQ (probe.centrePadBox().getSelectedId(), 10);
    EXPECT_TRUE (probe.centreMute().getToggleState());
    EXPECT_DOUBLE_EQ (probe.tempo().getValue(), 143.0);
    // The knob's 0 to 100 covers swing 0.5 to 0.75, so 0.6 gives (0.6 - 0.5) / 0.25 = 40 percent.
    EXPECT_DOUBLE_EQ (probe.swing().getValue(), 40.0);
    EXPECT_TRUE (probe.monoRings().getToggleState());
    EXPECT_FALSE (probe.velocity().getToggleState());
    EXPECT_TRUE (probe.outer().isActive());
    EXPECT_FALSE (probe.inner().isActive());
    // Shows the direction of the copy: the mask was set in the view state and has arrived in the
    // model. 0x8001 is pads 0 and 15, hence bit 2 for ring 2 on pad 15 below.
    EXPECT_EQ (m.rings[2].pads, 0x8001u);
    EXPECT_EQ (m.centre.pad, 9);
    EXPECT_EQ (probe.padGrid().pads[15].ringMask, 0b0100);
    // A pad's name is its file name without folder and extension; a pad without a path has an
    // empty name.
    EXPECT_EQ (probe.padGrid().pads[4].name, "Snare Tight");
    EXPECT_EQ (probe.padGrid().pads[3].name, "");
    // The stutter shape went to the engine; nothing else did.
    EXPECT_EQ (h.engine.core.getPostedCount(), postedBefore + 1);

    // Knobs within half a unit of the model are left where they are.
    probe.tempo().setValue (143.0, false);
    // 0.4 away from the knob, so inside the half unit. The knob moves in whole BPM and could not
    // show 143.4 anyway.
    m.bpm = 143.4;
    probe.refreshRingControls();
    EXPECT_DOUBLE_EQ (probe.tempo().getValue(), 143.0);
}

TEST_F (DrumWindowRingsTest, CentreRateLabels)
{
    const char* expected[] { "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "1/2", "1x", "2x", "3x", "4x" };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (DrumWindowRingsProbe::rateLabel (i), expected[i]);
    // An index past the end gives the last label instead of reading outside the table.
    EXPECT_EQ (DrumWindowRingsProbe::rateLabel (99), "4x");
}
