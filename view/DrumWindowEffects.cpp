// Effects and mixer wiring of the main view: the selected pad's effects rack,
// the FX Bus page (delays on Aux A, the plate reverb on Aux B), the Main Out
// page (master filter and the three master-bus cards), the 16-channel mixer,
// pad mute and solo, and the master volume.
//
// The cards never reach the engine; the handlers here read them and post
// through the engine's setters. The refresh functions push engine state back
// into the cards under a guard flag (refreshingCards, or refreshingCompressors
// for the master-bus cards), and every card handler returns at once while its
// guard is set, so a refresh never posts half-updated values back. Knob values
// are doubles; everything handed to the engine is narrowed to float after the
// division. Message thread only.

#include "view/DrumWindowParts.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

namespace
{
    constexpr int sendCount = 2;

    bool isPad (int pad) noexcept { return pad >= 0 && pad < DrumWindow::padCount; }

    /** Nearest integer, halves to even. */
    int nearestEven (double v) noexcept { return static_cast<int> (std::nearbyint (v)); }

    void setSwitch (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); }

    float knobValue (const zem::ui::RingKnob& k) noexcept { return static_cast<float> (k.getValue()); }
    float knobValueOver (const zem::ui::RingKnob& k, double divisor) noexcept
    {
        return static_cast<float> (k.getValue() / divisor);
    }
} // namespace

//==============================================================================
// FX Bus page (construction step 12). The construction adds the pages, strips
// and cards to their parents; the bus cards go into their strips here.
void DrumWindow::bindFxBusPage()
{
    auxAChannel.onTapChanged = [this] (bool pre) {
        if (engine != nullptr)
            engine->setSendPreFader (0, pre);
        refreshSendModes();
    };
    auxBChannel.onTapChanged = [this] (bool pre) {
        if (engine != nullptr)
            engine->setSendPreFader (1, pre);
        refreshSendModes();
    };
    auxAChannel.onLayout = [this] { layoutBusCards ({}); };
    auxBChannel.onLayout = [this] { layoutBusCards ({}); };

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
    auxAChannel.setContent (&delayTypeControl);
    delayTypeControl.onChange = [this] (int) {
        // The switch moves to the newly chosen card: the delay stays on or off.
        const bool on = engine != nullptr && engine->busSettings().delay.enabled;
        setSwitch (digitalDelayCard.enableSwitch, on);
        setSwitch (analogDelayCard.enableSwitch, on);
        applyDelay();
        refreshDelayCards();
    };
}

//==============================================================================
// Main Out page (construction step 14).
void DrumWindow::bindMainOutPage()
{
    masterFilterCard.keyTracking.setVisible (false);
    masterFilterCard.orderHandle.setVisible (false);
    multibandCard.bassMonoSwitch.setVisible (false);
    outputCard.widthKnob.setVisible (false);
    multibandCard.orderNumber = 1;
    saturationCard.orderNumber = 2;
    outputCard.orderNumber = 3;

    masterFilterCard.onChange = [this] { applyMasterFilter(); };
    multibandCard.onChange = [this] { applyMasterProcessor(); };
    saturationCard.onChange = [this] { applyMasterProcessor(); };
    outputCard.onChange = [this] { applyMasterProcessor(); };

    // A fresh engine has its master-bus processor off: switch it on with the
    // default chain, keeping the master filter and order the engine has.
    if (engine != nullptr && ! engine->busSettings().masterBus.on)
    {
        const auto current = captureFxChain();
        FxChainSettings chain;
        chain.filterType = current.filterType;
        chain.filterStyle = current.filterStyle;
        chain.filterCutoffHz = current.filterCutoffHz;
        chain.filterResonance = current.filterResonance;
        chain.filterMix = current.filterMix;
        chain.filterEnabled = current.filterEnabled;
        chain.filterFirst = current.filterFirst;
        applyFxChain (chain);
    }
    refreshMasterCards();
}

//==============================================================================
// Pad effects rack and mixer (construction step 15).
void DrumWindow::bindFxRackAndMixer()
{
    fxRack.filterCard.keyTracking.setVisible (false);
    setSwitch (fxRack.distortionCard.autoLevel, false);
    fxRack.distortionCard.autoLevel.setVisible (false);
    fxRack.filterCard.onChange = [this] { applyRackFilter(); };
    fxRack.distortionCard.onChange = [this] { applyRackDrive(); };
    fxRack.onOrderChanged = [this] (bool filterFirst) {
        if (engine != nullptr && isPad (selectedPad))
            engine->setPadFilterFirst (selectedPad, filterFirst);
    };
    fxRack.onCardMoved = [this] {
        if (fxRack.isShowing())
            repaint (getLocalArea (&fxRack, fxRack.getLocalBounds()).expanded (6));
    };
    refreshPadFxRack();

    refreshReverbCard();
    refreshSendModes();
    refreshDelayCards();
}

//==============================================================================
// Master volume (construction step 17).
void DrumWindow::bindVolumeKnob()
{
    volumeKnob.setCompact (true);
    volumeKnob.setRange (0.0, 100.0, 1.0, false);
    volumeKnob.defaultValue = defaultMasterGain * 100.0;
    showEngineVolume();
    volumeKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v)) + "%"; });
    // The ring model's master volume scales hit velocities and is left alone.
    volumeKnob.onChange = [this] (double v) {
        if (engine != nullptr)
            engine->setMasterGain (static_cast<float> (v / 100.0));
    };
}

void DrumWindow::showEngineVolume()
{
    // The host set the volume (75 % when new, or what a saved state held); the view only shows it.
    if (engine != nullptr)
        volumeKnob.setValue (static_cast<double> (engine->getMasterGain()) * 100.0, false);
}

//==============================================================================
// Layout of the two effect pages. The main layout gives the page containers
// their bounds and places the two strips; `area` is in the container's
// coordinates.
void DrumWindow::layoutMainOutPage (juce::Rectangle<int> area)
{
    const int height = std::min (area.getHeight(), 326);
    const int d = std::max (0, area.getWidth() - 48);
    const int filterWidth = std::min (d * 25 / 100, 400);
    const int stageWidth = std::min (d * 22 / 100, 440);
    const int multibandWidth = std::max (0, d - 2 * stageWidth - filterWidth);

    int x = area.getX();
    for (auto [card, w] : { std::pair<juce::Component*, int> { &masterFilterCard, filterWidth },
                            { &multibandCard, multibandWidth },
                            { &saturationCard, stageWidth },
                            { &outputCard, stageWidth } })
    {
        card->setBounds (x, area.getY(), w, height);
        x += w + 16;
    }
}

void DrumWindow::layoutBusCards (juce::Rectangle<int>)
{
    // Both delays fill Aux A (one shows at a time), the reverb fills Aux B.
    const auto delayArea = auxAChannel.getContentArea();
    digitalDelayCard.setBounds (delayArea);
    analogDelayCard.setBounds (delayArea);
    reverbCard.setBounds (auxBChannel.getContentArea());
}

//==============================================================================
// FX-chain block of kits and projects.
void DrumWindow::applyFxChain (const FxChainSettings& settings)
{
    if (engine == nullptr)
        return;
    auto bus = engine->busSettings();
    settings.applyTo (bus);
    engine->setMasterSection (bus);
    refreshMasterCards();
}

FxChainSettings DrumWindow::captureFxChain()
{
    return engine != nullptr ? FxChainSettings::fromBusSettings (engine->busSettings()) : FxChainSettings {};
}

//==============================================================================
// Card handlers.
void DrumWindow::applyRackFilter()
{
    if (refreshingCards || engine == nullptr || ! isPad (selectedPad))
        return;
    const auto& card = fxRack.filterCard;
    const int pad = selectedPad;
    const auto cutoff = knobValue (card.cutoffKnob);
    const bool on = card.onSwitch.getToggleState();
    engine->setPadFilterType (pad, static_cast<std::uint8_t> (card.getType()));
    engine->setPadFilterStyle (pad, static_cast<std::uint8_t> (card.getStyle()));
    engine->setPadFilterCutoff (pad, cutoff);
    engine->setPadFilterResonance (pad, knobValue (card.resonanceKnob));
    engine->setPadFilterMix (pad, knobValueOver (card.mixKnob, 100.0));
    engine->setPadFilterOn (pad, on);
    announce (ViewChange::padEffects);
}

void DrumWindow::applyRackDrive()
{
    if (refreshingCards || engine == nullptr || ! isPad (selectedPad))
        return;
    const auto& card = fxRack.distortionCard;
    const int pad = selectedPad;
    engine->setPadDriveStyle (pad, static_cast<std::uint8_t> (card.getStyle()));
    engine->setPadDrive (pad, knobValue (card.driveKnob));
    engine->setPadDriveLevel (pad, knobValueOver (card.levelKnob, 50.0));
    engine->setPadDriveMix (pad, knobValueOver (card.mixKnob, 100.0));
    engine->setPadDriveOn (pad, card.onSwitch.getToggleState());
}

void DrumWindow::applyMasterFilter()
{
    if (refreshingCards || engine == nullptr)
        return;
    const auto& card = masterFilterCard;
    engine->setMasterFilterType (static_cast<std::uint8_t> (card.getType()));
    engine->setMasterFilterStyle (static_cast<std::uint8_t> (card.getStyle()));
    engine->setMasterFilterCutoff (knobValue (card.cutoffKnob));
    engine->setMasterFilterResonance (knobValue (card.resonanceKnob));
    engine->setMasterFilterMix (knobValueOver (card.mixKnob, 100.0));
    engine->setMasterFilterOn (card.onSwitch.getToggleState());
}

void DrumWindow::applyMasterProcessor()
{
    if (refreshingCompressors || engine == nullptr)
        return;
    auto m = engine->busSettings().masterBus;
    m.on = true;
    m.bassMono = false;
    m.glueOn = false;
    m.width = 1.0f;

    m.multiband = multibandCard.enableSwitch.getToggleState();
    m.lowSplitHz = multibandCard.lowCrossover;
    m.highSplitHz = multibandCard.highCrossover;
    for (int b = 0; b < zem::ui::CompMultibandCard::bandCount; ++b)
    {
        const auto i = (size_t) b;
        m.bandThresholdDb[i] = knobValue (multibandCard.thresholdKnob (b));
        m.bandRatio[i] = knobValue (multibandCard.ratioKnob (b));
        m.bandGainDb[i] = knobValue (multibandCard.gainKnob (b));
        m.bandSolo[i] = multibandCard.bandSwitch (b).getToggleState();
    }

    m.saturationOn = saturationCard.enableSwitch.getToggleState();
    m.saturationModel = static_cast<std::uint8_t> (std::clamp (saturationCard.getMode(), 0, 2));
    m.saturationDriveDb = knobValue (saturationCard.driveKnob);
    m.saturationToneHz = knobValue (saturationCard.toneKnob);
    m.saturationAmount = knobValueOver (saturationCard.mixKnob, 100.0);

    m.autoGain = outputCard.autoGainSwitch.getToggleState();
    m.outputGainDb = knobValue (outputCard.outputKnob);
    m.ceilingDb = knobValue (outputCard.ceilingKnob);
    engine->setMasterBus (m);
}

void DrumWindow::applyReverb()
{
    if (refreshingCards || engine == nullptr)
        return;
    auto r = engine->busSettings().reverb;
    r.enabled = reverbCard.enableSwitch.getToggleState();
    r.size = knobValueOver (reverbCard.sizeKnob, 100.0);
    r.decaySec = knobValue (reverbCard.decayKnob);
    r.preDelayMs = knobValue (reverbCard.preDelayKnob);
    r.dampingHz = knobValue (reverbCard.dampingKnob);
    r.lowCutHz = knobValue (reverbCard.lowCutKnob);
    engine->setReverb (r);
}

void DrumWindow::applyDelay()
{
    if (refreshingCards || engine == nullptr)
        return;
    auto d = engine->busSettings().delay;
    d.model = delayTypeControl.getSelectedIndex() == 1 ? 1 : 0;
    d.enabled = (d.model == 1 ? analogDelayCard.enableSwitch : digitalDelayCard.enableSwitch).getToggleState();

    {
        const RingModelEdit edit (host);
        delayTempo = ringModel->bpm;
    }
    digitalDelayCard.setTempo (delayTempo);
    d.digitalTimeSec = static_cast<float> (digitalDelayCard.getDelaySeconds());
    d.digitalFeedback = knobValueOver (digitalDelayCard.feedbackKnob, 100.0);
    d.digitalToneHz = knobValue (digitalDelayCard.toneKnob);
    d.pingPong = false; // the card's switch is hidden and never reaches the engine

    d.analogTimeSec = knobValueOver (analogDelayCard.timeKnob, 1000.0);
    d.analogFeedback = knobValueOver (analogDelayCard.feedbackKnob, 100.0);
    d.warmth = knobValueOver (analogDelayCard.warmthKnob, 100.0);
    d.wobble = knobValueOver (analogDelayCard.wobbleKnob, 100.0);
    d.freeze = analogDelayCard.freezeSwitch.getToggleState();

    delaySync = digitalDelayCard.isSynced();
    delayDivision = delaySync ? nearestEven (digitalDelayCard.timeKnob.getValue()) : 0;
    engine->setDelay (d);
}

//==============================================================================
// Refreshes: engine state into the cards, never posting back.
void DrumWindow::refreshMasterCards()
{
    if (engine == nullptr)
        return;
    {
        const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
        const auto& bus = engine->busSettings();
        auto& card = masterFilterCard;
        card.setType (bus.masterFilterType, juce::dontSendNotification);
        card.setStyle (bus.masterFilterStyle, juce::dontSendNotification);
        card.cutoffKnob.setValue (bus.masterCutoff, false);
        card.resonanceKnob.setValue (bus.masterResonance, false);
        card.mixKnob.setValue (bus.masterFilterMix * 100.0, false);
        setSwitch (card.onSwitch, bus.masterFilterOn);
        card.repaint();
    }
    refreshCompressorCards (engine->busSettings().masterBus);
    shownSampleRate = engine->sampleRate();
}

void DrumWindow::refreshCompressorCards (const MasterBusSettings& m)
{
    const juce::ScopedValueSetter<bool> guard (refreshingCompressors, true);

    setSwitch (multibandCard.enableSwitch, m.multiband);
    multibandCard.setCrossovers (m.lowSplitHz, m.highSplitHz, false);
    for (int b = 0; b < zem::ui::CompMultibandCard::bandCount; ++b)
    {
        const auto i = (size_t) b;
        multibandCard.thresholdKnob (b).setValue (m.bandThresholdDb[i], false);
        multibandCard.ratioKnob (b).setValue (m.bandRatio[i], false);
        multibandCard.gainKnob (b).setValue (m.bandGainDb[i], false);
        setSwitch (multibandCard.bandSwitch (b), m.bandSolo[i]);
    }

    setSwitch (saturationCard.enableSwitch, m.saturationOn);
    saturationCard.modeSelector.setSelectedIndex (std::min<int> (m.saturationModel, 2), false);
    saturationCard.driveKnob.setValue (m.saturationDriveDb, false);
    saturationCard.toneKnob.setValue (m.saturationToneHz, false);
    saturationCard.mixKnob.setValue (m.saturationAmount * 100.0, false);

    setSwitch (outputCard.autoGainSwitch, m.autoGain);
    outputCard.outputKnob.setValue (m.outputGainDb, false);
    outputCard.ceilingKnob.setValue (m.ceilingDb, false);

    multibandCard.repaint();
    saturationCard.repaint();
    outputCard.repaint();
}

void DrumWindow::refreshPadFxRack()
{
    if (engine == nullptr || ! isPad (selectedPad))
        return;
    const auto& ps = engine->padSettings (selectedPad);
    {
        const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
        auto& filter = fxRack.filterCard;
        filter.setType (ps.filterType, juce::dontSendNotification);
        filter.setStyle (ps.filterStyle, juce::dontSendNotification);
        filter.cutoffKnob.setValue (ps.filterCutoff, false);
        filter.resonanceKnob.setValue (ps.filterResonance, false);
        filter.mixKnob.setValue (ps.filterMix * 100.0, false);
        setSwitch (filter.onSwitch, ps.filterOn);

        auto& drive = fxRack.distortionCard;
        drive.setStyle (ps.driveStyle, juce::dontSendNotification);
        drive.driveKnob.setValue (ps.drive, false);
        drive.levelKnob.setValue (ps.driveLevel * 50.0, false);
        drive.mixKnob.setValue (ps.driveMix * 100.0, false);
        setSwitch (drive.onSwitch, ps.driveOn);

        filter.repaint();
        drive.repaint();
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();
    const bool swapping = fxRack.isDragging() || animator.isAnimating (&fxRack.filterCard)
                          || animator.isAnimating (&fxRack.distortionCard);
    if (! swapping && ps.filterFirst != fxRack.isFilterFirst())
        fxRack.setFilterFirst (ps.filterFirst, false);
}

void DrumWindow::refreshReverbCard()
{
    if (engine == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
    const auto& r = engine->busSettings().reverb;
    setSwitch (reverbCard.enableSwitch, r.enabled);
    reverbCard.sizeKnob.setValue (r.size * 100.0, false);
    reverbCard.decayKnob.setValue (r.decaySec, false);
    reverbCard.preDelayKnob.setValue (r.preDelayMs, false);
    reverbCard.dampingKnob.setValue (r.dampingHz, false);
    reverbCard.lowCutKnob.setValue (r.lowCutHz, false);
    reverbCard.mixKnob.setValue (100.0, false);
    reverbCard.repaint();
}

void DrumWindow::refreshSendModes()
{
    if (engine == nullptr)
        return;
    const auto& bus = engine->busSettings();
    zem::ui::BusChannel* strips[sendCount] { &auxAChannel, &auxBChannel };
    for (int s = 0; s < sendCount; ++s)
    {
        const bool pre = bus.sendPreFader[(size_t) s];
        strips[s]->setPreFader (pre, false);
    }
    announce (ViewChange::sendModes);
}

void DrumWindow::refreshDelayCards()
{
    if (engine == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
    const auto& d = engine->busSettings().delay;
    const bool analog = d.model != 0;

    delayTypeControl.setSelectedIndex (analog ? 1 : 0, false);
    digitalDelayCard.setVisible (! analog);
    analogDelayCard.setVisible (analog);
    setSwitch (digitalDelayCard.enableSwitch, d.enabled && ! analog);
    setSwitch (analogDelayCard.enableSwitch, d.enabled && analog);

    {
        const RingModelEdit edit (host);
        delayTempo = ringModel->bpm;
    }
    digitalDelayCard.setTempo (delayTempo);
    digitalDelayCard.setSync (delaySync, false);
    digitalDelayCard.timeKnob.setValue (delaySync ? static_cast<double> (delayDivision) : d.digitalTimeSec * 1000.0,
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
