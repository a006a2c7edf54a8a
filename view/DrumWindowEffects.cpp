// The selected pad's effects rack and the master volume knob. The rack's
// cards never reach the engine: the handlers read them and post through the
// engine's setters, and refreshPadFxRack pushes the engine's state back under
// refreshingCards, during which every handler does nothing. Knob values are
// doubles; everything handed to the engine is narrowed to float after the
// division. Message thread only.

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

namespace
{
    bool isPad (int pad) noexcept { return pad >= 0 && pad < DrumWindow::padCount; }

    void setSwitch (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); }

    float knobValue (const zem::ui::RingKnob& k) noexcept { return static_cast<float> (k.getValue()); }
    float knobValueOver (const zem::ui::RingKnob& k, double divisor) noexcept
    {
        return static_cast<float> (k.getValue() / divisor);
    }
} // namespace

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
//==============================================================================
// FX-chain block of kits and projects.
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

//==============================================================================
// Refreshes: engine state into the cards, never posting back.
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

} // namespace zem::tovens
