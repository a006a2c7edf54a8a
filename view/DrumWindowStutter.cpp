/*
 * Carries presses and settings from the stutter card into ringModel and shows the result back on
 * the card. Changes are written inside a short RingModelEdit scope and published once that scope
 * has closed. The handlers share heldStutterDivision: a slot number while one is held or latched,
 * -1 otherwise. refreshStutterDisplay sets it beside the division repeating now, which comes from
 * stutterScheduler in the stand-alone and from the host otherwise.
 */
#include "view/DrumWindowParts.h"

// The Stutter page: the card edits the model's stutter set-up; its slots set
// the held division that the sequencer's StutterScheduler starts on the next
// start-quantise point and ends when the slot is let go (unless latched).
// Every tick the slots show which division repeats now.

#include <algorithm>

namespace zem::tovens
{

void DrumWindow::wireStutterCard()
{
    stutterCard.setExtendedControls (true);
    tabs.setSegmentTooltip (2, "Stutter: hold a pad to repeat the beat on the grid");

    stutterCard.onChange = [this] (const zem::ui::StutterCard::State& state)
    {
        {
            const RingModelEdit edit (host);
            // Worked out before the new latch value is stored below. A latched division outlives
            // its slot's release, so switching the latch off has to let it go here, or it would
            // stay held with no release to come.
            const bool latchOff = ringModel->stutterLatch && ! state.latch;
            ringModel->stutter = state.settings;
            ringModel->stutterStart = state.startQuantize;
            ringModel->stutterAuto = state.autoSettings;
            ringModel->stutterLatch = state.latch;
            if (latchOff)
                ringModel->heldStutterDivision = -1;
            if (engine != nullptr)
                engine->postStutterSettings (ringModel->stutter); // re-sent by the engine if the ring was full
        }
        host.publishRingModel();
    };
    stutterCard.onSlotPressed = [this] (int slot) { selectStutterSlot (slot); };
    stutterCard.onSlotReleased = [this] (int slot) { releaseStutterSlot (slot); };
}

void DrumWindow::selectStutterSlot (int slot)
{
    const int s = std::clamp (slot, 0, zem::ui::StutterCard::slotCount - 1);
    {
        const RingModelEdit edit (host);
        // Stays set after the slot is let go, so refreshStutterCard can still show the last chosen
        // division.
        ringModel->stutterRate = s;
        // A second press of a latched slot lets it go.
        if (ringModel->stutterLatch && s == ringModel->heldStutterDivision)
            ringModel->heldStutterDivision = -1;
        else
            ringModel->heldStutterDivision = s;
    }
    stutterCard.graph.setDivision (static_cast<std::uint8_t> (s));
    host.publishRingModel();
    refreshStutterDisplay();
}

void DrumWindow::releaseStutterSlot (int slot)
{
    {
        const RingModelEdit edit (host);
        // Only the held slot's own release counts: press 2, then 4, and letting go of 2 leaves 4
        // held. With the latch on, a release changes nothing.
        if (ringModel->stutterLatch || slot != ringModel->heldStutterDivision)
            return;
        ringModel->heldStutterDivision = -1;
    }
    host.publishRingModel();

    // Stop at once rather than on the next step.
    auto* player = activePlayer();
    const double now = playerClockSeconds (player);
    applyStutterAction (stutterScheduler.releaseIfHeldEnded (*ringModel), now, player, now);
    refreshStutterDisplay();
}

void DrumWindow::refreshStutterCard()
{
    zem::ui::StutterCard::State state;
    int division = 3;
    {
        const RingModelEdit edit (host);
        state.settings = ringModel->stutter;
        state.startQuantize = ringModel->stutterStart;
        state.autoSettings = ringModel->stutterAuto;
        state.latch = ringModel->stutterLatch;
        division = ringModel->stutterRate;
    }
    stutterCard.setState (state);
    stutterCard.graph.setDivision (static_cast<std::uint8_t> (std::clamp (division, 0, zem::ui::StutterCard::slotCount - 1)));
    refreshStutterDisplay();
}

void DrumWindow::refreshStutterDisplay()
{
    int active = -1;
    double elapsed = -1.0;
    if (host.isStandalone())
    {
        if (stutterScheduler.active)
        {
            active = stutterScheduler.division;
            // A start beat still ahead of currentBeat counts as 0: at beat 7.5 with a start of 8
            // this gives 0, not -0.5. Negative is kept for no playhead.
            elapsed = std::max (currentBeat - stutterScheduler.startBeat, 0.0);
        }
    }
    else
    {
        active = host.getStutterRate();
        elapsed = host.getStutterBeats();
    }

    int held = -1;
    {
        const RingModelEdit edit (host);
        held = ringModel->heldStutterDivision;
    }
    // Repeating wins over held, so a held slot that is not repeating yet shows as selected.
    for (int s = 0; s < zem::ui::StutterCard::slotCount; ++s)
        stutterCard.setSlotState (s, s == active ? zem::ui::StutterCard::slotRepeating
                                     : s == held ? zem::ui::StutterCard::slotSelected
                                                 : zem::ui::StutterCard::slotIdle);

    if (active < 0)
    {
        stutterCard.graph.setPlayhead (-1.0);
    }
    else
    {
        stutterCard.graph.setPlayhead (elapsed);
        // While something repeats, the graph follows that division, even if another slot was
        // chosen last.
        stutterCard.graph.setDivision (static_cast<std::uint8_t> (std::clamp (active, 0, zem::ui::StutterCard::slotCount - 1)));
    }
    stutterDisplayDirty = false;
}

} // namespace zem::tovens
