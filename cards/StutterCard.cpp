/*
 * Shows and edits the stutter settings in three panels: a grid of repeat slots, the shape of the
 * repeats, and the automatic stutter. A user change copies the stored state, alters one part and
 * goes through edit, which sanitises and stores it, writes it back to the controls and then
 * reports it. Slots take a separate path: presses and releases go out as callbacks, while the look
 * of a slot comes back in through setSlotState. The layout pass stores the panel, grid and caption
 * rectangles that painting, hit testing and tooltips read, so it has to run before them.
 */
#include "cards/StutterCard.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
namespace stutter = zem::dsp::stutter;

constexpr int margin = 14;
constexpr int sectionGap = 12;
constexpr int slotGap = 10;
constexpr int knobColumn = 72;
constexpr int knobGap = 8;
constexpr int knobRow = 92;
constexpr int autoRow = 42;
constexpr int captionHeight = 16;

juce::Font headingFont() { return uiFont (18.0f).boldened(); }

// Whole values lose their decimal: 3.0 gives "3" and 2.5 gives "2.5".
juce::String wholeOrOneDecimal (double v)
{
    return v == std::round (v) ? juce::String (static_cast<long long> (std::llround (v))) : juce::String (v, 1);
}

/** Vertically centred in the row, at most `width` wide. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> row, int width, int height)
{
    // A height above the row's gives a negative offset, so the result sticks out equally above and
    // below: 28 in a row of 26 starts one pixel higher.
    return { row.getX(), row.getY() + (row.getHeight() - height) / 2, width, height };
}
} // namespace

StutterCard::StutterCard()
{
    // The element type is spelled out because the addresses have different types, from which a
    // bare braced list could not be deduced.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &latchSwitch, &startGrid, &reverseMode, &graph, &gateKnob, &decayKnob, &pitchKnob, &rampKnob,
             &filterKnob, &mixKnob, &autoSwitch, &autoEvery, &autoLength, &autoRate, &chanceStepper })
        addAndMakeVisible (c);

    for (auto* s : { &startGrid, &reverseMode, &autoEvery, &autoLength, &autoRate })
        s->setCompact (true);

    // These knobs work in percent while the settings hold fractions; onKnob and refreshControls
    // convert between the two by a factor of 100.
    const auto percentKnob = [] (RingKnob& k, double lo, double hi, double def) {
        k.setRange (lo, hi, 1.0, false);
        k.defaultValue = def;
        k.setValueFormatter ([] (double v) { return percentText (v); });
    };
    percentKnob (gateKnob, 10.0, 100.0, 100.0);
    percentKnob (decayKnob, 0.0, 100.0, 0.0);
    percentKnob (rampKnob, 0.0, 100.0, 0.0);
    percentKnob (mixKnob, 0.0, 100.0, 100.0);
    pitchKnob.setRange (-12.0, 12.0, 0.5, false);
    pitchKnob.defaultValue = 0.0;
    pitchKnob.setValueFormatter ([] (double v) { return pitchText (v); });
    filterKnob.setRange (-100.0, 100.0, 1.0, false);
    filterKnob.defaultValue = 0.0;
    filterKnob.setValueFormatter ([] (double v) { return filterText (v); });
    for (auto* k : { &gateKnob, &decayKnob, &pitchKnob, &rampKnob, &filterKnob, &mixKnob })
        k->setArcColourSource ([] { return activeLegacyColours().shellAccentAlert; });

    latchSwitch.setTooltip ("Latch: a slot keeps repeating after it is let go");
    startGrid.setTooltip ("Start grid: a held slot starts repeating on the next");
    reverseMode.setTooltip ("Reverse: which repeats play backwards");
    gateKnob.setTooltip ("Gate: how much of each repeat sounds");
    decayKnob.setTooltip ("Decay: each repeat quieter than the one before");
    pitchKnob.setTooltip ("Pitch: each repeat shifted by this much");
    rampKnob.setTooltip ("Ramp: the repeats speed up as they go");
    filterKnob.setTooltip ("Filter on the repeats: low-pass below 0, high-pass above");
    mixKnob.setTooltip ("Repeats against the running sound");
    autoSwitch.setTooltip ("Auto: the stutter fires by itself");
    autoEvery.setTooltip ("Auto stutter every");
    autoLength.setTooltip ("Auto stutter length");
    autoRate.setSegmentTooltip (0, "Rate: the division of the selected slot");
    autoRate.setSegmentTooltip (1, "Rate: a division at random each time");
    autoRate.setSegmentTooltip (2, "Rate: the selected slot's division, two steps finer for the second half");
    chanceStepper.setTooltip ("Chance that the auto stutter fires when it may");
    chanceStepper.setRange (0, 100);
    chanceStepper.largeStep = 10;
    chanceStepper.setValueFormatter ([] (int v) { return juce::String (v) + "%"; });
    chanceStepper.setTextWidth (64);

    // Builds the callback of one knob from the settings field it writes and the scale between
    // them: a gate knob at 50 with scale 100 stores 0.5. The inner lambda captures the field and
    // scale by value because it outlives this call.
    const auto onKnob = [this] (RingKnob& k, float stutter::Settings::* field, double scale) {
        k.onChange = [this, field, scale] (double v) {
            auto copy = state;
            copy.settings.*field = static_cast<float> (v / scale);
            edit (copy);
        };
    };
    onKnob (gateKnob, &stutter::Settings::gate, 100.0);
    onKnob (decayKnob, &stutter::Settings::decay, 100.0);
    onKnob (pitchKnob, &stutter::Settings::pitch, 1.0);
    onKnob (rampKnob, &stutter::Settings::ramp, 100.0);
    onKnob (filterKnob, &stutter::Settings::filter, 100.0);
    onKnob (mixKnob, &stutter::Settings::mix, 100.0);

    // The clamp comes before the cast, since a -1 index would otherwise wrap to 255 in the
    // unsigned byte.
    startGrid.onChange = [this] (int i) {
        auto copy = state;
        copy.startQuantize = static_cast<std::uint8_t> (std::clamp (i, 0, 3));
        edit (copy);
    };
    reverseMode.onChange = [this] (int i) {
        auto copy = state;
        copy.settings.reverse = static_cast<std::uint8_t> (std::clamp (i, 0, 2));
        edit (copy);
    };
    latchSwitch.onClick = [this] {
        auto copy = state;
        copy.latch = latchSwitch.getToggleState();
        edit (copy);
    };
    autoSwitch.onClick = [this] {
        auto copy = state;
        copy.autoSettings.enabled = autoSwitch.getToggleState();
        edit (copy);
    };
    // Segments 0, 1 and 2 stand for 1, 2 and 4, not for their index. refreshControls holds the
    // reverse mapping, so the two must change together.
    autoEvery.onChange = [this] (int i) {
        auto copy = state;
        copy.autoSettings.every = i <= 0 ? 1 : (i == 1 ? 2 : 4);
        edit (copy);
    };
    // Segments 0, 1 and 2 store 0.5, 1 and 2; refreshControls maps them back by thresholds.
    autoLength.onChange = [this] (int i) {
        auto copy = state;
        copy.autoSettings.length = i <= 0 ? 0.5f : (i == 1 ? 1.0f : 2.0f);
        edit (copy);
    };
    autoRate.onChange = [this] (int i) {
        auto copy = state;
        copy.autoSettings.target = static_cast<std::uint8_t> (std::clamp (i, 0, 2));
        edit (copy);
    };
    chanceStepper.onChange = [this] (int v) {
        auto copy = state;
        copy.autoSettings.chance = v;
        edit (copy);
    };
    // The graph hands over a complete settings record, so it replaces all of them at once; the
    // latch, start grid and auto part stay as they were.
    graph.onChange = [this] (const stutter::Settings& s) {
        auto copy = state;
        copy.settings = s;
        edit (copy);
    };

    // Brings the controls in line with the initial state. The size is set last because that runs
    // resized at once, which asks the controls set up above for their preferred widths.
    refreshControls();
    setSize (1400, 262);
}

StutterCard::~StutterCard() = default;

// The position in this list is the slot index, shared by the painted labels and the tooltips, so
// reordering it relabels the slots.
const juce::StringArray& StutterCard::slotLabels()
{
    static const juce::StringArray labels { "1/4", "1/8", "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T", "1/64" };
    return labels;
}

// Zero is handled apart so that it carries no sign. A minus comes from the number itself, a plus
// is added: 1.5 gives "+1.5 st", -12 gives "-12 st".
juce::String StutterCard::pitchText (double semitones)
{
    if (semitones == 0.0)
        return "0 st";
    return (semitones > 0.0 ? "+" : "") + wholeOrOneDecimal (semitones) + " st";
}

// The sign becomes a word and the magnitude is rounded: -35 gives "Low 35%". Rounding also absorbs
// the small error of a fraction stored as float and multiplied by 100.
juce::String StutterCard::filterText (double percent)
{
    if (percent == 0.0)
        return "Off";
    const auto magnitude = juce::String (static_cast<long long> (std::llround (std::abs (percent)))) + "%";
    return (percent < 0.0 ? "Low " : "High ") + magnitude;
}

// Sanitises before refreshing, so the controls show what is stored and not what was passed in. The
// start grid value is outside both sanitised parts; refreshControls deals with one that is out of
// range. Does not call onChange.
void StutterCard::setState (const State& newState)
{
    state = newState;
    state.settings = stutter::sanitize (state.settings);
    state.autoSettings = stutter::sanitizeAuto (state.autoSettings);
    refreshControls();
}

// The listener receives the state after sanitising, not the candidate. The control that began the
// edit has by then been set to the stored value too.
void StutterCard::edit (State candidate)
{
    setState (candidate);
    if (onChange)
        onChange (state);
}

// Copies the state into the controls without notifying: a notification would run edit, which ends
// up here again.
void StutterCard::refreshControls()
{
    const auto& s = state.settings;
    const auto& a = state.autoSettings;
    graph.setSettings (s);
    gateKnob.setValue (s.gate * 100.0, false);
    decayKnob.setValue (s.decay * 100.0, false);
    pitchKnob.setValue (s.pitch, false);
    rampKnob.setValue (s.ramp * 100.0, false);
    filterKnob.setValue (s.filter * 100.0, false);
    mixKnob.setValue (s.mix * 100.0, false);
    // setState leaves this field unchecked, so a value above 3 is passed as -1 instead of as an
    // index with no segment.
    startGrid.setSelectedIndex (state.startQuantize <= 3 ? state.startQuantize : -1, false);
    reverseMode.setSelectedIndex (s.reverse, false);
    latchSwitch.setToggleState (state.latch, juce::dontSendNotification);
    autoSwitch.setToggleState (a.enabled, juce::dontSendNotification);
    // Thresholds instead of exact matches give any value a segment: an interval of 3 shows the
    // segment for 2, and a length of 1.5 the one for 1.
    autoEvery.setSelectedIndex (a.every < 2 ? 0 : (a.every < 4 ? 1 : 2), false);
    autoLength.setSelectedIndex (a.length >= 2.0f ? 2 : (a.length >= 1.0f ? 1 : 0), false);
    autoRate.setSelectedIndex (a.target, false);
    chanceStepper.setValue (a.chance, false);
    // The auto switch itself is not in this list, as it must stay usable to turn the others back
    // on.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &autoEvery, &autoLength, &autoRate, &chanceStepper })
        c->setEnabled (a.enabled);
    repaint();
}

// Changes the look of the slot and calls nothing back. Indices out of range and unchanged states
// return early, so repeated calls cost no repaint.
void StutterCard::setSlotState (int slot, int slotState)
{
    if (slot < 0 || slot >= slotCount || slotStates[(size_t) slot] == slotState)
        return;
    slotStates[(size_t) slot] = slotState;
    repaint (slotBounds (slot).expanded (6));
}

int StutterCard::getSlotState (int slot) const noexcept
{
    return slot >= 0 && slot < slotCount ? slotStates[(size_t) slot] : slotIdle;
}

// Hidden knobs keep their values, since the state is not touched. The new layout is needed because
// the knob block changes between two and three columns, 152 or 232 pixels, and the graph takes up
// the difference.
void StutterCard::setExtendedControls (bool shouldShow)
{
    if (shouldShow == extendedControls)
        return;
    extendedControls = shouldShow;
    for (auto* k : { &pitchKnob, &filterKnob, &mixKnob })
        k->setVisible (shouldShow);
    resized();
    repaint();
}

// The largest square that fits two rows and four columns; 10 and 30 are the one vertical and three
// horizontal gaps. A grid of 398 by 194 gives min (92, 92) = 92. The result can be zero or
// negative in a small card, which callers treat as no room for slots.
int StutterCard::slotSide() const noexcept
{
    return std::min ((slotGridArea.getHeight() - 10) / 2, (slotGridArea.getWidth() - 30) / 4);
}

// Slots run left to right, four to a row. With a side of 92, slot 5 is column 1 of row 1, offset
// by 102 both ways. An invalid slot or a missing grid gives an empty rectangle, which no mouse
// position hits.
juce::Rectangle<int> StutterCard::slotBounds (int slot) const noexcept
{
    const int n = slotSide();
    if (n <= 0 || slot < 0 || slot >= slotCount)
        return {};
    return { slotGridArea.getX() + (slot % 4) * (n + slotGap), slotGridArea.getY() + (slot / 4) * (n + slotGap), n, n };
}

std::vector<PartTooltipClient::Part> StutterCard::tooltipParts()
{
    std::vector<Part> parts;
    for (int i = 0; i < slotCount; ++i)
    {
        auto tip = "Hold to repeat the beat in " + slotLabels()[i] + " notes";
        // The key provider is optional; without one, or when it returns an empty text, the tip
        // ends after the note length.
        if (const auto key = slotKeyText ? slotKeyText (i) : juce::String(); key.isNotEmpty())
            tip << " (key " << key << ")";
        parts.push_back ({ slotBounds (i), tip });
    }
    return parts;
}

// Remembers the slot under the pointer so that mouseUp can release the same one. A press in a gap
// between slots or elsewhere on the card does nothing.
void StutterCard::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    for (int i = 0; i < slotCount; ++i)
    {
        const auto r = slotBounds (i);
        if (r.contains (at))
        {
            pressedSlot = i;
            repaint (r.expanded (6));
            if (onSlotPressed)
                onSlotPressed (i);
            return;
        }
    }
}

// Releases the slot that was pressed, wherever the pointer is now, so dragging off a slot does not
// leave it held. The index is cleared before the callback, which therefore finds no slot pressed.
void StutterCard::mouseUp (const juce::MouseEvent&)
{
    if (pressedSlot < 0)
        return;
    const int i = pressedSlot;
    pressedSlot = -1;
    repaint (slotBounds (i).expanded (6));
    if (onSlotReleased)
        onSlotReleased (i);
}

void StutterCard::resized()
{
    ZEM_PROFILE_ZONE ("StutterCard::resized");
    const auto b = getLocalBounds();
    const int w = b.getWidth(), h = b.getHeight();
    // The rows at the end of this method append their captions again, so without clearing they
    // would pile up with each resize.
    captionList.clear();

    // Wide enough for four square slots at the height available: 78 is two margins, the heading,
    // the space under it and one slot gap; 58 is two margins and three slot gaps. At 1400 by 262
    // the side is 92 and the panel 426 wide, below the limit of a third of the card.
    const int sw = std::min ({ std::max ((h - 78) / 2, 40) * 4 + 58, w / 3, w });
    const int gap1 = std::min (w - sw, sectionGap);
    const int rest = w - sw - gap1;
    // The auto panel takes a third of the rest, up to 300, and the shape panel gets what remains.
    // At 1400 wide, 962 remain: 300 for auto, 12 for the gap and 650 for the shape.
    const int aw = std::min ({ rest / 3, 300, rest });
    const int shapeAndGap = rest - aw;
    const int gap2 = std::min (shapeAndGap, sectionGap);
    stutterArea = { b.getX(), b.getY(), sw, h };
    shapeArea = { b.getX() + sw + gap1, b.getY(), shapeAndGap - gap2, h };
    autoArea = { b.getRight() - aw, b.getY(), aw, h };

    const auto inner = [] (juce::Rectangle<int> section) { return section.reduced (margin); };
    const auto headingOf = [] (juce::Rectangle<int> in) { return in.withHeight (std::min (in.getHeight(), 30)); };
    const auto bodyOf = [] (juce::Rectangle<int> in, juce::Rectangle<int> heading) {
        auto body = in.withTrimmedTop (heading.getHeight());
        return body.withTrimmedTop (std::min (body.getHeight(), 10));
    };

    // Stutter: latch in the heading, the slot grid below.
    {
        const auto in = inner (stutterArea);
        const auto heading = headingOf (in);
        const int lw = std::min (latchSwitch.getPreferredWidth(), heading.getWidth());
        latchSwitch.setBounds (heading.getRight() - lw, heading.getY() + (heading.getHeight() - 24) / 2, lw, 24);
        slotGridArea = bodyOf (in, heading);
    }

    // Repeat shape: mode and start grid in the heading, graph and knobs below.
    {
        const auto in = inner (shapeArea);
        const auto heading = headingOf (in);
        // The title's measured width plus 18 is kept free, so the two selectors on the right do
        // not run into it.
        const int titleWidth = juce::roundToInt (textWidth (headingFont(), "Repeat Shape")) + 18;
        const int free = std::max (heading.getWidth() - titleWidth, 0);
        // The mode selector may take up to half of the free width, then the start grid gets what
        // is left after a gap of 12. With 300 free and preferred widths of 200 and 180, they get
        // 150 and 138.
        const int modeWidth = std::min (reverseMode.getPreferredWidth(), free / 2);
        const int segY = heading.getY() + (heading.getHeight() - 26) / 2;
        reverseMode.setBounds (heading.getRight() - modeWidth, segY, modeWidth, 26);
        const int gridWidth = std::clamp (free - modeWidth - 12, 0, startGrid.getPreferredWidth());
        startGrid.setBounds (reverseMode.getX() - 12 - gridWidth, segY, gridWidth, 26);

        const auto body = bodyOf (in, heading);
        const int knobWidth = std::min (extendedControls ? 3 * knobColumn + 2 * knobGap : 2 * knobColumn + knobGap,
                                        body.getWidth());
        const juce::Rectangle<int> knobs (body.getRight() - knobWidth, body.getY(), knobWidth, body.getHeight());
        graph.setBounds (body.getX(), body.getY(), std::max (body.getWidth() - knobWidth - 16, 0), body.getHeight());

        const int row1 = std::min (knobRow, knobs.getHeight());
        // Half of the spare height goes between the rows, the other half stays below: a body of
        // 194 leaves 10 beyond two rows of 92, so the gap is 5. In a short body the gap shrinks to
        // zero and then the second row is cut.
        const int rowGap = std::min (std::max ((body.getHeight() - 2 * knobRow) / 2, 0), knobs.getHeight() - row1);
        const int row2Y = knobs.getY() + row1 + rowGap;
        const int row2 = std::clamp (knobs.getBottom() - row2Y, 0, knobRow);
        const auto place = [&] (RingKnob& k, int column, int y, int height) {
            // Columns keep their spacing when the panel is narrow; a knob reaching past the right
            // edge is trimmed, down to a width of zero.
            const int x = knobs.getX() + column * (knobColumn + knobGap);
            k.setBounds (x, y, std::max (std::min (knobColumn, knobs.getRight() - x), 0), height);
        };
        place (gateKnob, 0, knobs.getY(), row1);
        place (decayKnob, 1, knobs.getY(), row1);
        place (rampKnob, 0, row2Y, row2);
        if (extendedControls)
        {
            place (pitchKnob, 2, knobs.getY(), row1);
            place (filterKnob, 1, row2Y, row2);
            place (mixKnob, 2, row2Y, row2);
        }
    }

    // Auto: switch in the heading, four captioned rows below.
    {
        const auto in = inner (autoArea);
        const auto heading = headingOf (in);
        const int sw2 = std::min (autoSwitch.getPreferredWidth(), heading.getWidth());
        autoSwitch.setBounds (heading.getRight() - sw2, heading.getY() + (heading.getHeight() - 24) / 2, sw2, 24);
        const auto body = bodyOf (in, heading);
        // Spreads the four rows over the body: 194 high leaves 26, so 8 between rows. The minimum
        // of 2 keeps rows apart in a short card, at the price of running past the bottom.
        const int spacing = std::max ((body.getHeight() - 4 * autoRow) / 3, 2);
        const char* texts[] = { "Every", "Length", "Rate", "Chance" };
        juce::Component* controls[] = { &autoEvery, &autoLength, &autoRate, &chanceStepper };
        const int preferred[] = { autoEvery.getPreferredWidth(), autoLength.getPreferredWidth(),
                                  autoRate.getPreferredWidth(), chanceStepper.getPreferredWidth() };
        for (int i = 0; i < 4; ++i)
        {
            const juce::Rectangle<int> row (body.getX(), body.getY() + i * (autoRow + spacing), body.getWidth(), autoRow);
            captionList.push_back ({ row.withHeight (captionHeight), texts[i] });
            const auto under = row.withTrimmedTop (captionHeight);
            controls[i]->setBounds (centredIn (under, std::min (preferred[i], body.getWidth()), i == 3 ? 28 : 26));
        }
    }
}

// Draws a shadow, then the face over it, then the outline. Both squares are 4 smaller than the
// slot and the shadow is shifted by 4, so the whole stays inside the slot's bounds.
void StutterCard::paintSlot (juce::Graphics& g, int slot) const
{
    const auto& c = activeLegacyColours();
    const auto r = slotBounds (slot).toFloat();
    const int s = slotStates[(size_t) slot];
    const auto side = std::max (r.getWidth() - 4.0f, 0.0f);
    g.setColour (c.shellBorder);
    g.fillRect (r.getX() + 4.0f, r.getY() + 4.0f, side, side);

    // A repeating or pressed slot moves its face halfway onto the shadow, which makes it look
    // pushed in.
    const auto d = (s == slotRepeating || slot == pressedSlot) ? 2.0f : 0.0f;
    const juce::Rectangle<float> face (r.getX() + d, r.getY() + d, side, side);
    g.setColour (s == slotRepeating ? c.shellAccentAlert : (s == slotSelected ? c.shellAccent : c.shellCard));
    g.fillRect (face);
    g.setColour (c.shellBorder);
    g.drawRect (face, 3.0f);

    const auto labelSize = std::clamp (0.22f * side, 14.0f, 22.0f);
    // The text colour is worked out against the same fill as the face. For an idle slot the result
    // is not used, as the plain text colours apply there.
    const auto onActive = legibleTextOn (s == slotRepeating ? c.shellAccentAlert : c.shellAccent,
                                         ThemeManager::instance().colour ("text.onActive"), textContrast);
    auto labelArea = face.reduced (4.0f);
    // Cutting the area at the bottom by 0.6 of the label size lifts the centred label by 0.3 of
    // it, making room for the slot number beneath.
    labelArea.setHeight (std::max (labelArea.getHeight() - 0.6f * labelSize, 0.0f));
    g.setColour (s != slotIdle ? onActive : c.shellText);
    g.setFont (uiFont (labelSize).boldened());
    g.drawText (slotLabels()[slot], labelArea, juce::Justification::centred, false);

    const auto numberTop = face.getCentreY() + labelSize / 2.0f;
    g.setColour (s != slotIdle ? onActive : c.shellTextDim);
    g.setFont (uiFont (10.0f).boldened());
    g.drawText (juce::String (slot + 1),
                juce::Rectangle<float> (face.getX(), numberTop, face.getWidth(), std::max (face.getBottom() - numberTop, 0.0f)),
                juce::Justification::centredTop, false);
}

void StutterCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("StutterCard::paint");
    const std::pair<juce::Rectangle<int>, const char*> sections[] = {
        { stutterArea, "Stutter" }, { shapeArea, "Repeat Shape" }, { autoArea, "Auto" }
    };
    for (const auto& [area, title] : sections)
    {
        if (area.isEmpty())
            continue;
        drawCardPanel (g, area.toFloat());
        // Has to give the same height as the heading in resized, or the title would no longer line
        // up with the controls beside it.
        const auto headingHeight = std::min (std::max (area.getHeight() - 2 * margin, 0), 30);
        drawCardHeading (g, title,
                         juce::Rectangle<int> (area.getX() + margin, area.getY() + margin, 0, headingHeight).toFloat());
    }

    g.setColour (activeLegacyColours().shellTextDim);
    g.setFont (cardLabelFont());
    for (const auto& caption : captionList)
        g.drawText (caption.text, caption.area, juce::Justification::bottomLeft, false);

    if (slotSide() > 0)
        for (int i = 0; i < slotCount; ++i)
            paintSlot (g, i);
}

} // namespace zem::ui
