/*
 * Edits the two effect buses: Aux A feeds one of two delays, Aux B the reverb. A change on a card
 * runs applyReverb() or applyDelay(), which write the card's values to the engine; refresh() goes
 * the other way and fills the cards from the engine's bus settings. While a card is being filled
 * refreshingCards is set, and the apply methods then return at once, so the two directions cannot
 * feed each other. The delay's sync and division are kept in ctx.state, and tick() keeps a synced
 * delay at the ring model's tempo.
 */
#include "view/pages/FxBusPage.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
    constexpr int sendCount = 2;
    constexpr double delayTempoTolerance = 0.01 + 1e-9; // BPM; a step of 0.01 as typed counts as none

    /** Nearest integer, halves to even. */
    int nearestEven (double v) noexcept { return static_cast<int> (std::nearbyint (v)); }

    void setSwitch (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); }

    float knobValue (const zem::ui::RingKnob& k) noexcept { return static_cast<float> (k.getValue()); }
    // Divides as double and narrows last: a percent knob at 35 over 100 gives 0.35, a millisecond
    // knob at 375 over 1000 gives 0.375 seconds.
    float knobValueOver (const zem::ui::RingKnob& k, double divisor) noexcept
    {
        return static_cast<float> (k.getValue() / divisor);
    }
} // namespace

FxBusPage::FxBusPage (const ViewContext& context) : ViewPage (context)
{
    addAndMakeVisible (content);
    content.addAndMakeVisible (auxAChannel);
    content.addAndMakeVisible (auxBChannel);

    // Send 0 is Aux A and send 1 Aux B, the order refreshSendModes() reads them back in. The
    // change is announced even without an engine.
    auxAChannel.onTapChanged = [this] (bool pre) {
        if (ctx.engine != nullptr)
            ctx.engine->setSendPreFader (0, pre);
        ctx.announce (ViewChange::sendModes);
    };
    auxBChannel.onTapChanged = [this] (bool pre) {
        if (ctx.engine != nullptr)
            ctx.engine->setSendPreFader (1, pre);
        ctx.announce (ViewChange::sendModes);
    };
    // The cards sit in the channels' content areas, so they are placed again whenever a channel
    // lays itself out.
    auxAChannel.onLayout = [this] { layoutBusCards(); };
    auxBChannel.onLayout = [this] { layoutBusCards(); };

    // The send levels set the amount: the cards' own mixes stay at 100 and hidden.
    auxBChannel.addCard (reverbCard, true);
    reverbCard.mixKnob.setValue (100.0, false);
    reverbCard.mixKnob.setVisible (false);
    reverbCard.orderHandle.setVisible (false);
    reverbCard.onChange = [this] { applyReverb(); };

    auxAChannel.addCard (digitalDelayCard, true);
    auxAChannel.addCard (analogDelayCard, false);
    for (auto* mix : { &digitalDelayCard.mixKnob, &analogDelayCard.mixKnob })
    {
        mix->setValue (100.0, false);
        mix->setVisible (false);
    }
    digitalDelayCard.pingPongSwitch.setVisible (false);
    digitalDelayCard.orderHandle.setVisible (false);
    analogDelayCard.orderHandle.setVisible (false);
    digitalDelayCard.onChange = [this] { applyDelay(); };
    analogDelayCard.onChange = [this] { applyDelay(); };

    delayTypeControl.setCompact (true);
    delayTypeControl.setTooltip ("The delay Aux A feeds");
    delayTypeControl.setSegmentTooltip (0, "Aux A feeds the digital delay");
    delayTypeControl.setSegmentTooltip (1, "Aux A feeds the analog (tape) delay");
    auxAChannel.setContent (&delayTypeControl);
    delayTypeControl.onChange = [this] (int) {
        // The switch moves to the newly chosen card: the delay stays on or off.
        const bool on = ctx.engine != nullptr && ctx.engine->busSettings().delay.enabled;
        // refreshDelayCards() leaves the hidden card's switch off, and applyDelay() reads the
        // switch of the card just chosen. Without these two lines a change from a running digital
        // delay to the analog one would turn the delay off.
        setSwitch (digitalDelayCard.enableSwitch, on);
        setSwitch (analogDelayCard.enableSwitch, on);
        applyDelay();
        // Reads the model back from the engine, so it has to follow applyDelay(); before it, the
        // selector would return to the old delay.
        refreshDelayCards();
    };

    refreshReverbCard();
    refreshSendModes();
    refreshDelayCards();
}

//==============================================================================
void FxBusPage::layoutCards (juce::Rectangle<int> area)
{
    content.setBounds (area);
    const int w = area.getWidth();
    const int h = area.getHeight();
    // Aux A gets two fifths of the width less the gap of 16, and Aux B the rest: at 1000 wide, A
    // is 1968 / 5 = 393 and B 1000 - 393 - 16 = 591. From a width of 1456 on, A stays at 576.
    const int f = std::max (0, std::min ((2 * w - 32) / 5, 576));
    // Once A is at its limit the group ends at 576 + 972 = 1548, with B at 956, and is centred:
    // 1600 wide leaves 26 on the left. Narrower pages are filled from edge to edge.
    const int group = std::min (w, f + 972);
    const int groupX = (w - group) / 2;
    const int busHeight = std::min (h, 352);
    auxAChannel.setBounds (groupX, 0, f, busHeight);
    auxBChannel.setBounds (groupX + f + 16, 0, std::max (0, group - f - 16), busHeight);
    layoutBusCards();
}

void FxBusPage::layoutBusCards()
{
    // Both delays fill Aux A (one shows at a time), the reverb fills Aux B.
    const auto delayArea = auxAChannel.getContentArea();
    digitalDelayCard.setBounds (delayArea);
    analogDelayCard.setBounds (delayArea);
    reverbCard.setBounds (auxBChannel.getContentArea());
}

void FxBusPage::paintShadows (ViewShadows& shadows) const
{
    for (const juce::Component* c : std::initializer_list<const juce::Component*> { &reverbCard, &digitalDelayCard, &analogDelayCard })
        shadows.behindIfShown (*c);
}

//==============================================================================
void FxBusPage::refresh (ViewChanges changes)
{
    // A tempo change has no flag here; tick() finds it by comparing.
    if (changes.has (ViewChange::reverb))
        refreshReverbCard();
    if (changes.has (ViewChange::delay))
        refreshDelayCards();
    if (changes.has (ViewChange::sendModes))
        refreshSendModes();
}

void FxBusPage::tick (const ViewTick&)
{
    followDelayTempo();
}

//==============================================================================
void FxBusPage::applyReverb()
{
    // A change reported while the card is being filled would write a mix of old and new knob
    // values to the engine.
    if (refreshingCards || ctx.engine == nullptr)
        return;
    // Starts from a copy of the engine's settings, so that a field without a control on the card
    // keeps its value.
    auto r = ctx.engine->busSettings().reverb;
    r.enabled = reverbCard.enableSwitch.getToggleState();
    r.size = knobValueOver (reverbCard.sizeKnob, 100.0);
    r.decaySec = knobValue (reverbCard.decayKnob);
    r.preDelayMs = knobValue (reverbCard.preDelayKnob);
    r.dampingHz = knobValue (reverbCard.dampingKnob);
    r.lowCutHz = knobValue (reverbCard.lowCutKnob);
    ctx.engine->setReverb (r);
}

void FxBusPage::applyDelay()
{
    if (refreshingCards || ctx.engine == nullptr)
        return;
    auto d = ctx.engine->busSettings().delay;
    d.model = delayTypeControl.getSelectedIndex() == 1 ? 1 : 0;
    // Only the chosen card's switch counts; the other card's is off whatever the delay does.
    d.enabled = (d.model == 1 ? analogDelayCard.enableSwitch : digitalDelayCard.enableSwitch).getToggleState();

    {
        // The braces end the RingModelEdit as soon as the tempo is copied, before the card and the
        // engine are called.
        const RingModelEdit edit (ctx.host);
        delayTempo = ctx.ringModel.bpm;
    }
    // The card needs the current tempo before getDelaySeconds() is asked, since a synced time
    // depends on it.
    digitalDelayCard.setTempo (delayTempo);
    d.digitalTimeSec = static_cast<float> (digitalDelayCard.getDelaySeconds());
    d.digitalFeedback = knobValueOver (digitalDelayCard.feedbackKnob, 100.0);
    d.digitalToneHz = knobValue (digitalDelayCard.toneKnob);
    d.pingPong = false; // the card's switch is hidden and never reaches the engine

    // Both delays' values are sent whichever is chosen, so the hidden one still has its settings
    // when the user returns to it.
    d.analogTimeSec = knobValueOver (analogDelayCard.timeKnob, 1000.0);
    d.analogFeedback = knobValueOver (analogDelayCard.feedbackKnob, 100.0);
    d.warmth = knobValueOver (analogDelayCard.warmthKnob, 100.0);
    d.wobble = knobValueOver (analogDelayCard.wobbleKnob, 100.0);
    d.freeze = analogDelayCard.freezeSwitch.getToggleState();

    auto& state = ctx.state;
    state.delaySync = digitalDelayCard.isSynced();
    // While synced the time knob holds the number of a division, not milliseconds. The engine is
    // given only seconds, so the division is kept in the state for refreshDelayCards() to put back
    // on the knob.
    state.delayDivision = state.delaySync ? nearestEven (digitalDelayCard.timeKnob.getValue()) : 0;
    ctx.engine->setDelay (d);
}

void FxBusPage::followDelayTempo()
{
    double tempo = 0.0;
    {
        const RingModelEdit edit (ctx.host);
        tempo = ctx.ringModel.bpm;
    }
    // The comparison is with the tempo last taken over, not the last one seen, so slow drift adds
    // up: from 120.00 a step to 120.01 is passed over, but 120.02 is followed. Unsynced,
    // delayTempo stays as it is until applyDelay() or refreshDelayCards() reads the tempo afresh.
    if (! ctx.state.delaySync || std::abs (tempo - delayTempo) <= delayTempoTolerance)
        return;

    delayTempo = tempo;
    digitalDelayCard.setTempo (delayTempo);
    if (refreshingCards || ctx.engine == nullptr)
        return;
    // Only the time is replaced; the other fields go back as the engine holds them, without
    // reading the knobs.
    auto delay = ctx.engine->busSettings().delay;
    delay.digitalTimeSec = static_cast<float> (digitalDelayCard.getDelaySeconds());
    ctx.engine->setDelay (delay);
}

//==============================================================================
void FxBusPage::refreshReverbCard()
{
    if (ctx.engine == nullptr)
        return;
    // Set back when the method returns, by whichever path.
    const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
    const auto& r = ctx.engine->busSettings().reverb;
    setSwitch (reverbCard.enableSwitch, r.enabled);
    reverbCard.sizeKnob.setValue (r.size * 100.0, false);
    reverbCard.decayKnob.setValue (r.decaySec, false);
    reverbCard.preDelayKnob.setValue (r.preDelayMs, false);
    reverbCard.dampingKnob.setValue (r.dampingHz, false);
    reverbCard.lowCutKnob.setValue (r.lowCutHz, false);
    reverbCard.mixKnob.setValue (100.0, false);
    reverbCard.repaint();
}

void FxBusPage::refreshSendModes()
{
    if (ctx.engine == nullptr)
        return;
    const auto& bus = ctx.engine->busSettings();
    zem::ui::BusChannel* strips[sendCount] { &auxAChannel, &auxBChannel };
    for (int s = 0; s < sendCount; ++s)
        strips[s]->setPreFader (bus.sendPreFader[(size_t) s], false);
}

void FxBusPage::refreshDelayCards()
{
    if (ctx.engine == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
    const auto& d = ctx.engine->busSettings().delay;
    const bool analog = d.model != 0;

    delayTypeControl.setSelectedIndex (analog ? 1 : 0, false);
    digitalDelayCard.setVisible (! analog);
    analogDelayCard.setVisible (analog);
    // At most one switch is on, the visible card's; the delay selector's onChange has to allow for
    // that.
    setSwitch (digitalDelayCard.enableSwitch, d.enabled && ! analog);
    setSwitch (analogDelayCard.enableSwitch, d.enabled && analog);

    {
        const RingModelEdit edit (ctx.host);
        delayTempo = ctx.ringModel.bpm;
    }
    const bool synced = ctx.state.delaySync;
    digitalDelayCard.setTempo (delayTempo);
    // Sync is set before the knob because it decides what the knob's number means: the stored
    // division when synced, otherwise milliseconds, where 0.375 seconds shows as 375.
    digitalDelayCard.setSync (synced, false);
    digitalDelayCard.timeKnob.setValue (synced ? static_cast<double> (ctx.state.delayDivision) : d.digitalTimeSec * 1000.0,
                                        false);
    digitalDelayCard.feedbackKnob.setValue (d.digitalFeedback * 100.0, false);
    digitalDelayCard.toneKnob.setValue (d.digitalToneHz, false);
    digitalDelayCard.mixKnob.setValue (100.0, false);

    analogDelayCard.timeKnob.setValue (d.analogTimeSec * 1000.0, false);
    analogDelayCard.feedbackKnob.setValue (d.analogFeedback * 100.0, false);
    analogDelayCard.warmthKnob.setValue (d.warmth * 100.0, false);
    analogDelayCard.wobbleKnob.setValue (d.wobble * 100.0, false);
    setSwitch (analogDelayCard.freezeSwitch, d.freeze);
    analogDelayCard.mixKnob.setValue (100.0, false);

    digitalDelayCard.repaint();
    analogDelayCard.repaint();
}

} // namespace zem::tovens
