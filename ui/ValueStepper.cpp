/*
 * Draws and runs a stepper for a whole number, with a step area at each end and the value's text
 * between them. Clicks on the ends and arrow keys go through stepBy to setValue, which keeps the
 * value inside the range, repaints and notifies. A click on the text or the Return key opens a
 * ValueEntry, whose result also ends in setValue. Hovering, pressing and painting share the part
 * numbers of partAt: 1 for the left end, 2 for the right, 0 for neither.
 */
#include "ui/ValueStepper.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/ValueEntry.h"

#include <cmath>

namespace zem::ui
{

namespace
{
// 32 pixels of step area plus a 2 pixel divider. paint and openValueEntry spell out positions
// derived from this width, so they have to change with it.
constexpr int stepAreaWidth = 34; // each end, divider included
}

ValueStepper::ValueStepper (bool useArrows) : arrows (useArrows)
{
    setWantsKeyboardFocus (true);
}

ValueStepper::~ValueStepper() = default;

void ValueStepper::setRange (int a, int b)
{
    minimum = std::min (a, b);
    maximum = std::max (a, b);
    // The value may move here without onChange being called.
    value = std::clamp (value, minimum, maximum);
    repaint();
}

void ValueStepper::setValue (int v, bool notify)
{
    v = std::clamp (v, minimum, maximum);
    // Compared after clamping, so a request beyond an end the value already sits at neither
    // repaints nor notifies.
    if (v == value)
        return;
    // Stored before onChange runs, so a handler that reads the stepper sees the new value.
    value = v;
    repaint();
    if (notify && onChange)
        onChange (value);
}

void ValueStepper::setValueFormatter (std::function<juce::String (int)> formatter)
{
    valueFormatter = std::move (formatter);
    repaint();
}

juce::String ValueStepper::getValueText() const
{
    return valueFormatter ? valueFormatter (value) : juce::String (value);
}

juce::String ValueStepper::getTooltip()
{
    const auto what = SettableTooltipClient::getTooltip();
    if (what.isEmpty() || ! tooltipShowsRange)
        return what;
    const auto text = [this] (int v) { return valueFormatter ? valueFormatter (v) : juce::String (v); };
    return what + " (" + text (minimum) + " to " + text (maximum) + ")";
}

void ValueStepper::setTextWidth (int width)
{
    textWidth = std::max (width, 24);
    repaint();
}

int ValueStepper::wrapped (long long v) const noexcept
{
    // Counted in long long because the size of a full int range does not fit an int.
    const long long n = static_cast<long long> (maximum) - minimum + 1;
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again. In 0 to 11, -1 gives 11 and 14 gives 2.
    return static_cast<int> (minimum + (((v - minimum) % n) + n) % n);
}

void ValueStepper::stepBy (int delta, bool notify)
{
    if (delta == 0)
        return;
    if (wraps && minimum < maximum)
    {
        setValue (wrapped (static_cast<long long> (value) + delta), notify);
        return;
    }
    if ((delta < 0 && value == minimum) || (delta > 0 && value == maximum))
        return;
    if (wraps)
    {
        setValue (wrapped (static_cast<long long> (value) + delta), notify);
        return;
    }
    // Summed wide so that a large step cannot overflow before the clamp.
    const auto target = std::clamp (static_cast<long long> (value) + delta, static_cast<long long> (minimum),
                                    static_cast<long long> (maximum));
    setValue (static_cast<int> (target), notify);
}

void ValueStepper::openValueEntry()
{
    if (! isEnabled())
        return;
    // Starts one pixel inside each step area (34 + 1, twice 35 in width). The max keeps the size
    // from going negative on a narrow control.
    const juce::Rectangle<int> area (35, 1, std::max (getWidth() - 70, 0), std::max (getHeight() - 2, 0));
    ValueEntry::Range range;
    range.minimum = minimum;
    range.maximum = maximum;
    // A step of 1 lets readValue try the text of each value in a range of up to 512 steps, so
    // names made by the formatter can be typed.
    range.step = 1.0;
    range.current = value;
    range.format = [this] (double x) {
        // ValueEntry also formats positions between whole numbers while probing the display, hence
        // the rounding.
        const auto rounded = static_cast<int> (std::nearbyint (x));
        return valueFormatter ? valueFormatter (rounded) : juce::String (rounded);
    };
    ValueEntry::edit (*this, area, std::move (range), [this] (double committed) {
        // Clamped against the limits in force now, as setRange may have changed them while the
        // editor was open.
        setValue (static_cast<int> (std::nearbyint (std::clamp (committed, (double) minimum, (double) maximum))), true);
    }, [this] (double typed) {
        if (onTypedOutOfRange)
            onTypedOutOfRange (typed);
    });
}

int ValueStepper::partAt (juce::Point<int> p) const noexcept
{
    const auto w = getWidth(), h = getHeight();
    if (p.y < 0 || p.y >= h)
        return 0;
    // The left end is tested first and wins where the two overlap on a control narrower than 68
    // pixels.
    if (p.x >= 0 && p.x < stepAreaWidth)
        return 1;
    if (p.x >= w - stepAreaWidth && p.x < w)
        return 2;
    return 0;
}

void ValueStepper::mouseMove (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("ValueStepper::mouseMove");
    const auto part = partAt (e.getPosition());
    if (part == hoveredPart)
        return;
    hoveredPart = part;
    repaint();
}

void ValueStepper::mouseExit (const juce::MouseEvent&)
{
    if (hoveredPart == 0)
        return;
    hoveredPart = 0;
    repaint();
}

void ValueStepper::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("ValueStepper::mouseDown");
    // Cleared before the early return, so that a press with another button cannot inherit the
    // flag.
    pressedOnText = false;
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
        return;
    const auto p = e.getPosition();
    const auto part = partAt (p);
    // Part 0 also means outside the control, so the middle has to be checked by position.
    pressedOnText = part == 0 && p.x >= stepAreaWidth && p.x < getWidth() - stepAreaWidth && p.y >= 0
                 && p.y < getHeight();
    const auto s = e.mods.isShiftDown() ? largeStep : 1;
    if (part == 1)
        stepBy (-s, true);
    else if (part == 2)
        stepBy (s, true);
}

void ValueStepper::mouseUp (const juce::MouseEvent& e)
{
    // Waits for the release, so that a drag starting on the text does not open the editor.
    if (pressedOnText && e.mouseWasClicked())
        openValueEntry();
    pressedOnText = false;
}

bool ValueStepper::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;
    const auto s = key.getModifiers().isShiftDown() ? largeStep : 1;
    if (key.isKeyCode (juce::KeyPress::returnKey))
        openValueEntry();
    else if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::downKey))
        stepBy (-s, true);
    else if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
        stepBy (s, true);
    else
        return false;
    // Reports a handled key as used even when the value is at its end and does not move.
    return true;
}

void ValueStepper::paintStepArea (juce::Graphics& g, juce::Rectangle<float> area, int direction, int part)
{
    const auto& c = activeLegacyColours();
    // When wrapping, both ends stay available as long as the range holds more than one value.
    const bool available = isEnabled()
                        && ((wraps && minimum < maximum) || (direction < 0 ? value > minimum : value < maximum));
    if (available && hoveredPart == part)
    {
        g.setColour (c.shellControlActive);
        g.fillRect (area);
        // Stays set for the symbol drawn below, as does the colour of the other branch.
        g.setColour (ThemeManager::instance().colour ("text.onActive"));
    }
    else
    {
        g.setColour (available ? c.shellText : c.shellTextDim);
    }

    const auto centre = area.getCentre();
    const auto m = std::min (area.getWidth(), area.getHeight());
    if (arrows)
    {
        // The sign of direction mirrors the chevron. In a 30 x 20 area d is 3.6 and gx is 1.8
        // either way, so the tip points left for -1 and right for 1.
        const auto d = 0.18f * m, gx = d * static_cast<float> (direction) / 2.0f;
        juce::Path chevron;
        chevron.startNewSubPath (centre.x - gx, centre.y - d);
        chevron.lineTo (centre.x + gx, centre.y);
        chevron.lineTo (centre.x - gx, centre.y + d);
        g.strokePath (chevron, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
        return;
    }
    const auto d = 0.2f * m;
    // The bar alone is the minus; the right end adds an upright of the same size to make a plus.
    g.fillRect (juce::Rectangle<float> (centre.x - d, centre.y - 1.25f, 2.0f * d, 2.5f));
    if (direction > 0)
        g.fillRect (juce::Rectangle<float> (centre.x - 1.25f, centre.y - d, 2.5f, 2.0f * d));
}

void ValueStepper::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ValueStepper::paint");
    const auto& c = activeLegacyColours();
    const bool enabled = isEnabled();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.fillAll (enabled ? c.shellControlInactive : c.chordCellFill);
    const auto border = enabled ? c.shellControlBorder : c.chordCellOutline;

    // Inset by 2 pixels for the frame; 2 + 30 ends where the divider starts at 32.
    paintStepArea (g, { 2.0f, 2.0f, 30.0f, h - 4.0f }, -1, 1);
    paintStepArea (g, { w - 32.0f, 2.0f, 30.0f, h - 4.0f }, 1, 2);

    g.setColour (border);
    g.fillRect (juce::Rectangle<float> (32.0f, 0.0f, 2.0f, h));
    g.fillRect (juce::Rectangle<float> (w - 34.0f, 0.0f, 2.0f, h));

    g.setColour (enabled ? c.shellText : c.shellTextDim);
    g.setFont (uiFont (13.0f));
    // Leaves 4 pixels beyond the step area on each side (34 + 4). Long text stays on one line and
    // may be squeezed to 80 percent of its width.
    g.drawFittedText (getValueText(), juce::Rectangle<int> (38, 0, std::max (getWidth() - 76, 0), getHeight()),
                      juce::Justification::centred, 1, 0.8f);

    // The frame goes on last, over the ends of the dividers. Focus in a child, such as the open
    // editor, does not count for the accent colour.
    g.setColour (hasKeyboardFocus (false) ? c.shellAccent : border);
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

} // namespace zem::ui
