/*
 * Connects the stutter card and its slots to the ring model, and shows which slot is repeating.
 * Card edits and slot presses change the model inside a RingModelEdit scope and publish it through
 * the host once that scope has closed. In the model, stutterRate remembers the slot last chosen,
 * while heldStutterDivision is the slot held or latched, or -1. The live state comes from the
 * sequencer if there is one, otherwise from the host, and ticks keep it current.
 */
#include "view/pages/StutterPage.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "ui/Shortcuts.h"
#include "view/StandaloneSequencer.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
    constexpr int cardWidth = 1400;
    constexpr int cardHeight = 262;
    constexpr int lastSlot = zem::ui::StutterCard::slotCount - 1;
} // namespace

StutterPage::StutterPage (const ViewContext& context, StandaloneSequencer* seq) : ViewPage (context), sequencer (seq)
{
    addAndMakeVisible (stutterCard);
    stutterCard.setExtendedControls (true);

    stutterCard.onChange = [this] (const zem::ui::StutterCard::State& state)
    {
        {
            const RingModelEdit edit (ctx.host);
            auto& model = ctx.ringModel;
            // Worked out before the model's latch is overwritten. Turning the latch off must also
            // let go of the held slot, since no key release would follow to clear it.
            const bool latchOff = model.stutterLatch && ! state.latch;
            model.stutter = state.settings;
            model.stutterStart = state.startQuantize;
            model.stutterAuto = state.autoSettings;
            model.stutterLatch = state.latch;
            if (latchOff)
                model.heldStutterDivision = -1;
            if (ctx.engine != nullptr)
                ctx.engine->postStutterSettings (model.stutter); // re-sent by the engine if the ring was full
        }
        ctx.host.publishRingModel();
    };
    // Keys 1..8 hold the slots while this page shows.
    stutterCard.slotKeyText = [] (int slot) { return zem::ui::shortcutText (juce::KeyPress ('1' + slot)); };
    stutterCard.onSlotPressed = [this] (int slot) { selectSlot (slot); };
    stutterCard.onSlotReleased = [this] (int slot) { releaseSlot (slot); };
}

void StutterPage::layoutCards (juce::Rectangle<int> area)
{
    const int w = area.getWidth();
    const int width = std::min (w, cardWidth);
    // Centres the card once the page is wider than it: 1600 leaves 200 over, so it starts 100 in.
    stutterCard.setBounds (area.getX() + (w - width) / 2, area.getY(), width, std::min (area.getHeight(), cardHeight));
}

void StutterPage::paintShadows (ViewShadows& shadows) const
{
    if (shadows.isShown (stutterCard))
        for (const auto& panel : { stutterCard.stutterSection(), stutterCard.shapeSection(), stutterCard.autoSection() })
            shadows.behind (stutterCard, panel);
}

//==============================================================================
void StutterPage::refresh (ViewChanges changes)
{
    // A hidden page can skip this because pageShown fills the card again.
    if (changes.has (ViewChange::stutter) && isVisible())
        refreshCard();
}

void StutterPage::pageShown()
{
    refreshCard();
}

void StutterPage::tick (const ViewTick&)
{
    // Asked before the visibility test, so a pending change is taken even while the page is hidden
    // and still updates the slots. refreshDisplay discards a further pending change, having just
    // read the state.
    const bool changed = sequencer != nullptr && sequencer->takeStutterChange();
    if (isVisible() || changed)
        refreshDisplay();
}

//==============================================================================
void StutterPage::selectSlot (int slot)
{
    const int s = std::clamp (slot, 0, lastSlot);
    {
        const RingModelEdit edit (ctx.host);
        auto& model = ctx.ringModel;
        // Set even when the press lets a latched slot go. With the latch on, pressing slot 2 holds
        // it and pressing it again gives -1; with the latch off, releaseSlot does the clearing.
        model.stutterRate = s;
        // A second press of a latched slot lets it go.
        if (model.stutterLatch && s == model.heldStutterDivision)
            model.heldStutterDivision = -1;
        else
            model.heldStutterDivision = s;
    }
    // Shows the pressed slot at once; refreshDisplay then puts the repeating slot's division back
    // if one is active.
    stutterCard.graph.setDivision (static_cast<std::uint8_t> (s));
    ctx.host.publishRingModel();
    refreshDisplay();
}

void StutterPage::releaseSlot (int slot)
{
    {
        const RingModelEdit edit (ctx.host);
        auto& model = ctx.ringModel;
        // A latched slot outlives its key. A late release of another slot is ignored too: press 2,
        // press 5, release 2, and 5 stays held. Nothing is published in either case.
        if (model.stutterLatch || slot != model.heldStutterDivision)
            return;
        model.heldStutterDivision = -1;
    }
    ctx.host.publishRingModel();

    // Stop at once rather than on the next step.
    if (sequencer != nullptr)
        sequencer->releaseHeldStutter();
    refreshDisplay();
}

void StutterPage::refreshCard()
{
    zem::ui::StutterCard::State state;
    int division = 3;
    {
        const RingModelEdit edit (ctx.host);
        const auto& model = ctx.ringModel;
        state.settings = model.stutter;
        state.startQuantize = model.stutterStart;
        state.autoSettings = model.stutterAuto;
        state.latch = model.stutterLatch;
        division = model.stutterRate;
    }
    stutterCard.setState (state);
    stutterCard.graph.setDivision (static_cast<std::uint8_t> (std::clamp (division, 0, lastSlot)));
    refreshDisplay();
}

void StutterPage::refreshDisplay()
{
    int active = -1;
    double elapsed = -1.0;
    if (sequencer != nullptr)
    {
        if (const auto& stutter = sequencer->stutter(); stutter.active)
        {
            active = stutter.division;
            // Beats since the repeat began: a start at 8.0 and a position of 8.75 give 0.75. A
            // start still ahead gives 0, because a negative value stands for no playhead.
            elapsed = std::max (sequencer->currentBeat() - stutter.startBeat, 0.0);
        }
        (void) sequencer->takeStutterChange();
    }
    else
    {
        active = ctx.host.getStutterRate();
        elapsed = ctx.host.getStutterBeats();
    }

    int held = -1;
    {
        const RingModelEdit edit (ctx.host);
        held = ctx.ringModel.heldStutterDivision;
    }
    // Repeating wins over held, so a held slot shows as selected only while it is not the active
    // one.
    for (int s = 0; s <= lastSlot; ++s)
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
        // The graph follows the slot that is repeating, which can differ from the one last chosen;
        // when nothing repeats it keeps its division.
        stutterCard.graph.setDivision (static_cast<std::uint8_t> (std::clamp (active, 0, lastSlot)));
    }
}

} // namespace zem::tovens
