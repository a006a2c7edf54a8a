/*
 * Shows and edits the settings of one sampler pad, with `pad` as the single copy that the controls
 * display. Values set from outside are limited, stored and pushed into the controls by
 * refreshControls, without a call to report; a user's edit arrives through a control's callback,
 * is written to `pad`, and report then hands the whole pad to onChange. Playback parameters take a
 * detour: they go into the inspector first and are read back, so `pad` holds what the inspector
 * accepted. resized works out the header and caption areas that paint later uses, so a change that
 * moves them has to run the layout before repainting.
 */
#include "cards/SamplePadCard.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <cmath>

namespace zem::ui
{

namespace
{
constexpr int margin = 14;
constexpr int headerHeight = 30;
constexpr int headerGap = 10;
constexpr int rowHeight = 30;
constexpr int rowGap = 8;
// In a full side column of 330 px this leaves 258 px of each row for the controls.
constexpr int captionWidth = 72;
constexpr int segmentHeight = 26;
constexpr int stepperHeight = 28;
constexpr int sideColumnWidth = 330;
constexpr int columnGap = 14;

// layoutStacked measures with this font and paint draws with it; both need the same one for the
// reserved width to be right.
juce::Font captionFont() { return uiFont (10.0f).boldened().withExtraKerningFactor (0.08f); }

/** The next row of up to 30 px from the top of the area, and the gap after it. */
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area)
{
    // A short area yields a shorter row instead of running over: from 50 px the first call takes
    // 30 and the gap 8, the second gets the last 12 and no gap.
    const auto row = area.removeFromTop (std::min (rowHeight, area.getHeight()));
    area.removeFromTop (std::min (rowGap, area.getHeight()));
    return row;
}

/** Left-aligned in the area, vertically centred, at most the area's size. */
juce::Rectangle<int> leftCentred (juce::Rectangle<int> area, int width, int height)
{
    // std::clamp needs its upper limit to be no less than the lower one, so the area's width must
    // not be negative.
    width = std::clamp (width, 0, area.getWidth());
    height = std::min (height, area.getHeight());
    return { area.getX(), area.getY() + (area.getHeight() - height) / 2, width, height };
}

float clampPan (float pan) noexcept
{
    // NaN would pass through std::clamp, and since it never equals itself it would also defeat the
    // check for an unchanged value. NaN and infinities therefore become the centre.
    return std::isfinite (pan) ? std::clamp (pan, -1.0f, 1.0f) : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------------------------
SamplePadCard::PanBar::PanBar()
{
    // paint colours the handle by the mouse state, so entering, leaving and pressing have to
    // trigger a repaint.
    setRepaintsOnMouseActivity (true);
}

SamplePadCard::PanBar::~PanBar() = default;

// The silent way in, for values from outside: unlike userSet it does not call onValueChange, so
// showing a pad cannot send an edit back.
void SamplePadCard::PanBar::setValue (float newValue)
{
    newValue = clampPan (newValue);
    if (newValue == value)
        return;
    value = newValue;
    repaint();
}

juce::String SamplePadCard::PanBar::valueText (float v)
{
    // The sign is looked at after rounding, so 0.004 reads "C" and not "R 0"; -0.25 reads "L 25".
    const auto n = std::lround (std::abs (v) * 100.0f);
    if (n == 0)
        return "C";
    return (v < 0.0f ? "L " : "R ") + juce::String (n);
}

// The way in for mouse edits. It does not limit the value, so callers must pass one within -1 to
// 1. An unchanged value is dropped, which keeps a drag from reporting the same position over and
// over.
void SamplePadCard::PanBar::userSet (float newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    repaint();
    if (onValueChange)
        onValueChange (value);
}

void SamplePadCard::PanBar::setFromMouse (float x)
{
    // The last 40 px hold the value text. paint takes off the same amount; if the two differed,
    // the handle would not sit under the mouse.
    const auto trackWidth = (float) std::max (getWidth() - 40, 0);
    // Maps the track to -1 to 1: on a 200 px track x = 150 gives 150 / 200 * 2 - 1 = 0.5. The
    // lower limit of 1 avoids dividing by zero in a very narrow bar.
    auto v = x / std::max (trackWidth, 1.0f) * 2.0f - 1.0f;
    // Makes the centre easy to hit: on a 200 px track, positions less than 4 px from the middle
    // snap to 0.
    if (std::abs (v) < 0.04f)
        v = 0.0f;
    // A drag can go on outside the bar, where v exceeds the range.
    v = std::clamp (v, -1.0f, 1.0f);
    // Whole percents, the same steps as valueText shows, so a tiny mouse move that would not alter
    // the text causes no report either.
    userSet (std::round (v * 100.0f) / 100.0f);
}

void SamplePadCard::PanBar::mouseDown (const juce::MouseEvent& e)
{
    setFromMouse (e.position.x);
}

void SamplePadCard::PanBar::mouseDrag (const juce::MouseEvent& e)
{
    setFromMouse (e.position.x);
}

void SamplePadCard::PanBar::mouseDoubleClick (const juce::MouseEvent&)
{
    // The presses of the double-click have already gone through mouseDown, so the pan may jump to
    // the mouse before it returns to the centre.
    userSet (0.0f);
}

void SamplePadCard::PanBar::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SamplePadCard::PanBar::paint");
    const auto& c = activeLegacyColours();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto tw = std::max (w - 40.0f, 0.0f);
    const auto th = std::max (h - 12.0f, 0.0f);

    const juce::Rectangle<float> track (0.0f, 6.0f, tw, th);
    drawPictureFrame (g, track);

    const auto cx = tw / 2.0f;
    // The inverse of setFromMouse: -1 gives the left end, 0 the middle, 1 the right end.
    const auto px = tw * (value + 1.0f) / 2.0f;
    g.setColour (c.shellAccent.withMultipliedAlpha (0.55f));
    // Runs from the centre to the handle on either side, hence the minimum and the absolute width;
    // at centre it has no width.
    g.fillRect (juce::Rectangle<float> (std::min (cx, px), 8.0f, std::abs (px - cx), std::max (th - 4.0f, 0.0f)));

    g.setColour (c.shellText.withMultipliedAlpha (0.4f));
    g.fillRect (juce::Rectangle<float> (cx - 0.75f, 6.0f, 1.5f, th));

    g.setColour (isMouseOverOrDragging() ? c.shellAccent : c.shellText);
    g.fillRect (juce::Rectangle<float> (px - 2.0f, 3.0f, 4.0f, th + 6.0f));

    g.setFont (uiFont (10.0f).boldened());
    g.setColour (c.shellTextDim);
    g.drawText ("L", juce::Rectangle<float> (4.0f, 6.0f, 14.0f, th), juce::Justification::centredLeft, false);
    g.drawText ("R", juce::Rectangle<float> (tw - 18.0f, 6.0f, 18.0f, th), juce::Justification::centredLeft, false);
    g.setColour (c.shellText);
    g.drawText (valueText (value), juce::Rectangle<float> (tw + 6.0f, 0.0f, 34.0f, h), juce::Justification::centredLeft,
                false);
}

// ---------------------------------------------------------------------------------------------
SamplePadCard::SamplePadCard() : panBar (std::make_unique<PanBar>())
{
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &inspector, &direction, &type, &chokeGroup, &voices, &pitchStepper, &fineStepper, panBar.get() })
        addAndMakeVisible (c);

    // The onChange handlers are attached further down, so setting these first selections cannot
    // reach report.
    for (auto* s : { &direction, &type, &chokeGroup, &voices })
    {
        s->setCompact (true);
        s->setSelectedIndex (0, false);
    }

    direction.setSegmentTooltip (0, "Play the sound forward");
    direction.setSegmentTooltip (1, "Play the sound backwards");
    type.setSegmentTooltip (0, "One-Shot: each hit plays the region once");
    type.setSegmentTooltip (1, "Loop: the region repeats from its start while the pad sounds");
    type.setSegmentTooltip (2, "Ping-Pong: the region plays forward and back while the pad sounds");
    chokeGroup.setSegmentTooltip (0, "No choke group: this pad's hits let others ring");
    // Segment 0 means no group, so a segment's index is the same number as pad.choke.
    for (int group = 1; group <= maxChoke; ++group)
        chokeGroup.setSegmentTooltip (group, "Choke group " + juce::String (group) + ": a hit silences the pads of this group");
    voices.setSegmentTooltip (0, "Mono: a new hit cuts the one before");
    voices.setSegmentTooltip (1, "Poly: hits overlap and ring on together");
    pitchStepper.setTooltip ("Pitch in semitones (Shift steps an octave)");
    fineStepper.setTooltip ("Fine tune in cents");
    panBar->setTooltip ("Pan: drag from L to R; double-click centres it");
    pitchStepper.setRange (minPitch, maxPitch);
    pitchStepper.largeStep = 12;
    pitchStepper.setTextWidth (64);
    // A formatter changes only the text shown; the stepper still works with plain whole numbers.
    pitchStepper.setValueFormatter ([] (int v) { return stepperText (v, "st"); });
    fineStepper.setRange (minFine, maxFine);
    fineStepper.largeStep = 1;
    fineStepper.setTextWidth (64);
    fineStepper.setValueFormatter ([] (int v) { return stepperText (v, "ct"); });

    // Works on a copy and reads the result back from the inspector, so its waveform view and `pad`
    // agree before the change is reported.
    direction.onChange = [this] (int index) {
        auto params = pad.params;
        params.reverse = index == 1;
        inspector.setParams (params);
        pad.params = inspector.getParams();
        report();
    };
    type.onChange = [this] (int index) {
        auto params = pad.params;
        params.playMode = std::clamp (index, 0, 2);
        inspector.setParams (params);
        pad.params = inspector.getParams();
        report();
    };
    // Choke, voices, pitch, fine tune and pan do not concern the inspector, so their handlers
    // write straight to `pad`.
    chokeGroup.onChange = [this] (int index) {
        pad.choke = std::clamp (index, 0, maxChoke);
        report();
    };
    voices.onChange = [this] (int index) {
        pad.poly = index == 1;
        report();
    };
    pitchStepper.onChange = [this] (int v) {
        pad.pitch = v;
        report();
    };
    fineStepper.onChange = [this] (int v) {
        pad.fine = v;
        report();
    };
    panBar->onValueChange = [this] (float v) {
        pad.pan = v;
        report();
    };
    // The inspector's parameters include direction and play mode, so the segments must be
    // refreshed to match before the owner is told.
    inspector.onChange = [this] (const SampleInspector::Params& params) {
        pad.params = params;
        refreshControls();
        report();
    };

    // Kept last because setSize runs resized, which places every control and reads their preferred
    // widths.
    setSize (560, 330);
}

SamplePadCard::~SamplePadCard()
{
    panBar.reset(); // first, as it is a child
}

juce::String SamplePadCard::stepperText (int value, const juce::String& unit)
{
    // The minus sign comes with the number itself and zero gets none: "+3 st", "0 st", "-2 st".
    return (value > 0 ? "+" : "") + juce::String (value) + " " + unit;
}

juce::String SamplePadCard::noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    note = std::clamp (note, 0, 127);
    // Octaves are numbered so that note 60 is "C4"; note 0 gives "C-1" and 127 gives "G9".
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

const juce::String& SamplePadCard::captionText (int caption)
{
    // The order must match the caption indices used by the layouts. The array is static, so the
    // returned reference stays valid.
    static const juce::String texts[] { "PITCH", "CHOKE", "VOICES", "PAN", "DIRECTION", "TYPE" };
    return texts[std::clamp (caption, 0, (int) captionCount - 1)];
}

juce::Rectangle<int> SamplePadCard::captionArea (int caption) const noexcept
{
    // An index out of range gives an empty area, the same answer as for a caption the current
    // layout leaves out.
    return caption >= 0 && caption < captionCount ? captions[(size_t) caption] : juce::Rectangle<int>();
}

// Limits each value and does not call report, so the owner is not told of its own change.
// Parameters go through the inspector and come back as it holds them.
void SamplePadCard::setPad (const Pad& newPad)
{
    inspector.setParams (newPad.params);
    pad.params = inspector.getParams();
    pad.pitch = std::clamp (newPad.pitch, minPitch, maxPitch);
    pad.fine = std::clamp (newPad.fine, minFine, maxFine);
    pad.choke = std::clamp (newPad.choke, 0, maxChoke);
    pad.poly = newPad.poly;
    pad.pan = clampPan (newPad.pan);
    refreshControls();
}

void SamplePadCard::refreshControls()
{
    direction.setSelectedIndex (pad.params.reverse ? 1 : 0, false);
    type.setSelectedIndex (pad.params.playMode, false);
    chokeGroup.setSelectedIndex (pad.choke, false);
    voices.setSelectedIndex (pad.poly ? 1 : 0, false);
    pitchStepper.setValue (pad.pitch, false);
    fineStepper.setValue (pad.fine, false);
    panBar->setValue (pad.pan);
}

// Sends the complete pad, not just the changed value, so handlers must have updated `pad` before
// they call this.
void SamplePadCard::report()
{
    if (onChange)
        onChange (pad);
}

void SamplePadCard::setMidiNote (int note)
{
    // Any negative note becomes -1, which hides the note box, and notes above 127 become 127.
    // Doing this before the comparison avoids a repaint when, say, -5 follows -1.
    note = note < 0 ? -1 : std::min (note, 127);
    if (note == midiNote)
        return;
    midiNote = note;
    repaint();
}

void SamplePadCard::setPadNumber (int number)
{
    if (number == padNumber)
        return;
    padNumber = number;
    repaint();
}

void SamplePadCard::setSampleName (const juce::String& name)
{
    if (name == sampleName)
        return;
    sampleName = name;
    repaint();
}

void SamplePadCard::setPlayPosition (double frame)
{
    inspector.setPlayPosition (frame);
}

void SamplePadCard::setSampleLength (int first, int end)
{
    // A new range may change the parameters the inspector holds, so they are read back into `pad`
    // and shown. The change is not passed to onChange.
    inspector.setSampleRange (first, end);
    pad.params = inspector.getParams();
    refreshControls();
}

void SamplePadCard::setSampleData (std::shared_ptr<SampleWave> wave)
{
    inspector.setWave (std::move (wave));
    pad.params = inspector.getParams();
    refreshControls();
}

void SamplePadCard::setPanVisible (bool shouldShow)
{
    if (shouldShow == panVisible)
        return;
    // Hiding the bar also has to remove its caption, which the layout does; hence resized and not
    // just a repaint.
    panVisible = shouldShow;
    panBar->setVisible (panVisible);
    resized();
    repaint();
}

void SamplePadCard::setLayoutMode (int mode)
{
    if (mode == layoutMode)
        return;
    // Mode 1 is the side column; every other value gives the stacked layout.
    layoutMode = mode;
    resized();
    repaint();
}

void SamplePadCard::resized()
{
    ZEM_PROFILE_ZONE ("SamplePadCard::resized");
    // A layout fills in only the captions it shows. Without clearing first, paint would draw
    // leftovers from the previous layout or size.
    captions.fill ({});
    auto inner = getLocalBounds().reduced (margin);
    if (layoutMode == 1)
        layoutSideColumn (inner);
    else
        layoutStacked (inner);
    if (! panVisible)
        captions[panCaption] = {};
}

void SamplePadCard::layoutSideColumn (juce::Rectangle<int> inner)
{
    headerArea = inner.removeFromTop (std::min (headerHeight, inner.getHeight()));
    inner.removeFromTop (std::min (headerGap, inner.getHeight()));
    // Carved off in this order, the inspector gets what is left. At 560 by 330 with margins of 14,
    // the inner area is 532 wide, so the inspector gets 532 - 330 - 14 = 188 px.
    auto column = inner.removeFromRight (std::min (inner.getWidth(), sideColumnWidth));
    inner.removeFromRight (std::min (columnGap, inner.getWidth()));
    inspector.setBounds (inner);

    // Each call takes the next row from the shared column, so the order of the calls below is the
    // order on screen.
    const auto captioned = [this, &column] (int caption) {
        auto row = takeRow (column);
        captions[(size_t) caption] = row.removeFromLeft (std::min (captionWidth, row.getWidth()));
        return row;
    };
    const auto segments = [] (SegmentedControl& s, juce::Rectangle<int> row) {
        s.setBounds (leftCentred (row, s.getPreferredWidth(), segmentHeight));
    };

    segments (type, captioned (typeCaption));
    segments (direction, captioned (directionCaption));
    const auto pitchRow = captioned (pitchCaption);
    // Two equal steppers with 8 px between them: a 258 px row gives up to 125 px each, or the
    // preferred width if that is smaller. The outer limit catches rows under 8 px, where the half
    // would be negative.
    const auto stepperWidth = std::max (std::min ((pitchRow.getWidth() - 8) / 2, pitchStepper.getPreferredWidth()), 0);
    pitchStepper.setBounds (leftCentred (pitchRow, stepperWidth, stepperHeight));
    fineStepper.setBounds (leftCentred (pitchRow.withTrimmedLeft (std::min (stepperWidth + 8, pitchRow.getWidth())),
                                        stepperWidth, stepperHeight));
    segments (chokeGroup, captioned (chokeCaption));
    segments (voices, captioned (voicesCaption));
    // Pan comes last, so hiding it moves no other row.
    if (panVisible)
        panBar->setBounds (captioned (panCaption));
}

void SamplePadCard::layoutStacked (juce::Rectangle<int> inner)
{
    auto header = inner.removeFromTop (std::min (headerHeight, inner.getHeight()));
    const auto headerControl = [&header] (SegmentedControl& s) {
        // Keeps 90 px of the header free for the badges and name, but gives the control up to 60
        // px even when that is not possible: 200 px of header allows 110, while 120 px allows 60.
        const auto width = std::min (std::max (header.getWidth() - 90, 60), s.getPreferredWidth());
        const auto slot = header.removeFromRight (std::min (width, header.getWidth()));
        s.setBounds (leftCentred (slot, slot.getWidth(), segmentHeight));
    };
    headerControl (type);
    header.removeFromRight (std::min (8, header.getWidth()));
    const auto typeTextWidth = textWidth (captionFont(), captionText (typeCaption));
    // The caption takes its text width plus 4 px and is shown only if about 120 px stay free after
    // it. Otherwise its area stays empty and paint skips it.
    if (typeTextWidth + 124.0f < (float) header.getWidth())
        captions[typeCaption] = header.removeFromRight ((int) std::ceil (typeTextWidth) + 4);
    header.removeFromRight (std::min (8, header.getWidth()));
    headerControl (direction);
    header.removeFromRight (std::min (8, header.getWidth()));
    // What the controls did not take, on the left, is where paintHeader draws.
    headerArea = header;

    // Rows are cut from the bottom up, so the lower one must be taken first.
    const auto lower = inner.removeFromBottom (std::min (rowHeight, inner.getHeight()));
    inner.removeFromBottom (std::min (rowGap, inner.getHeight()));
    const auto upper = inner.removeFromBottom (std::min (rowHeight, inner.getHeight()));
    // The left block gets 20 px more than half: 532 px splits into 286 on the left and, after the
    // 14 px gap, 232 on the right. The limit matters for widths below 40.
    const auto leftWidth = std::min (inner.getWidth() / 2 + 20, inner.getWidth());
    const auto split = [leftWidth] (juce::Rectangle<int> row) {
        auto left = row.removeFromLeft (leftWidth);
        row.removeFromLeft (std::min (columnGap, row.getWidth()));
        return std::pair { left, row };
    };
    // The block is passed by value, so the caller's rectangle is untouched and the returned one is
    // the space left for the control.
    const auto captioned = [this] (int caption, juce::Rectangle<int> block) {
        captions[(size_t) caption] = block.removeFromLeft (std::min (captionWidth, block.getWidth()));
        return block;
    };

    auto [pitchBlock, voicesBlock] = split (upper);
    const auto pitchArea = captioned (pitchCaption, pitchBlock);
    const auto stepperWidth = std::max (std::min ((pitchArea.getWidth() - 8) / 2, pitchStepper.getPreferredWidth()), 0);
    pitchStepper.setBounds (leftCentred (pitchArea, stepperWidth, stepperHeight));
    fineStepper.setBounds (leftCentred (pitchArea.withTrimmedLeft (std::min (stepperWidth + 8, pitchArea.getWidth())),
                                        stepperWidth, stepperHeight));
    const auto voicesArea = captioned (voicesCaption, voicesBlock);
    voices.setBounds (leftCentred (voicesArea, voices.getPreferredWidth(), segmentHeight));

    auto [chokeBlock, panBlock] = split (lower);
    const auto chokeArea = captioned (chokeCaption, chokeBlock);
    chokeGroup.setBounds (leftCentred (chokeArea, chokeGroup.getPreferredWidth(), segmentHeight));
    if (panVisible)
        panBar->setBounds (captioned (panCaption, panBlock));

    // The inspector gets the remaining middle. At 560 by 330 that is 302 - 30 for the header, - 68
    // for the two rows and their gap, and - 20 here, so 184 px.
    inner.removeFromTop (std::min (headerGap, inner.getHeight()));
    inner.removeFromBottom (std::min (headerGap, inner.getHeight()));
    inspector.setBounds (inner);
}

void SamplePadCard::paintHeader (juce::Graphics& g)
{
    const auto& c = activeLegacyColours();
    const auto area = headerArea.toFloat();
    // Rounding the middle down keeps the 24 px badges on whole pixels, as headerArea has whole
    // coordinates.
    const auto top = area.getY() + std::floor (area.getHeight() / 2.0f) - 12.0f;

    const auto numberFont = uiFont (14.0f).boldened();
    const auto padFont = uiFont (8.0f).boldened().withExtraKerningFactor (0.12f);
    const juce::String number (padNumber);
    // Wide enough for the wider of the two texts with 6 px on each side, and never narrower than
    // it is tall.
    const auto badgeWidth = std::max (std::max (textWidth (numberFont, number), textWidth (padFont, "PAD")) + 12.0f, 24.0f);
    const juce::Rectangle<float> badge (area.getX(), top, badgeWidth, 24.0f);
    g.setColour (c.shellText);
    g.fillRect (badge);
    g.setColour (c.shellCard.withMultipliedAlpha (0.7f));
    g.setFont (padFont);
    g.drawText ("PAD", badge.withY (top + 2.0f).withHeight (10.0f), juce::Justification::centred, false);
    g.setColour (c.shellCard);
    g.setFont (numberFont);
    g.drawText (number, badge.withY (top + 8.0f).withHeight (16.0f), juce::Justification::centred, false);
    // nextX is the right edge of what has been drawn so far; the note box and the name line up
    // after it, so a hidden note box leaves no hole.
    auto nextX = badge.getRight();

    if (midiNote >= 0)
    {
        const auto nameFont = uiFont (12.0f).boldened();
        const auto numFont = uiFont (11.0f);
        const auto name = noteName (midiNote);
        const juce::String noteNumber (midiNote);
        const auto nameWidth = textWidth (nameFont, name);
        const auto numberWidth = textWidth (numFont, noteNumber);
        // The 22 px are 8 at each end and 6 between the name and the number.
        const juce::Rectangle<float> box (nextX + 6.0f, top, nameWidth + numberWidth + 22.0f, 24.0f);
        g.setColour (c.shellElevated);
        g.fillRect (box);
        g.setColour (c.shellBorder);
        g.drawRect (box, 1.5f);
        g.setColour (c.shellText);
        g.setFont (nameFont);
        g.drawText (name, box.withTrimmedLeft (8.0f).withWidth (nameWidth + 1.0f), juce::Justification::centredLeft, false);
        g.setColour (c.shellTextDim);
        g.setFont (numFont);
        g.drawText (noteNumber, box.withTrimmedRight (8.0f).withTrimmedLeft (8.0f + nameWidth),
                    juce::Justification::centredRight, false);
        nextX = box.getRight();
    }

    const auto nameLeft = nextX + 10.0f;
    const auto remaining = area.getRight() - nameLeft;
    // Below 12 px there is no useful room for a name, and the width could even be negative.
    if (remaining >= 12.0f)
    {
        g.setFont (uiFont (18.0f).boldened());
        g.setColour (sampleName.isEmpty() ? c.shellTextDim : c.shellText);
        g.drawText (sampleName.isEmpty() ? juce::String ("Empty") : sampleName,
                    juce::Rectangle<float> (nameLeft, area.getY(), remaining, area.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

void SamplePadCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SamplePadCard::paint");
    drawCardPanel (g, getLocalBounds().toFloat());
    // The header's badges stand 24 px tall around its middle; a repaint of the
    // inspector's playhead misses them.
    const auto header = headerArea.withY (std::min (headerArea.getY(), headerArea.getCentreY() - 13))
                            .withBottom (std::max (headerArea.getBottom(), headerArea.getCentreY() + 13))
                            .expanded (2);
    // Painting the header measures several texts, so it is skipped when the area to repaint does
    // not touch it.
    if (g.clipRegionIntersects (header))
        paintHeader (g);

    g.setFont (captionFont());
    g.setColour (activeLegacyColours().shellTextDim);
    // An empty area marks a caption the current layout does not show.
    for (int i = 0; i < captionCount; ++i)
        if (! captions[(size_t) i].isEmpty())
            g.drawText (captionText (i), captions[(size_t) i], juce::Justification::centredLeft, false);
}

} // namespace zem::ui
