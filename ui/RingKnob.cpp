/*
 * Turns vertical drags, arrow keys, double clicks and typed entries into one bounded number and
 * paints it as an arc with a pointer. Drags and keys work out a 0..1 position, valueFromNormalised
 * maps it back to the range, and setValue snaps, stores, repaints and reports the result. ringBox
 * and valueTextArea compute the layout afresh from the current size. setRange re-snaps the value
 * without calling onChange, so an owner that mirrors the value must read it again.
 */
#include "ui/RingKnob.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"
#include "ui/ValueEntry.h"

#include <cmath>

namespace zem::ui
{

namespace
{
// The span is a divisor in getNormalisedValue, so setRange widens an empty or reversed range by
// this much: 5 to 2 becomes 5 to 5.000000001.
constexpr double minimumSpan = 1e-9;
constexpr float designSide = 58.0f;   // the drawing is designed for a 58-pixel ring
// Covers what paint puts under the ring: a 2-pixel gap, 16 for the value text and 16 for the
// label.
constexpr float textRows = 34.0f;     // below the ring: value text and label
constexpr float compactSide = 34.0f;
constexpr float startAngle = -2.3561945f; // -135 degrees, clockwise from twelve o'clock
constexpr float sweepAngle = 4.712389f;   // 270 degrees
constexpr double dragPixelsPerRange = 160.0;
constexpr int clickSlopPixels = 3;
constexpr double keyFraction = 0.02, shiftKeyFraction = 0.1;
} // namespace

RingKnob::RingKnob (const juce::String& labelText) : label (labelText)
{
    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
}

RingKnob::~RingKnob() = default;

juce::String RingKnob::getTooltip()
{
    const auto what = SettableTooltipClient::getTooltip();
    const auto name = what.isNotEmpty() ? what : label;
    if (name.isEmpty())
        return {};
    return name + " (" + formatValue (minimum) + " to " + formatValue (maximum) + ")";
}

// snapValue reads minimum, maximum and step, so the three are stored before the value is snapped
// again. A logarithmic mapping needs a positive minimum because the value is divided by it and
// passed to std::log.
void RingKnob::setRange (double a, double b, double newStep, bool log)
{
    minimum = a;
    maximum = std::max (b, a + minimumSpan);
    step = std::max (newStep, 0.0);
    logarithmic = log && a > 0.0;
    value = snapValue (value);
    defaultValue = defaultValue < minimum ? minimum : std::min (maximum, defaultValue);
    repaint();
}

void RingKnob::setValue (double newValue, bool notify)
{
    const auto snapped = snapValue (newValue);
    if (snapped == value)
        return;
    // Stored before the callback, so a handler that calls getValue sees the new number, and one
    // that sets the same number again stops at the comparison above.
    value = snapped;
    repaint();
    if (notify && onChange)
        onChange (value);
}

void RingKnob::setNormalisedValue (double position, bool notify)
{
    setValue (valueFromNormalised (position), notify);
}

double RingKnob::getNormalisedValue() const noexcept
{
    if (logarithmic)
        return std::log (value / minimum) / std::log (maximum / minimum);
    return (value - minimum) / (maximum - minimum);
}

// A logarithmic range gives equal ratios for equal distances: from 20 to 20000, position 0.5 is 20
// * 1000^0.5, about 632, where a linear range gives 10010.
double RingKnob::valueFromNormalised (double position) const noexcept
{
    const auto p = std::clamp (position, 0.0, 1.0);
    if (logarithmic)
        return minimum * std::pow (maximum / minimum, p);
    return minimum + (maximum - minimum) * p;
}

// Steps count from the minimum in value units, in logarithmic ranges too. The clamp follows the
// rounding because the grid may overshoot: with 0 to 10 in steps of 4, 10 rounds to 12 and is cut
// back to 10. A NaN fails both comparisons and comes out as the maximum.
double RingKnob::snapValue (double x) const noexcept
{
    if (step > 0.0)
        x = std::round ((x - minimum) / step) * step + minimum;
    return x < minimum ? minimum : std::min (maximum, x);
}

void RingKnob::setValueFormatter (std::function<juce::String (double)> formatter)
{
    valueFormatter = std::move (formatter);
    repaint();
}

juce::String RingKnob::formatValue (double x) const
{
    if (valueFormatter)
        return valueFormatter (x);
    if (step >= 1.0)
        return juce::String (static_cast<long long> (std::nearbyint (x)));
    return juce::String (x, 2);
}

void RingKnob::setArcColour (juce::Colour colour)
{
    arcColour = colour;
    repaint();
}

void RingKnob::setArcColourSource (std::function<juce::Colour()> source)
{
    arcColourSource = std::move (source);
    repaint();
}

void RingKnob::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted == shouldBeHighlighted)
        return;
    highlighted = shouldBeHighlighted;
    repaint();
}

void RingKnob::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    repaint();
}

int RingKnob::getPreferredWidth() const
{
    if (! compact)
        return 72;
    // The 44 holds the 34-pixel ring, the 6-pixel gap and 4 to spare. The value text is part of
    // the measure, so the answer can change with the value or its formatter.
    const auto widest = std::max (textWidth (uiFont (11.0f), label), textWidth (monoFont (13.0f), getValueText()));
    return static_cast<int> (std::ceil (widest)) + 44;
}

juce::Rectangle<float> RingKnob::ringBox() const noexcept
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    if (compact)
    {
        const auto s = std::min (h, compactSide);
        return { 0.0f, (h - s) / 2.0f, s, s };
    }
    const auto s = std::max (0.0f, std::min ({ h - textRows, w, designSide }));
    return { (w - s) / 2.0f, 0.0f, s, s };
}

juce::Rectangle<float> RingKnob::valueTextArea() const noexcept
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    if (compact)
    {
        const auto x0 = std::min (h, compactSide) + 6.0f;
        return { x0, h / 2.0f - 16.0f, std::max (w - x0, 0.0f), 16.0f };
    }
    // Hangs from the ring's side, not from the component's bottom, and repeats the rectangle paint
    // uses for the text; the two must change together or clicks miss what is drawn.
    return { 0.0f, ringBox().getWidth() + 2.0f, w, 16.0f };
}

void RingKnob::openValueEntry()
{
    if (! isEnabled())
        return;

    const auto t = valueTextArea();
    const auto x0 = juce::roundToInt (t.getX()), y0 = juce::roundToInt (t.getY());
    juce::Rectangle<int> area (x0, y0, juce::roundToInt (t.getRight()) - x0, juce::roundToInt (t.getBottom()) - y0);
    if (! compact)
    {
        const auto narrowed = std::min (getWidth(), 64);
        area = { area.getX() + (area.getWidth() - narrowed) / 2, area.getY() + (16 - 20) / 2, narrowed, 20 };
    }

    // Both lambdas keep a raw this, so they may run only while the knob exists. The committed
    // number need not be on the grid or in range, since setValue snaps it.
    ValueEntry::Range range { minimum, maximum, step, value, [this] (double x) { return formatValue (x); } };
    ValueEntry::edit (*this, area, std::move (range), [this] (double committed) { setValue (committed, true); });
}

void RingKnob::applyUserValue (double candidate)
{
    setValue (candidate, true);
}

// Remembers the position at the press, from which mouseDrag measures. A right press leaves
// pressedOnValueText false, so its release cannot open the editor.
void RingKnob::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("RingKnob::mouseDown");
    dragStartPosition = getNormalisedValue();
    dragging = false;
    const bool right = e.mods.isRightButtonDown();
    pressedOnValueText = ! right && valueTextArea().contains (e.position);
    if (right)
    {
        if (onRightClick && isEnabled())
            onRightClick();
        return;
    }
    grabKeyboardFocus();
}

void RingKnob::mouseDrag (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("RingKnob::mouseDrag");
    if (! isEnabled() || e.mods.isRightButtonDown())
        return;
    // On the value text, movement under 3 pixels may still be a click. Once dragging is set,
    // coming back near the start stays a drag, so mouseUp does not open the editor.
    if (pressedOnValueText && ! dragging && e.getDistanceFromDragStart() < clickSlopPixels)
        return;
    dragging = true;
    // Measured from the press, not from the last event, so rounding to steps does not add up and
    // small movements are not lost. Screen y grows downwards, hence the minus: 40 pixels up from
    // 0.5 gives 0.5 + 40 / 160 = 0.75.
    const auto position = dragStartPosition - e.getDistanceFromDragStartY() / dragPixelsPerRange;
    applyUserValue (snapValue (valueFromNormalised (position)));
}

void RingKnob::mouseUp (const juce::MouseEvent& e)
{
    if (pressedOnValueText && ! dragging && e.mouseWasClicked())
        openValueEntry();
    pressedOnValueText = false;
}

void RingKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        applyUserValue (snapValue (defaultValue));
}

bool RingKnob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        openValueEntry();
        return true;
    }

    int direction = 0;
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
        direction = 1;
    else if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
        direction = -1;
    if (direction == 0)
        return false;

    const auto fraction = key.getModifiers().isShiftDown() ? shiftKeyFraction : keyFraction;
    // Moves by position, so a logarithmic range changes by a constant ratio. A coarse step can
    // swallow that: at 5 in 0 to 10 by 1, 0.02 gives 5.2, which snaps back to 5, so the step is
    // added directly and 6 results.
    auto candidate = valueFromNormalised (getNormalisedValue() + direction * fraction);
    // Every key press moves at least one step.
    if (step > 0.0 && snapValue (candidate) == value)
        candidate = value + direction * step;
    applyUserValue (snapValue (candidate));
    return true;
}

void RingKnob::focusGained (FocusChangeType)
{
    repaint();
}

void RingKnob::focusLost (FocusChangeType)
{
    repaint();
}

juce::Colour RingKnob::arcColourNow() const
{
    // The source wins even when it returns a transparent colour; only the fixed colour treats
    // transparency as unset.
    if (arcColourSource)
        return arcColourSource();
    if (! arcColour.isTransparent())
        return arcColour;
    return activeLegacyColours().shellAccent;
}

void RingKnob::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("RingKnob::paint");
    const auto& c = activeLegacyColours();
    const bool enabled = isEnabled();
    // Knobs sit on cards: their texts read there whatever the theme.
    const auto text = enabled ? legibleTextOn (c.shellCard, c.shellText, textContrast) : c.shellTextDim;
    auto arc = arcColourNow();
    const auto p = static_cast<float> (std::clamp (getNormalisedValue(), 0.0, 1.0));
    const auto box = ringBox();
    const auto s = box.getWidth();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    if (s > 4.0f)
    {
        const auto k = s / designSide;
        const auto centre = box.getCentre();
        const juce::PathStrokeType stroke (7.0f * k, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        const auto radius = 22.0f * k;

        juce::Path track;
        track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, -startAngle, true);
        g.setColour (c.shellTextDim.withAlpha (0.2f));
        g.strokePath (track, stroke);

        const auto valueAngle = startAngle + sweepAngle * p;
        if (p > 0.001f)
        {
            juce::Path valueArc;
            valueArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, valueAngle, true);
            g.setColour (enabled ? arc : arc.withMultipliedSaturation (0.2f).withMultipliedAlpha (0.6f));
            g.strokePath (valueArc, stroke);
        }

        const auto body = juce::Rectangle<float> (28.0f * k, 28.0f * k).withCentre (centre);
        g.setColour (c.shellCard);
        g.fillEllipse (body);
        if (highlighted)
        {
            g.setColour ((enabled ? arc : arc.withMultipliedSaturation (0.2f)).withMultipliedAlpha (0.55f));
            g.fillEllipse (body);
        }
        g.setColour (hasKeyboardFocus (false) ? c.shellAccent : text);
        g.drawEllipse (body, 2.5f * k);

        // Angles run clockwise from twelve o'clock, so x takes the sine and y the negated cosine;
        // at -135 degrees the point lies lower left.
        const auto at = [&] (float r) {
            return juce::Point<float> (centre.x + r * std::sin (valueAngle), centre.y - r * std::cos (valueAngle));
        };
        g.setColour (text);
        g.drawLine ({ at (5.0f * k), at (13.0f * k) }, 3.0f * k);
    }

    g.setColour (text);
    if (! compact)
    {
        g.setFont (monoFont (12.0f));
        drawUnshortenedText (g, getValueText(), { 0.0f, s + 2.0f, w, 16.0f }, juce::Justification::centred);
        g.setFont (uiFont (12.0f));
        g.drawFittedText (label, juce::Rectangle<int> (0, juce::roundToInt (s + 18.0f), juce::roundToInt (w), 16),
                          juce::Justification::centredTop, 2, 0.8f);
        return;
    }

    g.setFont (monoFont (13.0f));
    drawUnshortenedText (g, getValueText(), valueTextArea(), juce::Justification::bottomLeft);
    g.setColour (enabled ? legibleTextOn (c.shellCard, c.shellTextDim, textContrast) : c.shellTextDim);
    g.setFont (uiFont (11.0f));
    g.drawText (label, juce::Rectangle<float> (s + 6.0f, h / 2.0f, w - s - 6.0f, 13.0f), juce::Justification::topLeft,
                false);
}

} // namespace zem::ui
