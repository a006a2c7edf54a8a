/*
 * Shows the selected pad's card and its filter and drive rack, and carries edits back to the state
 * and the engine. A card edit replaces the pad's whole record and then goes through
 * applyPadSettings, while rack edits call the engine's setters directly. The engine is the source
 * for the rack and for the card's gain, which showSelectedPad and refreshPadFxRack read back. Both
 * directions go by the shared selected pad, which can be no pad at all.
 */
#include "view/pages/SamplerPage.h"

#include "documents/ViewServices.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"
#include "ui/SampleWave.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
    constexpr int rackMaxWidth = 808;
    constexpr int rackMinWidth = 607;  // narrower: the card takes the whole page
    constexpr int cardMinWidth = 648;
    constexpr int rackHeight = 326;

    void setSwitch (juce::Button& b, bool on) { b.setToggleState (on, juce::dontSendNotification); }

    float knobValue (const zem::ui::RingKnob& k) noexcept { return static_cast<float> (k.getValue()); }
    // Brings a knob to the engine's scale: a mix of 25 over 100 is 0.25, a level of 25 over 50 is
    // 0.5. refreshPadFxRack multiplies by the same numbers, so a divisor must change in both
    // places.
    float knobValueOver (const zem::ui::RingKnob& k, double divisor) noexcept
    {
        return static_cast<float> (k.getValue() / divisor);
    }
} // namespace

SamplerPage::SamplerPage (const ViewContext& context) : ViewPage (context)
{
    addAndMakeVisible (padCard);
    addAndMakeVisible (showInLibraryButton);
    addAndMakeVisible (fxRack);

    showInLibraryButton.setTooltip ("Show this pad's sample in the library");
    showInLibraryButton.onClick = [this]
    {
        const int pad = ctx.shared.selectedPad;
        // One branch is a temporary, so the result is a String of its own, which the reference
        // keeps alive to the end of the handler.
        const auto& path = ViewShared::isPad (pad) ? ctx.state.padPaths[(size_t) pad] : juce::String();
        // An empty path or a file gone from disk is passed on as an empty File.
        ctx.actions.revealInLibrary (path.isNotEmpty() && juce::File (path).existsAsFile() ? juce::File (path) : juce::File());
    };

    padCard.setLayoutMode (1);
    padCard.setPanVisible (false);
    // The whole record comes back on every edit.
    padCard.onChange = [this] (const zem::ui::SamplePadCard::Pad& pad)
    {
        const int selected = ctx.shared.selectedPad;
        if (! ViewShared::isPad (selected))
            return;
        auto& record = ctx.state.padRecords[(size_t) selected];
        const auto newGain = pad.params.gain;
        // Compared before the record is overwritten, since the old gain is lost after that. NaN on
        // either side counts as a change. showSelectedPad stored the clamped gain in the record,
        // so an edit of another control that hands the same gain back leaves this false, even if
        // the engine's gain lies outside the card's range.
        const bool gainChanged = std::isnan (newGain) || std::isnan (record.params.gain) || newGain != record.params.gain;
        record = pad;
        if (ctx.engine != nullptr)
            applyPadSettings (ctx.documents(), selected, gainChanged);
        // The Mixer page answers this flag by reading its volumes again from the engine.
        ctx.announce (ViewChange::mixer);
    };

    // The rack's handlers read neither key tracking nor auto level, so both controls are hidden.
    fxRack.filterCard.keyTracking.setVisible (false);
    setSwitch (fxRack.distortionCard.autoLevel, false);
    fxRack.distortionCard.autoLevel.setVisible (false);
    fxRack.filterCard.onChange = [this] { applyRackFilter(); };
    fxRack.distortionCard.onChange = [this] { applyRackDrive(); };
    fxRack.onOrderChanged = [this] (bool filterFirst) {
        if (ctx.engine != nullptr && ViewShared::isPad (ctx.shared.selectedPad))
            ctx.engine->setPadFilterFirst (ctx.shared.selectedPad, filterFirst);
    };
    fxRack.onCardMoved = [this] {
        // The cards' shadows come from this page's paintShadows, not from the rack, so a moving
        // card needs the rack's area, grown by a margin, repainted here.
        if (fxRack.isShowing())
            repaint (getLocalArea (&fxRack, fxRack.getLocalBounds()).expanded (6));
    };
    refreshPadFxRack();
}

//==============================================================================
void SamplerPage::layoutCards (juce::Rectangle<int> area)
{
    // The card beside the effects rack when the rack gets its usable width.
    const int w = area.getWidth();
    // The rack gets what cardMinWidth leaves over, up to its maximum. A page 1600 wide gives 952,
    // capped to 808, and the card gets 1600 - 808 - 8 = 784. The rack first appears at 1256, where
    // 608 remains.
    const int rackWidth = std::min (w - cardMinWidth, rackMaxWidth);
    if (rackWidth > rackMinWidth)
    {
        fxRack.setBounds (area.getRight() - rackWidth, area.getY(), rackWidth, std::min (area.getHeight(), rackHeight));
        padCard.setBounds (area.getX(), area.getY(), w - rackWidth - 8, area.getHeight());
    }
    else
    {
        // The rack stays a visible child but with empty bounds, so the settings keep being
        // refreshed into it.
        fxRack.setBounds ({});
        padCard.setBounds (area);
    }
}

void SamplerPage::layoutTabCommands (juce::Rectangle<int> row)
{
    const int bw = showInLibraryButton.getPreferredWidth();
    showInLibraryButton.setBounds (row.getRight() - bw, row.getY(), bw, row.getHeight());
}

void SamplerPage::paintShadows (ViewShadows& shadows) const
{
    for (const juce::Component* c : std::initializer_list<const juce::Component*> { &padCard, &fxRack.filterCard, &fxRack.distortionCard })
        shadows.behindIfShown (*c);
}

//==============================================================================
void SamplerPage::refresh (ViewChanges changes)
{
    // showSelectedPad ends by refreshing the rack, so the second flag matters only when the first
    // is absent.
    if (changes.has (ViewChange::selectedPad))
        showSelectedPad();
    else if (changes.has (ViewChange::padEffects))
        refreshPadFxRack();
    if (changes.has (ViewChange::padNames))
        showMidiNote();
}

void SamplerPage::tick (const ViewTick&)
{
    // The playhead of the selected pad's sample.
    const int pad = ctx.shared.selectedPad;
    // Without a selected pad the position is -1.0, as the engine has no playhead to ask for.
    if (padCard.isVisible() && isVisible() && ctx.engine != nullptr)
        padCard.setPlayPosition (ViewShared::isPad (pad) ? ctx.engine->padPlayhead (pad) : -1.0);
}

void SamplerPage::showMidiNote()
{
    int base = 36;
    {
        // The base note is copied out so that the edit scope ends before the card is touched.
        const RingModelEdit edit (ctx.host);
        base = ctx.ringModel.padBaseNote;
    }
    // With a base of 36, pad index 3 shows note 39; the clamp keeps high bases within the MIDI
    // range, so 120 + 15 shows 127.
    padCard.setMidiNote (std::clamp (ctx.shared.selectedPad + base, 0, 127));
}

void SamplerPage::showSelectedPad()
{
    if (ctx.engine == nullptr)
        return;

    const auto s = ctx.shared.selectedPad;
    if (ViewShared::isPad (s))
    {
        auto& record = ctx.state.padRecords[(size_t) s];
        const auto g = ctx.engine->padSettings (s).gain;
        // The engine's linear gain becomes the decibels of the card, limited to -24..6: 0.5 gives
        // about -6, 0 gives -24 and 4.0 gives 6 instead of 12. This rewrites the stored record but
        // leaves the engine's gain as it is.
        record.params.gain = g > 0.0f ? std::clamp (20.0f * std::log10 (g), -24.0f, 6.0f) : -24.0f;

        padCard.setPadNumber (s + 1);
        padCard.setMidiNote (std::clamp (s + ctx.ringModel.padBaseNote, 0, 127));

        const auto& path = ctx.state.padPaths[(size_t) s];
        padCard.setSampleName (path.isEmpty() ? juce::String() : juce::File (path).getFileNameWithoutExtension());

        const auto& wave = ctx.shared.padWaves[(size_t) s];
        padCard.setSampleData (wave);
        // A pad without a loaded wave is shown with length 0.
        padCard.setSampleLength (0, wave != nullptr ? static_cast<int> (wave->samples.size()) : 0);
        padCard.setPad (record);

        // Tested only when the pad is shown; the click handler tests again because the file can
        // disappear in between.
        showInLibraryButton.setEnabled (path.isNotEmpty() && juce::File (path).existsAsFile());
    }

    refreshPadFxRack();
}

//==============================================================================
void SamplerPage::applyRackFilter()
{
    const int pad = ctx.shared.selectedPad;
    // Each call sends all of the card's filter controls. A callback arriving halfway through a
    // refresh would therefore write controls still showing the previous pad into the new one,
    // which the refreshingCards test prevents.
    if (refreshingCards || ctx.engine == nullptr || ! ViewShared::isPad (pad))
        return;
    const auto& card = fxRack.filterCard;
    auto& engine = *ctx.engine;
    engine.setPadFilterType (pad, static_cast<std::uint8_t> (card.getType()));
    engine.setPadFilterStyle (pad, static_cast<std::uint8_t> (card.getStyle()));
    engine.setPadFilterCutoff (pad, knobValue (card.cutoffKnob));
    engine.setPadFilterResonance (pad, knobValue (card.resonanceKnob));
    engine.setPadFilterMix (pad, knobValueOver (card.mixKnob, 100.0));
    engine.setPadFilterOn (pad, card.onSwitch.getToggleState());
    // The Mixer page shows the cutoff and the filter switch, so it has to hear of the edit. The
    // drive has no control there, and applyRackDrive announces nothing.
    ctx.announce (ViewChange::padEffects);
}

void SamplerPage::applyRackDrive()
{
    const int pad = ctx.shared.selectedPad;
    if (refreshingCards || ctx.engine == nullptr || ! ViewShared::isPad (pad))
        return;
    const auto& card = fxRack.distortionCard;
    auto& engine = *ctx.engine;
    engine.setPadDriveStyle (pad, static_cast<std::uint8_t> (card.getStyle()));
    engine.setPadDrive (pad, knobValue (card.driveKnob));
    engine.setPadDriveLevel (pad, knobValueOver (card.levelKnob, 50.0));
    engine.setPadDriveMix (pad, knobValueOver (card.mixKnob, 100.0));
    engine.setPadDriveOn (pad, card.onSwitch.getToggleState());
}

void SamplerPage::refreshPadFxRack()
{
    const int pad = ctx.shared.selectedPad;
    if (ctx.engine == nullptr || ! ViewShared::isPad (pad))
        return;
    const auto& ps = ctx.engine->padSettings (pad);
    {
        // The flag returns to its earlier value when the block ends, so the order change below
        // runs without it.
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
    // While a card is dragged or still gliding into place, the order is left alone, because
    // setting it would disturb the movement. A later refresh brings it in line if it still
    // differs.
    if (! swapping && ps.filterFirst != fxRack.isFilterFirst())
        fxRack.setFilterFirst (ps.filterFirst, false);
}

} // namespace zem::tovens
