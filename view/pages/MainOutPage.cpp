/*
 * Keeps four cards, the master filter and the three master-bus stages, in step with the engine in
 * both directions. A card's change runs one of two apply methods, which read the knobs and post to
 * the engine; the refresh methods copy the engine's settings back into the cards. Two flags, one
 * for the filter and one for the bus cards, stop a refresh from being posted back as an edit. The
 * tick feeds meters and waveforms from the bus processor, and refreshes the cards when the
 * engine's sample rate changes.
 */
#include "view/pages/MainOutPage.h"

#include "dsp/MasterBusProcessor.h"
#include "engine/DrumEngine.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
    constexpr int cardHeight = 326;

    // Sets the switch without notifying its listeners, for use while the cards are being
    // refreshed.
    void setSwitch (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); }

    float knobValue (const zem::ui::RingKnob& k) noexcept { return static_cast<float> (k.getValue()); }
    // Turns a percentage knob into the engine's fraction: 35 over 100 gives 0.35.
    float knobValueOver (const zem::ui::RingKnob& k, double divisor) noexcept
    {
        return static_cast<float> (k.getValue() / divisor);
    }
} // namespace

MainOutPage::MainOutPage (const ViewContext& context) : ViewPage (context)
{
    addAndMakeVisible (content);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &masterFilterCard, &multibandCard, &saturationCard, &outputCard })
        content.addAndMakeVisible (*c);

    // These controls have no use on this page. Bass mono and width are also given fixed values in
    // applyMasterProcessor, so showing their controls again would not be enough to make them work.
    masterFilterCard.keyTracking.setVisible (false);
    masterFilterCard.orderHandle.setVisible (false);
    multibandCard.bassMonoSwitch.setVisible (false);
    outputCard.widthKnob.setVisible (false);
    multibandCard.orderNumber = 1;
    saturationCard.orderNumber = 2;
    outputCard.orderNumber = 3;

    masterFilterCard.onChange = [this] { applyMasterFilter(); };
    // The three bus cards share one handler because their values travel together in a single
    // MasterBusSettings.
    multibandCard.onChange = [this] { applyMasterProcessor(); };
    saturationCard.onChange = [this] { applyMasterProcessor(); };
    outputCard.onChange = [this] { applyMasterProcessor(); };

    // A fresh engine has its master-bus processor off: switch it on with the
    // default chain, keeping the master filter and order the engine has.
    if (ctx.engine != nullptr && ! ctx.engine->busSettings().masterBus.on)
        applyFxChain (FxChainSettings::defaultsKeepingFilter (ctx.engine->busSettings()));
    // Still needed when the branch above is skipped, as the cards would otherwise open with their
    // own defaults instead of the engine's values.
    refreshMasterCards();
}

//==============================================================================
void MainOutPage::layoutCards (juce::Rectangle<int> pageArea)
{
    content.setBounds (pageArea);
    const auto area = content.getLocalBounds();
    const int height = std::min (area.getHeight(), cardHeight);
    // The 48 pixels are the three gaps of 16 between four cards. An area 1248 wide leaves 1200:
    // the filter takes 300, saturation and output 264 each, and the multiband card the remaining
    // 372. Once the filter and stage widths reach their caps, at 1600 and 2000 pixels, further
    // width goes to the multiband card. Very narrow areas give widths of 0, never negative ones.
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

void MainOutPage::paintShadows (ViewShadows& shadows) const
{
    for (const juce::Component* c : std::initializer_list<const juce::Component*> { &masterFilterCard, &multibandCard, &saturationCard, &outputCard })
        shadows.behindIfShown (*c);
}

//==============================================================================
void MainOutPage::refresh (ViewChanges changes)
{
    if (changes.has (ViewChange::master))
        refreshMasterCards();
}

void MainOutPage::pageShown()
{
    // Brings the cards up to date on showing, without waiting for a master change to be announced.
    refreshMasterCards();
}

void MainOutPage::tick (const ViewTick& tick)
{
    // Meters move on even counts only, at half the tick rate, while the rate check below runs on
    // every tick.
    if (tick.count % 2 == 0)
        updateMeters();
    // The cards show values in the engine's rate.
    if (ctx.engine != nullptr && ctx.engine->sampleRate() != shownSampleRate)
        refreshMasterCards();
}

void MainOutPage::updateMeters()
{
    // A hidden page reads nothing from the processor, so its meters stand still until it shows
    // again.
    if (ctx.engine == nullptr || ! isShowing())
        return;
    const auto* processor = ctx.engine->core.masterBusProcessor();
    if (processor == nullptr)
        return;

    // The band, saturation and output meters all use this one snapshot, so they describe the same
    // moment.
    const auto snapshot = processor->meterSnapshot();
    for (int band = 0; band < 3; ++band)
        multibandCard.setBandMeter (band, snapshot.bandGainReduction[band]);

    // One read serves both the spectrum and the saturation waveform further down, so
    // analyserHistory must not be refilled in between. Only the first scopeCount entries belong to
    // this read; what follows may be left over from an earlier one.
    const int scopeCount = processor->readScopeHistory (analyserHistory.data(), static_cast<int> (analyserHistory.size()));
    multibandCard.pushSpectrum (analyserHistory.data(), scopeCount, static_cast<double> (processor->getSampleRate()));
    saturationCard.setMeter (snapshot.saturationInputPeak);
    outputCard.setLevels (snapshot.inputLevel, snapshot.outputLevel, snapshot.peak);
    saturationCard.pushWaveform (analyserHistory.data(), scopeCount);

    const int stereoCount = processor->readStereoHistory (scopeHistoryLeft.data(), scopeHistoryRight.data(),
                                                          static_cast<int> (scopeHistoryLeft.size()));
    outputCard.pushWaveform (scopeHistoryLeft.data(), stereoCount);
}

//==============================================================================
void MainOutPage::applyFxChain (const FxChainSettings& settings)
{
    if (ctx.engine == nullptr)
        return;
    // Works on a copy of the whole section, so settings that applyTo does not touch go back to the
    // engine unchanged.
    auto bus = ctx.engine->busSettings();
    settings.applyTo (bus);
    ctx.engine->setMasterSection (bus);
    refreshMasterCards();
}

FxChainSettings MainOutPage::captureFxChain() const
{
    // Without an engine the caller gets a default-built chain, not an error.
    return ctx.engine != nullptr ? FxChainSettings::fromBusSettings (ctx.engine->busSettings()) : FxChainSettings {};
}

void MainOutPage::applyMasterFilter()
{
    // While refreshMasterCards is filling the filter card, a callback here would post a mix of new
    // and old knob values to the engine.
    if (refreshingCards || ctx.engine == nullptr)
        return;
    const auto& card = masterFilterCard;
    auto& engine = *ctx.engine;
    engine.setMasterFilterType (static_cast<std::uint8_t> (card.getType()));
    engine.setMasterFilterStyle (static_cast<std::uint8_t> (card.getStyle()));
    engine.setMasterFilterCutoff (knobValue (card.cutoffKnob));
    engine.setMasterFilterResonance (knobValue (card.resonanceKnob));
    engine.setMasterFilterMix (knobValueOver (card.mixKnob, 100.0));
    // Sent last, so a filter being switched on already has its type, cutoff and mix.
    engine.setMasterFilterOn (card.onSwitch.getToggleState());
}

void MainOutPage::applyMasterProcessor()
{
    if (refreshingCompressors || ctx.engine == nullptr)
        return;
    // Starts from the engine's current settings, so fields without a control on these cards
    // survive the edit, apart from the four set below.
    auto m = ctx.engine->busSettings().masterBus;
    // Any edit on a bus card switches the processor on and puts bass mono, glue and width at
    // neutral, whatever was loaded before. The page shows no controls for them.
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
    // Clamped before the narrowing cast: a mode of -1 would otherwise turn into 255.
    m.saturationModel = static_cast<std::uint8_t> (std::clamp (saturationCard.getMode(), 0, 2));
    m.saturationDriveDb = knobValue (saturationCard.driveKnob);
    m.saturationToneHz = knobValue (saturationCard.toneKnob);
    m.saturationAmount = knobValueOver (saturationCard.mixKnob, 100.0);

    m.autoGain = outputCard.autoGainSwitch.getToggleState();
    m.outputGainDb = knobValue (outputCard.outputKnob);
    m.ceilingDb = knobValue (outputCard.ceilingKnob);
    // The engine receives all three cards' values in one call, so no stage is updated ahead of the
    // others.
    ctx.engine->setMasterBus (m);
}

//==============================================================================
void MainOutPage::refreshMasterCards()
{
    if (ctx.engine == nullptr)
        return;
    {
        // The flag covers this block alone and gets its earlier value back at the closing brace.
        // The bus cards are filled after it, under a flag of their own.
        const juce::ScopedValueSetter<bool> guard (refreshingCards, true);
        const auto& bus = ctx.engine->busSettings();
        auto& card = masterFilterCard;
        card.setType (bus.masterFilterType, juce::dontSendNotification);
        card.setStyle (bus.masterFilterStyle, juce::dontSendNotification);
        card.cutoffKnob.setValue (bus.masterCutoff, false);
        card.resonanceKnob.setValue (bus.masterResonance, false);
        // The inverse of the division in applyMasterFilter: a stored 0.35 shows as 35.
        card.mixKnob.setValue (bus.masterFilterMix * 100.0, false);
        setSwitch (card.onSwitch, bus.masterFilterOn);
        card.repaint();
    }
    refreshCompressorCards (ctx.engine->busSettings().masterBus);
    // Remembering the rate is what ends the tick's comparison; without it every tick would refresh
    // all the cards.
    shownSampleRate = ctx.engine->sampleRate();
}

void MainOutPage::refreshCompressorCards (const MasterBusSettings& m)
{
    // Held to the end of the method, so a callback set off by any setter below returns from
    // applyMasterProcessor at once. Otherwise the first one would overwrite the engine with values
    // the cards have not yet received.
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
    // A stored model above 2 is shown as 2, the highest that applyMasterProcessor writes. The next
    // edit on a bus card then stores that 2 in the engine.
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

} // namespace zem::tovens
