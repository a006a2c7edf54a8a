// Ring and centre-lane controls of the main view: tempo and swing, the
// arbitration and accent switches, the ring preset box, the centre lane, the
// four hidden ring rows, the ring step card and the ring-to-pad routing.
//
// Every control edits the host's RingModel in place, under the host's model
// mutex when it has one (the plug-in's host threads write the same model).
// Routing, centre, card and preset edits publish the model at once; tempo,
// swing, flags and chips reach the plug-in's audio side with the timer's
// publication. Message thread only.

#include "view/DrumWindow.h"

#include "theme/LegacyColourSet.h"

#include "documents/DocumentFiles.h"
#include "documents/RingPresetDocument.h"
#include "documents/ViewServices.h"
#include "theme/ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

namespace
{
    // A box id of 1 to 5 selects the name at id - 1, so the order here fixes which preset each id
    // loads. Reordering this array alone would pair an id with another pattern.
    constexpr std::array<const char*, 5> builtInPresetNames { "all8", "all16", "doubles", "triple", "allprime" };
    constexpr std::array<const char*, 5> builtInPresetTitles { "All 8", "All 16", "Doubles", "Triple", "All Primes" };
    // Default values of the steps knobs by ring index: ring 0 goes back to 4 steps and ring 3 to
    // 32.
    constexpr std::array<double, RingModel::ringCount> stepsDefaults { 4.0, 8.0, 16.0, 32.0 };
    constexpr int centreRateCount = RingSequencer::centreRateCount;

    /** Nearest integer, halves away from zero. */
    int nearest (double v) noexcept { return static_cast<int> (std::lround (v)); }

    // Brings a button into line with the model without running its onClick. The click handlers
    // here flip the model, so a notifying update would undo the state it was meant to show.
    void setToggleQuietly (juce::Button& b, bool on)
    {
        if (b.getToggleState() != on)
            b.setToggleState (on, juce::dontSendNotification);
    }

    /** The file name without extension of a stored or full path, either separator. */
    juce::String baseNameOf (const juce::String& path)
    {
        // Both cuts keep the whole string when their separator is absent, so a bare file name
        // passes through. Only the last dot ends the name: "kits\kick.v2.wav" gives "kick.v2".
        const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    }
} // namespace

//==============================================================================
juce::Colour DrumWindow::ringSeriesColour (int index)
{
    static constexpr std::array<const char*, 5> tokens { "series.0", "series.1", "series.2", "series.3", "series.4" };
    // Indices 0 to 3 are the rings and 4 is the centre lane. An index outside that range takes the
    // nearest end instead of reading past the table.
    return zem::ui::ThemeManager::instance().colour (tokens[(size_t) std::clamp (index, 0, 4)]);
}

// Slow rates are named by their period and the others by their density: a row with periodSteps 4
// reads "1/4", while one with periodSteps below 2 and hitsPerStep 3 reads "3x".
juce::String DrumWindow::centreRateLabel (int rate)
{
    const auto& row = RingSequencer::centreRate (rate);
    return row.periodSteps >= 2 ? "1/" + juce::String (row.periodSteps) : juce::String (row.hitsPerStep) + "x";
}

// Moves a knob whose limits depend on the model. The range goes in before the value, so the value
// is placed against the new limits, and an unchanged knob is left alone.
void DrumWindow::setKnobRangeAndValue (zem::ui::RingKnob& knob, double minimum, double maximum, double value)
{
    if (knob.getMinimum() != minimum || knob.getMaximum() != maximum)
    {
        knob.setRange (minimum, maximum, 1.0, false);
        knob.setValue (value, false);
    }
    else if (std::abs (knob.getValue() - value) > 0.0001)
    {
        // The values shown here are whole numbers, so a difference below 0.0001 is only
        // floating-point noise and needs no update.
        knob.setValue (value, false);
    }
}

//==============================================================================
// Header: tempo and swing (construction step 5; the fresh rings of step 4 first).
void DrumWindow::bindTempoSwing()
{
    // Only a model still at its defaults is fresh: a plug-in host may have
    // restored a rhythm before the editor opened (its processor starts with
    // this preset anyway), and that must survive the view's construction.
    {
        const RingModelEdit edit (host);
        // Comparing the whole model with a default-constructed one means that a single differing
        // setting is enough to keep the preset from being applied.
        if (*ringModel == RingModel {})
            ringModel->applyPreset (rings::doublesPreset());
    }

    tempoKnob.setCompact (true);
    tempoKnob.setRange (30.0, 300.0, 1.0, false);
    tempoKnob.defaultValue = 120.0;
    tempoKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v)) + " BPM"; });
    tempoKnob.setValue (ringModel->bpm, false);
    tempoKnob.onChange = [this] (double v) {
        const RingModelEdit edit (host);
        ringModel->bpm = static_cast<double> (static_cast<float> (v));
    };

    swingKnob.setCompact (true);
    swingKnob.setRange (0.0, 100.0, 1.0, false);
    swingKnob.defaultValue = 0.0;
    swingKnob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v)) + "%"; });
    // The knob's 0 to 100 % covers model swing 0.5 to 0.75. A model value of 0.625 gives (0.625 -
    // 0.5) * 400 = 50 %.
    swingKnob.setValue (static_cast<double> (static_cast<float> ((ringModel->swing - 0.5) * 400.0)), false);
    swingKnob.onChange = [this] (double v) {
        const RingModelEdit edit (host);
        // Inverse of the conversion above: 50 % becomes 50 / 400 + 0.5 = 0.625. Both directions
        // must keep the same factor and offset, here and in refreshRingControls, or the knob would
        // drift from the model.
        ringModel->swing = static_cast<double> (static_cast<float> (v) / 400.0f + 0.5f);
    };

}

void DrumWindow::bindArbitrationControls()
{
    monoRingsToggle.setTooltip ("Mono rings: one ring wins a collided step");
    innerButton.setTooltip ("Inner ring wins arbitration when Mono Rings is on");
    outerButton.setTooltip ("Outer ring wins arbitration when Mono Rings is on");
    velocityToggle.setTooltip ("Velocity: hits follow the metric-stratum accent");

    // The model's flag is flipped and the button then follows it, so the button's own state never
    // decides the value.
    monoRingsToggle.onClick = [this] {
        const RingModelEdit edit (host);
        ringModel->monoRings = ! ringModel->monoRings;
        setToggleQuietly (monoRingsToggle, ringModel->monoRings);
    };
    // The card draws its levels through levelSource, which works on a copy of the model, so a
    // changed accent flag shows only after a repaint. The edit ends first, and the repaint is
    // requested without holding it.
    velocityToggle.onClick = [this] {
        {
            const RingModelEdit edit (host);
            ringModel->accentOn = ! ringModel->accentOn;
            setToggleQuietly (velocityToggle, ringModel->accentOn);
        }
        ringStepCard.repaint();
    };
    // The edit is confined to the assignment because updateArbitrationButtons opens its own to
    // read the flag back. Clicking the button that is already on changes nothing.
    innerButton.onClick = [this] {
        {
            const RingModelEdit edit (host);
            ringModel->innerPriority = true;
        }
        updateArbitrationButtons();
    };
    outerButton.onClick = [this] {
        {
            const RingModelEdit edit (host);
            ringModel->innerPriority = false;
        }
        updateArbitrationButtons();
    };

    setToggleQuietly (monoRingsToggle, ringModel->monoRings);
    setToggleQuietly (velocityToggle, ringModel->accentOn);
    updateArbitrationButtons();
}

// Styles both buttons from the one innerPriority flag, so exactly one of them looks active. The
// flag is copied out under the edit and the styling happens after it has ended.
void DrumWindow::updateArbitrationButtons()
{
    bool inner = true;
    {
        const RingModelEdit edit (host);
        inner = ringModel->innerPriority;
    }
    const auto onColour = zem::ui::activeLegacyColours().shellAccentScale;
    setToggleLook (innerButton, inner, onColour);
    setToggleLook (outerButton, ! inner, onColour);
    innerButton.setActive (inner);
    outerButton.setActive (! inner);
}

//==============================================================================
// Ring presets (construction step 6). The Save and Load buttons belong to the
// document commands, which bind them. The construction adds every shown
// control to its parent; the hooks here only set up and bind.
void DrumWindow::bindRingPresetControls()
{
    ringsPresetBox.setTooltip ("Ring configuration preset");
    ringsPresetPrev.setTooltip ("Previous rings preset");
    ringsPresetNext.setTooltip ("Next rings preset");
    ringsPresetSave.setButtonText ("Save");
    ringsPresetLoad.setButtonText ("Load");
    ringsPresetSave.setTooltip ("Save the current ring patterns as a preset");
    ringsPresetLoad.setTooltip ("Load a saved ring-pattern preset");

    juce::StringArray saved;
    // The names must keep the order of ringsPresetFiles, because a chosen file id is turned back
    // into an index into that array.
    for (const auto& f : ringsPresetFiles)
        saved.add (f.getFileNameWithoutExtension());
    showRingsPresetBox (saved, 0);

    ringsPresetBox.onChange = [this] { applyRingsPresetChoice(); };
    ringsPresetPrev.onClick = [this] { stepRingsPreset (-1); };
    ringsPresetNext.onClick = [this] { stepRingsPreset (1); };

    // Selects the entry that matches the present rings. It does so without a notification, so
    // opening the view does not load a preset although onChange is already bound.
    refreshRingsPresetList();
}

// The selection is worked out from the model's contents and not remembered from the last choice.
// Any edit that makes the rings differ from a preset therefore drops its name, and restoring the
// same rings brings it back.
void DrumWindow::refreshRingsPresetList()
{
    int id = 0;
    {
        const RingModelEdit edit (host);
        id = matchingRingsPresetId (*ringModel, docState.ringPresetDocuments);
    }
    ringsPresetBox.setSelectedId (id, juce::dontSendNotification);
}

void DrumWindow::applyRingsPresetChoice()
{
    const int id = ringsPresetBox.getSelectedId();
    // Ids start at 1, so anything lower means that no entry is selected. There is nothing to load,
    // and the box is set back to whatever matches the rings.
    if (id < 1)
    {
        refreshRingsPresetList();
        return;
    }

    if (id <= (int) builtInPresetNames.size())
    {
        const RingModelEdit edit (host);
        // Id 3, for instance, reads index 2 and applies "doubles".
        ringModel->applyPreset (rings::presetByName (builtInPresetNames[(size_t) id - 1]));
        // This also writes the view's own pad masks and centre pad back into the model, so the pad
        // routing stays as the user set it, whatever the preset did to those fields.
        refreshRingControls();
        host.publishRingModel();
        return;
    }

    // A file that cannot be read or holds no object changes nothing, without a
    // message; the box goes back to what the rings are.
    const int file = id - firstRingPresetFileId;
    // An id between the built-in ones and firstRingPresetFileId gives a negative index, and an
    // outdated id may lie past the end. Both yield an empty var, which takes the same way out as
    // an unreadable file.
    const auto preset = file >= 0 && file < ringsPresetFiles.size() ? DocumentCommands::readJsonFile (ringsPresetFiles[file]) : juce::var();
    if (! isJsonObject (preset))
    {
        refreshRingsPresetList();
        return;
    }
    // Held over the whole call, so a host thread sees the rings either before or after the preset
    // and not halfway through.
    const RingModelEdit edit (host);
    applyRingsPreset (docs(), preset);
}

// Walks the box by item index and wraps at both ends. With 7 items, next from index 6 gives 0 and
// previous from 0 gives (0 - 1 + 7) % 7 = 6. With nothing selected, next takes the first item and
// previous the last.
void DrumWindow::stepRingsPreset (int delta)
{
    const int n = ringsPresetBox.getNumItems();
    if (n == 0)
        return;
    const int i = ringsPresetBox.getSelectedItemIndex();
    int target = 0;
    if (delta > 0)
        target = i < 0 ? 0 : (i + 1) % n;
    else
        target = i < 0 ? n - 1 : (i - 1 + n) % n;
    // The synchronous notification runs applyRingsPresetChoice before this returns; that handler
    // does the loading, so a quiet selection would change only the text.
    ringsPresetBox.setSelectedItemIndex (target, juce::sendNotificationSync);
}

//==============================================================================
// Ring area (construction step 9).
void DrumWindow::buildRingControls()
{
    // The routing starts as the model's, centre pad included (a plug-in host
    // may have restored it); the grid's markers show it below.
    {
        // These copies must be filled before anything below runs: buildCentreControls reads
        // centrePad, and applyRingPadRouting writes the masks back into the model. Skipping this
        // would overwrite a restored routing with the view's initial values.
        const RingModelEdit edit (host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            ringPadMasks[(size_t) r] = static_cast<std::uint16_t> (ringModel->rings[(size_t) r].pads);
            ringPadInverts[(size_t) r] = static_cast<std::uint16_t> (ringModel->rings[(size_t) r].padInverts);
        }
        centrePad = std::clamp<int> (ringModel->centre.pad, 0, padCount - 1);
    }

    buildCentreControls();
    for (int r = 0; r < RingModel::ringCount; ++r)
        buildRingRow (r);
    wireRingStepCard();

    multiSourceButton.setTooltip ("When on, a ring can drive several pads at once");
    multiInputButton.setTooltip ("When on, a pad can listen to several rings at once");
    // Only the view's mode changes here. Masks that already exist are left as they are, so
    // switching the mode off does not remove a routing.
    multiSourceButton.onClick = [this] {
        multiSource = ! multiSource;
        refreshRoutingSwitches();
    };
    multiInputButton.onClick = [this] {
        multiInput = ! multiInput;
        refreshRoutingSwitches();
    };
    refreshRoutingSwitches();

    // Comes last because it shows the markers, stores the routing in the model, publishes it and
    // announces the voices.
    applyRingPadRouting();
}

void DrumWindow::refreshRoutingSwitches()
{
    const auto onColour = zem::ui::activeLegacyColours().shellAccent;
    // A kit load changes all three modes, so Play on Select's look follows here too.
    for (auto [button, on] : { std::pair<zem::ui::RuledButton*, bool> { &multiSourceButton, multiSource },
                               { &multiInputButton, multiInput },
                               { &playOnSelectButton, playOnSelect } })
    {
        setToggleLook (*button, on, onColour);
        button->setActive (on);
    }
}

// Wires a box and its two step buttons to one callback. Box ids are the pad index plus one, with 0
// for no pad, and pick receives the index, or -1 for none. Each handler keeps its own copy of pick
// but refers to the box itself, so the box must outlive the buttons' handlers.
void DrumWindow::buildPadSelector (zem::ui::RuledButton& prev, zem::ui::RuledButton& next, zem::ui::SelectBox& box,
                                   int selected, bool withNone, std::function<void (int)> pick)
{
    prev.setButtonText ("-");
    next.setButtonText ("+");
    box.clear (juce::dontSendNotification);
    if (withNone)
        box.addItem ("-", 0);
    for (int p = 0; p < padCount; ++p)
        box.addItem (juce::String (p + 1), p + 1);
    box.setSelectedId (selected < 0 ? 0 : selected + 1, juce::dontSendNotification);

    box.onChange = [&box, pick] {
        if (pick)
            pick (box.getSelectedId() - 1);
    };
    next.onClick = [&box, pick] {
        // Ids are 1-based, so the remainder is taken before adding one: with sixteen pads, id 16
        // gives 0 + 1 = 1 and id 5 gives 6.
        const int id = (box.getSelectedId() % padCount) + 1;
        // Set quietly and followed by a direct call to pick, so that one click reports the pad
        // once and not a second time through onChange.
        box.setSelectedId (id, juce::dontSendNotification);
        if (pick)
            pick (id - 1);
    };
    prev.onClick = [&box, pick] {
        // One step back on sixteen pads: adding 14 and then 1 moves by 15, which is -1 modulo 16.
        // Id 1 gives 15 % 16 + 1 = 16 and id 5 gives 19 % 16 + 1 = 4. The 14 is tied to that pad
        // count.
        const int id = ((box.getSelectedId() + 14) % padCount) + 1;
        box.setSelectedId (id, juce::dontSendNotification);
        if (pick)
            pick (id - 1);
    };
}

void DrumWindow::buildCentreControls()
{
    centreCaption.setText ("Center", juce::dontSendNotification);
    centreCaption.setColour (juce::Label::textColourId, ringSeriesColour (4));

    centrePadStepper.setRange (0, padCount - 1);
    centrePadStepper.wraps = true;
    centrePadStepper.setValueFormatter ([] (int v) { return juce::String (v + 1); });
    centreRateStepper.setRange (0, centreRateCount - 1);
    centreRateStepper.wraps = true;
    centreRateStepper.setValueFormatter ([] (int v) { return centreRateLabel (v); });
    centreMuteChip.setTooltip ("Mute the centre pulse");
    centreSoloChip.setTooltip ("Solo the centre pulse");

    // Read once and used for both the stepper and the hidden box, so the two start on the same
    // rate.
    int rate = 0;
    {
        const RingModelEdit edit (host);
        rate = std::clamp (ringModel->centre.rate, 0, centreRateCount - 1);
        setToggleQuietly (centreMuteChip, ringModel->centre.mute);
        setToggleQuietly (centreSoloChip, ringModel->centre.solo);
    }
    centrePadStepper.setValue (std::max (centrePad, 0), false);
    centreRateStepper.setValue (rate, false);

    // The hidden box follows without a notification, since its own onChange would apply the
    // routing a second time.
    centrePadStepper.onChange = [this] (int v) {
        centrePad = v;
        centrePadBox.setSelectedId (v < 0 ? 0 : v + 1, juce::dontSendNotification);
        centrePadStepper.setValue (std::max (v, 0), false);
        applyCentreRouting();
    };
    // The stepper already shows the new rate, so only the box has to be moved.
    centreRateStepper.onChange = [this] (int v) { setCentreRate (v, false, true); };
    centreMuteChip.onClick = [this] {
        const RingModelEdit edit (host);
        ringModel->centre.mute = ! ringModel->centre.mute;
        setToggleQuietly (centreMuteChip, ringModel->centre.mute);
    };
    centreSoloChip.onClick = [this] {
        const RingModelEdit edit (host);
        ringModel->centre.solo = ! ringModel->centre.solo;
        setToggleQuietly (centreSoloChip, ringModel->centre.solo);
    };

    // The hidden companions.
    buildPadSelector (centrePadPrev, centrePadNext, centrePadBox, centrePad, false, [this] (int p) {
        centrePad = p;
        applyCentreRouting();
    });
    centrePadPrev.setTooltip ("Previous pad");
    centrePadNext.setTooltip ("Next pad");
    // Item ids are the rate index plus one, because id 0 means no selection. Each reader of the
    // box has to subtract that one again.
    for (int i = 0; i < centreRateCount; ++i)
        centreRateBox.addItem (centreRateLabel (i), i + 1);
    centreRateBox.setSelectedId (rate + 1, juce::dontSendNotification);
    centreRateBox.onChange = [this] { setCentreRate (centreRateBox.getSelectedId() - 1, false, false); };
    centreRatePrev.setTooltip ("Previous centre divider");
    centreRateNext.setTooltip ("Next centre divider");
    centreRatePrev.onClick = [this] { stepCentreRate (-1); };
    centreRateNext.onClick = [this] { stepCentreRate (1); };

    // addChildComponent does not make a component visible, which keeps these hidden while they
    // still hold values. The list type is spelled out because the pointers have different types
    // and could not be deduced as one.
    for (auto* c : std::initializer_list<juce::Component*> { &centrePadBox, &centrePadPrev, &centrePadNext,
                                                             &centreRateBox, &centreRatePrev, &centreRateNext })
        addChildComponent (c);
}

// The common path for changing the centre rate: it limits the index, stores it and publishes it
// within one edit. The two flags say which controls still have to follow, so the one the user
// moved can be left alone.
void DrumWindow::setCentreRate (int rate, bool moveStepper, bool moveBox)
{
    // A box without a selection passes 0 - 1 = -1, which becomes rate 0.
    const int index = std::clamp (rate, 0, centreRateCount - 1);
    const RingModelEdit edit (host);
    ringModel->centre.rate = index;
    if (moveBox)
        centreRateBox.setSelectedId (index + 1, juce::dontSendNotification);
    if (moveStepper)
        centreRateStepper.setValue (index, false);
    host.publishRingModel();
}

void DrumWindow::stepCentreRate (int delta)
{
    int rate = 0;
    {
        const RingModelEdit edit (host);
        rate = ringModel->centre.rate;
    }
    // Adding the count before the remainder keeps it from going negative: from rate 0, a step of
    // -1 gives centreRateCount - 1. Neither control has moved yet, so both are told to follow.
    setCentreRate ((rate + delta + centreRateCount) % centreRateCount, true, true);
}

//==============================================================================
// Hidden ring rows: they keep the ring values as knobs and follow the model.
void DrumWindow::buildRingRow (int ring)
{
    auto& row = ringRows[(size_t) ring];
    const auto r = (size_t) ring;

    row.name.setText ("Ring " + juce::String::charToString ((juce::juce_wchar) ('A' + ring)), juce::dontSendNotification);
    row.name.setColour (juce::Label::textColourId, ringSeriesColour (ring));
    row.mute.setTooltip ("Mute this ring");
    row.solo.setTooltip ("Solo this ring");

    for (auto* knob : { &row.steps, &row.beats, &row.rotate, &row.multiply })
    {
        knob->setCompact (true);
        // Passed as a function so that the colour is looked up in the theme when the knob asks for
        // it, not fixed at construction.
        knob->setArcColourSource ([ring] { return ringSeriesColour (ring); });
    }
    // Steps is the one knob with fixed limits. The ranges of beats, rotate and multiply depend on
    // the step count and are set by syncRingRow.
    row.steps.setRange (RingSettings::minSteps, RingSettings::maxSteps, 1.0, false);
    row.steps.defaultValue = stepsDefaults[r];
    // The knob holds a zero-based index while the text counts from one, so index 2 reads "x3". The
    // step count is fetched on each call because it decides how many multipliers exist, and an
    // index beyond them shows the last one.
    row.multiply.setValueFormatter ([this, ring] (double v) {
        int n = 2;
        {
            const RingModelEdit edit (host);
            n = ringModel->rings[(size_t) ring].n;
        }
        const int index = std::clamp (nearest (v), 0, rings::multiplierCount (n) - 1);
        return "x" + juce::String (index + 1);
    });
    // Runs before the onChange handlers are assigned, so filling in the starting values cannot
    // write to the model.
    syncRingRow (ring);
    {
        const RingModelEdit edit (host);
        setToggleQuietly (row.mute, ringModel->rings[r].mute);
        setToggleQuietly (row.solo, ringModel->rings[r].solo);
    }

    row.mute.onClick = [this, ring] {
        const RingModelEdit edit (host);
        auto& rs = ringModel->rings[(size_t) ring];
        rs.mute = ! rs.mute;
        setToggleQuietly (ringRows[(size_t) ring].mute, rs.mute);
    };
    row.solo.onClick = [this, ring] {
        const RingModelEdit edit (host);
        auto& rs = ringModel->rings[(size_t) ring];
        rs.solo = ! rs.solo;
        setToggleQuietly (ringRows[(size_t) ring].solo, rs.solo);
    };
    // A new step count moves the limits of the other three knobs, so the row is synchronised
    // afterwards. The beats, rotate and multiply handlers below change no limits and skip this.
    row.steps.onChange = [this, ring] (double v) {
        {
            const RingModelEdit edit (host);
            ringModel->rings[(size_t) ring].setSteps (nearest (v));
        }
        syncRingRow (ring);
    };
    row.beats.onChange = [this, ring] (double v) {
        const RingModelEdit edit (host);
        ringModel->rings[(size_t) ring].setOnsets (nearest (v));
    };
    row.rotate.onChange = [this, ring] (double v) {
        const RingModelEdit edit (host);
        ringModel->rings[(size_t) ring].setRotation (nearest (v));
    };
    row.multiply.onChange = [this, ring] (double v) {
        const RingModelEdit edit (host);
        ringModel->rings[(size_t) ring].setMultiplierIndex (nearest (v));
    };

    for (auto* c : std::initializer_list<juce::Component*> { &row.name, &row.mute, &row.solo, &row.steps, &row.beats,
                                                             &row.rotate, &row.multiply, &row.slash, &row.plus,
                                                             &row.times })
        addChildComponent (c);
}

// Fits the row to its ring's step count n. With n = 16, beats runs from 1 to 15 and rotate from 0
// to 15; with n = 1, the max calls keep the ranges at 1 to 1 and 0 to 0 instead of turning them
// upside down.
void DrumWindow::syncRingRow (int ring)
{
    auto& row = ringRows[(size_t) ring];
    const RingModelEdit edit (host);
    const auto& rs = ringModel->rings[(size_t) ring];
    const int n = rs.n;
    setKnobRangeAndValue (row.beats, 1.0, std::max (1, n - 1), rs.k);
    setKnobRangeAndValue (row.rotate, 0.0, std::max (0, n - 1), rs.rotate);
    setKnobRangeAndValue (row.multiply, 0.0, rings::multiplierCount (n) - 1, rs.multIndex);
    if (std::abs (row.steps.getValue() - n) > 0.0001)
        row.steps.setValue (n, false);
}

//==============================================================================
// Ring step card.
void DrumWindow::wireRingStepCard()
{
    ringStepCard.setModeOptions ({});
    ringStepCard.setMultiplyVisible (true);
    ringStepCard.setTripletVisible (false);
    ringStepCard.accent.setVisible (false);
    ringStepCard.setInlineStrips (true);
    ringStepCard.setCentredSteppers (true);
    ringStepCard.setFillHeight (true);
    // The model is copied under the edit and the levels are computed from the copy, so a host
    // thread waits for the copy at most and not for the computation.
    ringStepCard.levelSource = [this] (int ring) {
        RingModel copy;
        {
            const RingModelEdit edit (host);
            copy = *ringModel;
        }
        return ringStepLevels (copy, ring);
    };
    ringStepCard.onChange = [this] { applyRingStepCard(); };
    syncRingStepCard();
}

// Writes the whole card back, all rings at once, whichever control was touched. The edit stays
// open through the nested ones in syncRingRow and syncRingStepCard, so RingModelEdit has to allow
// re-entry on the same thread.
void DrumWindow::applyRingStepCard()
{
    const auto values = ringStepCard.getRingValues();
    const RingModelEdit edit (host);
    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        const auto& v = values[(size_t) r];
        auto& rs = ringModel->rings[(size_t) r];
        // Steps goes first because the valid beats, rotation and multiplier index all depend on
        // the step count; set earlier, they would be measured against the old one.
        rs.setSteps (v.steps);
        rs.setOnsets (v.beats);
        rs.setRotation (v.rotate);
        // The card counts multipliers from 1 and the model from 0, so "x3" is stored as index 2.
        // syncRingStepCard adds the one again.
        rs.setMultiplierIndex (v.multiply - 1);
        rs.mute = ringStepCard.muteChip (r).getToggleState();
        rs.solo = ringStepCard.soloChip (r).getToggleState();
        syncRingRow (r);
    }
    // Reads the model back, so the card shows what the setters kept rather than what was typed.
    syncRingStepCard();
    host.publishRingModel();
    // The edited rings may have stopped matching the selected preset, or may now match another.
    refreshRingsPresetList();
}

void DrumWindow::syncRingStepCard()
{
    std::array<zem::ui::RingStepCard::RingValues, RingModel::ringCount> values {};
    {
        const RingModelEdit edit (host);
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            const auto& rs = ringModel->rings[(size_t) r];
            values[(size_t) r] = { rs.n, rs.k, rs.rotate, rs.multIndex + 1 };
            setToggleQuietly (ringStepCard.muteChip (r), rs.mute);
            setToggleQuietly (ringStepCard.soloChip (r), rs.solo);
        }
    }
    ringStepCard.setRingValues (values);
}

//==============================================================================
// Routing.
void DrumWindow::applyRingPadRouting()
{
    // Turns the routing round, from a pad mask per ring to a ring mask per pad, which is what the
    // grid draws. If bit 3 is set in the masks of rings 0 and 2, pad 3 gets markers 1 + 4 = 5.
    // Inverts are collected the same way.
    for (int p = 0; p < padCount; ++p)
    {
        int markers = 0, inverts = 0;
        for (int r = 0; r < RingModel::ringCount; ++r)
        {
            if ((ringPadMasks[(size_t) r] >> p) & 1u)
                markers |= 1 << r;
            if ((ringPadInverts[(size_t) r] >> p) & 1u)
                inverts |= 1 << r;
        }
        padGrid.setPadRouting (p, markers, inverts);
    }
    applyCentreRouting();
}

// Stores all of the routing, the ring masks as well as the centre pad. The view's copies are the
// source and the model's fields are overwritten, so a new routing must be put into those copies
// before this is called.
void DrumWindow::applyCentreRouting()
{
    {
        const RingModelEdit edit (host);
        for (size_t r = 0; r < ringPadMasks.size(); ++r)
        {
            ringModel->rings[r].pads = ringPadMasks[r];
            ringModel->rings[r].padInverts = ringPadInverts[r];
        }
        // The view may hold a negative centrePad for no pad, but the model gets a real index: -1
        // is stored as 0.
        ringModel->centre.pad = std::clamp (centrePad, 0, padCount - 1);
        host.publishRingModel();
    }
    announce (ViewChange::voices);
}

//==============================================================================
// After a document load: every control from the model.
void DrumWindow::refreshRingControls()
{
    // One edit covers the whole refresh, so the controls show a single state of the model even
    // while host threads write to it. The helpers below open their own edits inside it.
    const RingModelEdit edit (host);
    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        syncRingRow (r);
        setToggleQuietly (ringRows[(size_t) r].mute, ringModel->rings[(size_t) r].mute);
        setToggleQuietly (ringRows[(size_t) r].solo, ringModel->rings[(size_t) r].solo);
    }
    syncRingStepCard();

    // The engine may be absent; the stutter settings then stay in the model and the controls are
    // refreshed all the same.
    if (engine != nullptr)
        engine->postStutterSettings (ringModel->stutter);
    announce (ViewChange::stutter);

    // Pushes the view's masks into the model, so a loader must have updated ringPadMasks,
    // ringPadInverts and centrePad before calling refreshRingControls.
    applyRingPadRouting();

    // Limited for display only; the model's own rate is not rewritten here.
    const int rate = std::clamp (ringModel->centre.rate, 0, centreRateCount - 1);
    centrePadBox.setSelectedId (centrePad < 0 ? 0 : centrePad + 1, juce::dontSendNotification);
    centrePadStepper.setValue (std::max (centrePad, 0), false);
    centreRateBox.setSelectedId (rate + 1, juce::dontSendNotification);
    centreRateStepper.setValue (rate, false);
    setToggleQuietly (centreMuteChip, ringModel->centre.mute);
    setToggleQuietly (centreSoloChip, ringModel->centre.solo);

    // The knob moves in whole BPM, so a smaller difference is left alone: a model tempo of 120.4
    // does not disturb a knob at 120, while 121 moves it.
    if (std::abs (tempoKnob.getValue() - ringModel->bpm) > 0.5)
        tempoKnob.setValue (ringModel->bpm, false);
    const auto swing = static_cast<double> (static_cast<float> ((ringModel->swing - 0.5) * 400.0));
    if (std::abs (swingKnob.getValue() - swing) > 0.5)
        swingKnob.setValue (swing, false);

    setToggleQuietly (monoRingsToggle, ringModel->monoRings);
    setToggleQuietly (velocityToggle, ringModel->accentOn);
    updateArbitrationButtons();

    announce (ViewChange::voices);
    refreshPadNames();
    refreshRingsPresetList(); // the preset whose rings these are, or none
}

void DrumWindow::refreshPadNames()
{
    for (int p = 0; p < padCount; ++p)
    {
        const auto& path = padSamplePaths[(size_t) p];
        // A pad without a sample gets an empty name, which also clears the one left from an
        // earlier kit.
        padGrid.setPadName (p, path.isEmpty() ? juce::String() : baseNameOf (path));
    }
    int base = 36;
    {
        const RingModelEdit edit (host);
        base = ringModel->padBaseNote;
    }
    // The note is the pad index plus the model's base: index 3 on base 36 gives 39. The clamp
    // keeps a high base within the MIDI range, so index 15 on base 120 shows 127.
    padCard.setMidiNote (std::clamp (selectedPad + base, 0, 127));
    announce (ViewChange::voices);
}

} // namespace zem::tovens
