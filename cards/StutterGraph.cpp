/*
 * Draws two beats of stutter repeats as bars and turns mouse, wheel and arrow gestures into new
 * gate, decay and ramp values. paint, bars and pitchLabels share computeBars, and the labels
 * placePitchLabels too, so what the accessors return matches what is drawn. Gestures build a
 * candidate record and hand it to commit, which sanitises it, drops it if nothing moved, and
 * otherwise stores, repaints and reports it. Values set from outside go through setSettings
 * instead, which stays silent, so an owner can write back what it was told without starting a
 * loop.
 */
#include "cards/StutterGraph.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zem::ui
{

namespace
{
namespace stutter = zem::dsp::stutter;

constexpr float dragFloorPixels = 40.0f; // a tiny plot still needs a usable drag range
// Arrow-key steps as fractions of the 0 to 1 range: 20 presses cross it, or 5 with shift held.
constexpr float gestureStep = 0.05f;
constexpr float shiftStep = 0.2f;
constexpr float wheelStep = 0.05f;

// Keeps gesture values on a grid of 0.01. commit compares floats exactly, so without the rounding
// tiny pointer moves would each count as an edit and repeated steps could drift off round values.
float roundHundredth (float v) noexcept { return std::round (v * 100.0f) / 100.0f; }
float unitClamped (float v) noexcept { return roundHundredth (std::clamp (v, 0.0f, 1.0f)); }

juce::Font labelFont() { return uiFont (10.0f).boldened(); }

/** The two "BEAT n" label boxes above the plot. */
std::array<juce::Rectangle<float>, 2> beatLabelAreas (juce::Rectangle<float> bounds, juce::Rectangle<float> plot)
{
    // Box i starts 4 px right of its beat line: with a plot at x 10 and 400 wide, "BEAT 2" starts
    // at 10 + 200 + 4 = 214. placePitchLabels uses the same boxes as obstacles, so drawing and
    // avoidance must keep sharing this function.
    std::array<juce::Rectangle<float>, 2> areas;
    for (int i = 0; i < 2; ++i)
    {
        const auto w = textWidth (labelFont(), "BEAT " + juce::String (i + 1)) + 2.0f;
        areas[(size_t) i] = { plot.getX() + (float) i * plot.getWidth() / 2.0f + 4.0f, bounds.getY() + 10.0f, w, 14.0f };
    }
    return areas;
}
} // namespace

StutterGraph::StutterGraph()
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    // The arrow keys need focus, but a click does not take it, so a mouse drag leaves the focus
    // where it was and brings up no focus frame.
    setMouseClickGrabsKeyboardFocus (false);
    setTooltip ("Drag: across for the ramp, up and down for the decay; the wheel sets the gate; double-click resets gate and ramp");
    setSize (420, 180);
}

StutterGraph::~StutterGraph() = default;

void StutterGraph::setSettings (const stutter::Settings& newSettings)
{
    settings = stutter::sanitize (newSettings);
    repaint();
}

void StutterGraph::setPlayhead (double beats)
{
    // Folds negative, NaN and infinite input into the single value -1 before comparing. NaN never
    // equals itself, so storing it would make the early return below fail and repaint on each
    // call.
    const auto stored = beats < 0.0 || ! std::isfinite (beats) ? -1.0 : beats;
    if (stored == playhead)
        return;
    playhead = stored;
    repaint();
}

void StutterGraph::setDivision (std::uint8_t index)
{
    if (index == division)
        return;
    division = index;
    repaint();
}

// Insets by 10 px, then takes up to 18 px off the top for the beat labels and up to 2 px off the
// bottom. The default 420 by 180 gives x 10, y 28, width 400, height 140. Each subtraction is
// limited to what is left, so a tiny component yields a zero size, never a negative one.
juce::Rectangle<float> StutterGraph::plotArea() const noexcept
{
    const auto b = getLocalBounds();
    const int r = std::max (b.getHeight() - 20, 0);
    const int band = std::min (r, 18);
    const int height = (r - band) - std::min (r - band, 2);
    return juce::Rectangle<int> (b.getX() + 10, b.getY() + 10 + band, std::max (b.getWidth() - 20, 0), height).toFloat();
}

// Both arrays must hold maxEvents entries, the limit passed to repeatShape. Entry i of areas
// belongs to entry i of events, which is why a silent repeat gets an empty rectangle rather than
// being skipped; callers test isEmpty.
int StutterGraph::computeBars (stutter::RepeatEvent* events, juce::Rectangle<float>* areas) const noexcept
{
    const int count = stutter::repeatShape (settings, stutter::divisionBeats (division), spanBeats, events, maxEvents);
    const auto plot = plotArea();
    const auto w = plot.getWidth();
    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        const auto start = e.time;
        // A repeat running past the second beat is cut at the right edge of the plot. The first
        // bar keeps its full length and later ones are shortened by the gate: at width 400, a
        // repeat at beat 0.5 lasting 0.25 spans 50 px, or 25 px at gate 0.5.
        const auto end = std::min (e.time + e.length, spanBeats);
        auto span = static_cast<float> ((end - start) / spanBeats) * w;
        if (i > 0)
            span *= settings.gate;
        const auto height = plot.getHeight() * e.gain;
        if (height <= 0.0f)
        {
            areas[i] = {};
            continue;
        }
        const auto x = plot.getX() + static_cast<float> (start / spanBeats) * w + 1.0f;
        // Leaves a pixel free on either side so neighbours stay apart, but keeps at least 1.5 px
        // so that very short repeats remain visible.
        const auto barWidth = std::max (span - 2.0f, 1.5f);
        areas[i] = { x, plot.getBottom() - height, barWidth, height };
    }
    return count;
}

juce::Colour StutterGraph::barColour (int index, float pitch) const
{
    const auto& c = activeLegacyColours();
    if (index == 0)
        return c.shellText;
    if (pitch == 0.0f)
        return c.shellAccentAlert;
    const auto towards = pitch > 0.0f ? c.shellAccentScale : c.shellAccentBass;
    // The mix starts at 35 percent so that even a slight shift differs from the unpitched colour,
    // and is complete at 24 semitones. For 12 semitones: 0.5 * 0.65 + 0.35 = 0.675.
    return c.shellAccentAlert.interpolatedWith (towards, std::min (std::abs (pitch) / 24.0f, 1.0f) * 0.65f + 0.35f);
}

juce::String StutterGraph::pitchText (float semitones)
{
    // Whole values drop the decimal and positive ones gain a sign: 7 gives "+7", 1.5 gives "+1.5"
    // and -2 gives "-2".
    const bool whole = semitones == std::round (semitones);
    auto text = whole ? juce::String (static_cast<int> (semitones)) : juce::String (semitones, 1);
    return semitones > 0.0f ? "+" + text : text;
}

juce::String StutterGraph::readoutText (const stutter::Settings& s)
{
    const auto pc = [] (float v) { return juce::String (static_cast<int> (std::lround (v * 100.0f))) + "%"; };
    // The middle dot is built from its code point because juce::String expects plain ASCII in a
    // char literal.
    const juce::String dot = juce::String (" ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + " ";
    return "Gate " + pc (s.gate) + dot + "Decay " + pc (s.decay) + dot + "Ramp " + pc (s.ramp);
}

// Places labels greedily from left to right: one that would leave the component or touch a beat
// label or an already kept label is dropped, not moved. Earlier repeats therefore win when space
// is short. out needs room for maxEvents labels, and only the returned number of entries is
// filled.
int StutterGraph::placePitchLabels (const stutter::RepeatEvent* events, const juce::Rectangle<float>* areas,
                                    int count, Label* out) const
{
    if (settings.pitch == 0.0f)
        return 0;
    const auto bounds = getLocalBounds().toFloat();
    const auto beats = beatLabelAreas (bounds, plotArea());
    const auto font = labelFont();
    int kept = 0;
    const auto clashes = [&] (juce::Rectangle<float> r) {
        // Widening only the new box by 3 px keeps that much horizontal space between neighbouring
        // texts.
        const auto wide = r.expanded (3.0f, 0.0f);
        for (const auto& b : beats)
            if (wide.intersects (b))
                return true;
        for (int k = 0; k < kept; ++k)
            if (wide.intersects (out[k].area))
                return true;
        return false;
    };
    // Starts at 1 because the first bar carries no pitch label, just as barColour ignores its
    // pitch.
    for (int i = 1; i < count; ++i)
    {
        const auto& bar = areas[i];
        if (bar.isEmpty())
            continue;
        const auto text = pitchText (events[i].pitch);
        const auto w = textWidth (font, text) + 2.0f;
        const juce::Rectangle<float> r (bar.getCentreX() - w / 2.0f, bar.getY() - 14.0f, w, 12.0f);
        if (r.getX() < bounds.getX() + 2.0f || r.getRight() > bounds.getRight() - 2.0f || clashes (r))
            continue;
        out[kept++] = { r, text };
    }
    return kept;
}

std::vector<StutterGraph::Bar> StutterGraph::bars() const
{
    std::array<stutter::RepeatEvent, maxEvents> events;
    std::array<juce::Rectangle<float>, maxEvents> areas;
    const int count = computeBars (events.data(), areas.data());
    std::vector<Bar> result;
    for (int i = 0; i < count; ++i)
        if (! areas[(size_t) i].isEmpty())
            result.push_back ({ areas[(size_t) i], events[(size_t) i], barColour (i, events[(size_t) i].pitch) });
    return result;
}

std::vector<StutterGraph::Label> StutterGraph::pitchLabels() const
{
    std::array<stutter::RepeatEvent, maxEvents> events;
    std::array<juce::Rectangle<float>, maxEvents> areas;
    std::array<Label, maxEvents> labels;
    const int count = computeBars (events.data(), areas.data());
    const int kept = placePitchLabels (events.data(), areas.data(), count, labels.data());
    return { labels.begin(), labels.begin() + kept };
}

void StutterGraph::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("StutterGraph::paint");
    const auto& c = activeLegacyColours();
    const auto bounds = getLocalBounds().toFloat();
    const auto plot = plotArea();

    drawPictureFrame (g, bounds);

    // Called last on both ways out of paint, so the focus frame lies over the rest and still shows
    // when the plot is too small to draw.
    const auto drawFocus = [&] {
        if (! hasKeyboardFocus (false))
            return;
        g.setColour (c.shellAccent);
        g.drawRect (juce::Rectangle<float> (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                            std::max (bounds.getWidth() - 2.0f, 0.0f),
                                            std::max (bounds.getHeight() - 2.0f, 0.0f)),
                    2.0f);
    };

    if (plot.getWidth() < 20.0f || plot.getHeight() < 20.0f)
    {
        drawFocus();
        return;
    }

    // Grid: every quarter beat, whole beats heavier.
    for (int q = 0; q <= 8; ++q)
    {
        const double t = q * 0.25;
        const auto x = plot.getX() + static_cast<float> (t / spanBeats) * plot.getWidth();
        // The tolerance guards the whole-beat test against rounding; q = 4 gives t = 1.0 and a
        // heavy line, q = 5 gives 1.25 and a faint one.
        const bool whole = std::abs (t - std::round (t)) < 1e-6;
        if (whole)
        {
            g.setColour (c.shellBorder);
            g.drawLine (x, plot.getY(), x, plot.getBottom(), 2.0f);
        }
        else
        {
            g.setColour (c.shellText.withAlpha (0.12f));
            g.drawLine (x, plot.getY(), x, plot.getBottom(), 1.0f);
        }
    }

    std::array<stutter::RepeatEvent, maxEvents> events;
    std::array<juce::Rectangle<float>, maxEvents> areas;
    const int count = computeBars (events.data(), areas.data());
    for (int i = 0; i < count; ++i)
    {
        const auto& bar = areas[(size_t) i];
        if (bar.isEmpty())
            continue;
        g.setColour (barColour (i, events[(size_t) i].pitch));
        g.fillRect (bar);
        g.setColour (c.shellBorder);
        g.drawRect (bar, bar.getWidth() > 6.0f ? 1.5f : 1.0f);
        // The triangle is 8 px wide and high with its tip to the left, so smaller bars go without
        // it.
        if (events[(size_t) i].reversed && bar.getWidth() >= 12.0f && bar.getHeight() >= 12.0f)
        {
            const auto cx = bar.getCentreX(), cy = bar.getCentreY();
            juce::Path arrow;
            arrow.addTriangle (cx + 4.0f, cy - 4.0f, cx - 4.0f, cy, cx + 4.0f, cy + 4.0f);
            g.setColour (c.shellCard);
            g.fillPath (arrow);
        }
    }

    g.setFont (labelFont());
    g.setColour (c.shellTextDim);
    const auto beats = beatLabelAreas (bounds, plot);
    for (int i = 0; i < 2; ++i)
        g.drawText ("BEAT " + juce::String (i + 1), beats[(size_t) i], juce::Justification::centredLeft, false);

    std::array<Label, maxEvents> labels;
    const int kept = placePitchLabels (events.data(), areas.data(), count, labels.data());
    g.setColour (c.shellText);
    for (int k = 0; k < kept; ++k)
        g.drawText (labels[(size_t) k].text, labels[(size_t) k].area, juce::Justification::centred, false);

    g.setColour (c.shellBorder);
    g.drawLine (plot.getX(), plot.getBottom(), plot.getRight(), plot.getBottom(), 2.0f);

    if (playhead >= 0.0)
    {
        // The beat count keeps growing while the picture shows two beats, so the line wraps: 5.5
        // beats leaves 1.5, three quarters of the way across.
        const auto x = plot.getX() + static_cast<float> (std::fmod (playhead, spanBeats) / spanBeats) * plot.getWidth();
        g.setColour (c.shellText);
        g.drawLine (x, plot.getY() - 4.0f, x, plot.getBottom(), 3.0f);
    }

    // Testing both flags keeps the readout visible when a drag leaves the component, where hovered
    // is already false. It is painted after labels and playhead, so it covers them where they
    // overlap.
    if (hovered || dragging)
    {
        const auto text = readoutText (settings);
        const auto w = textWidth (labelFont(), text) + 12.0f;
        const juce::Rectangle<float> chip (bounds.getRight() - 10.0f - w, bounds.getY() + 8.0f, w, 16.0f);
        g.setColour (c.shellText);
        g.fillRect (chip);
        g.setColour (c.shellCard);
        g.drawText (text, chip, juce::Justification::centred, false);
    }

    drawFocus();
}

void StutterGraph::commit (const stutter::Settings& candidate)
{
    const auto clean = stutter::sanitize (candidate);
    // Only the three values the gestures change are compared, and only after sanitising, so
    // pushing against a limit neither repaints nor reports.
    if (clean.gate == settings.gate && clean.decay == settings.decay && clean.ramp == settings.ramp)
        return;
    // Stored before the callback runs, so getSettings is current inside it. The callback receives
    // a reference to this member, so calling setSettings from there also changes the record it is
    // reading.
    settings = clean;
    repaint();
    if (onChange)
        onChange (settings);
}

void StutterGraph::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void StutterGraph::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void StutterGraph::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    pressPosition = e.position;
    // mouseDrag measures from this snapshot, not from the last move, so rounding does not add up
    // and returning to the press point restores the starting ramp and decay.
    pressSettings = settings;
    repaint();
}

void StutterGraph::mouseDrag (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("StutterGraph::mouseDrag");
    const auto plot = plotArea();
    auto candidate = pressSettings;
    // A full plot width equals the whole ramp range: on 400 px, moving 100 px right takes ramp
    // 0.10 to 0.35. Vertically, moving down raises the decay.
    candidate.ramp = unitClamped (pressSettings.ramp + (e.position.x - pressPosition.x) / std::max (plot.getWidth(), dragFloorPixels));
    candidate.decay = unitClamped (pressSettings.decay + (e.position.y - pressPosition.y) / std::max (plot.getHeight(), dragFloorPixels));
    commit (candidate);
}

void StutterGraph::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void StutterGraph::mouseDoubleClick (const juce::MouseEvent&)
{
    auto candidate = settings;
    candidate.gate = 1.0f;
    candidate.ramp = 0.0f;
    commit (candidate);
}

void StutterGraph::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the sign counts, so one event moves the gate by one step however large its delta is.
    // The horizontal delta serves when there is no vertical one.
    const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (delta == 0.0f)
        return;
    auto direction = delta > 0.0f ? 1.0f : -1.0f;
    // Undoes the system's inverted scrolling, so the gate follows the physical wheel direction.
    if (wheel.isReversed)
        direction = -direction;
    auto candidate = settings;
    // The gate stops at 0.1 rather than 0, unlike ramp and decay.
    candidate.gate = roundHundredth (std::clamp (settings.gate + direction * wheelStep, 0.1f, 1.0f));
    commit (candidate);
}

bool StutterGraph::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool right = code == juce::KeyPress::rightKey, left = code == juce::KeyPress::leftKey;
    const bool down = code == juce::KeyPress::downKey, up = code == juce::KeyPress::upKey;
    // Returning false leaves other keys to the parent components. An arrow counts as handled even
    // when its value is already at the limit.
    if (! (right || left || down || up))
        return false;
    const auto step = key.getModifiers().isShiftDown() ? shiftStep : gestureStep;
    auto candidate = settings;
    if (right || left)
        candidate.ramp += right ? step : -step;
    else
        candidate.decay += down ? step : -step;
    candidate.ramp = unitClamped (candidate.ramp);
    candidate.decay = unitClamped (candidate.decay);
    commit (candidate);
    return true;
}

} // namespace zem::ui
