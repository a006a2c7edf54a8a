/*
 * Turns level readings and the positions of four controls into an animated meter picture. Readings
 * arrive through setLevels, which only stores them; a timer tick then eases two smoothed levels
 * towards them and writes both into ring buffers that share one write index. Painting reads those
 * buffers and the controls directly, and picks a full or a low layout by the height that resized
 * gave the meter area. The waveform takes a shorter path: it is stored as pushed, without
 * smoothing, and shows only in the low layout. Changes of the controls repaint at once and reach
 * the owner through one callback without arguments.
 */
#include "cards/CompOutputCard.h"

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
// Lies below both the -48 dB end of the scale and the -90 dB limit of the bar text, so a level
// that settles here shows an empty bar and "-inf".
constexpr float floorDb = -120.0f;
constexpr float scaleDb = 48.0f;
// Time constant: a tick of 60 ms closes 1 - exp(-0.2), about 18%, of the distance to the newest
// reading.
constexpr float smoothingSeconds = 0.3f;
// Caps a late tick: even after a long stall one step closes at most 1 - exp(-0.1 / 0.3), about
// 28%, of the distance, so the bars do not jump.
constexpr double maxStepSeconds = 0.1;
constexpr float limitMarginDb = 0.6f;

// Infinities are replaced as well as NaN. A smoothed level of -inf would become NaN at the next
// finite reading (-inf + inf) and stay so.
float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

juce::Font plain (float h) { return uiFont (h); }
juce::Font bold (float h) { return uiFont (h).boldened(); }
} // namespace

CompOutputCard::CompOutputCard()
{
    // Matches the start value of the smoothed levels. It is below the -48 dB scale, so unwritten
    // slots draw along the bottom; zeros would draw as 0 dB, at the top.
    inputHistory.fill (-60.0f);
    outputHistory.fill (-60.0f);

    // A function rather than a colour, so each call looks up the colour set active at that moment.
    const auto arc = [] { return activeLegacyColours().shellCompMid; };
    outputKnob.setRange (-12.0, 12.0, 0.1, false);
    outputKnob.defaultValue = 0.0;
    outputKnob.setValue (0.0, false);
    outputKnob.setValueFormatter ([] (double v) { return formatDb (v, 1, true); });
    widthKnob.setRange (0.0, 200.0, 1.0, false);
    widthKnob.defaultValue = 100.0;
    widthKnob.setValue (100.0, false);
    widthKnob.setValueFormatter ([] (double v) { return percentText (v); });
    ceilingKnob.setRange (-6.0, 0.0, 0.1, false);
    ceilingKnob.defaultValue = -0.3;
    ceilingKnob.setValue (-0.3, false);
    ceilingKnob.setValueFormatter ([] (double v) { return formatDb (v, 1, false); });

    // Handlers are attached after ranges and start values are set, so this setup cannot reach
    // knobChanged() and be reported as a user change.
    for (auto* knob : { &outputKnob, &widthKnob, &ceilingKnob })
    {
        knob->setArcColourSource (arc);
        knob->onChange = [this] (double) { knobChanged(); };
        addAndMakeVisible (*knob);
    }
    outputKnob.setTooltip ("Output gain of the master");
    widthKnob.setTooltip ("Stereo width: 0% mono, 100% as it is, 200% twice as wide");
    ceilingKnob.setTooltip ("Ceiling: the master's peaks never go above it");
    autoGainSwitch.setTooltip ("Auto Gain: matches the loudness after the master chain to the loudness before it");
    autoGainSwitch.onClick = [this] { knobChanged(); };
    addAndMakeVisible (autoGainSwitch);
    // Comes last because the size change calls resized() at once, which places the children and
    // sets meterArea.
    setSize (440, 420);
}

// Stops the ticks while the members still exist; the Timer base is destroyed only after them.
CompOutputCard::~CompOutputCard()
{
    stopTimer();
}

// Shared by the switch and the three knobs. It repaints the whole card, as the ceiling lines, the
// lamp and the Auto badge are drawn from control values and may not wait for a tick. The owner has
// to read the new values from the controls.
void CompOutputCard::knobChanged()
{
    repaint();
    if (onChange)
        onChange();
}

// The input and output readings reach the picture through the smoothing in advance(). The peak
// skips it: isLimiting() compares the newest value, so the lamp reacts without the 0.3 s lag.
void CompOutputCard::setLevels (float inputDb, float outputDb, float peakDb)
{
    inputLevel = finiteOr (inputDb, floorDb);
    outputLevel = finiteOr (outputDb, floorDb);
    peakLevel = finiteOr (peakDb, floorDb);
    startAnimation();
}

// Asks for no repaint; the next tick redraws the meter area. Readers must loop to waveformCount,
// not to the size of the array.
void CompOutputCard::pushWaveform (const float* samples, int count)
{
    waveformCount = decimateWaveform (samples, count, waveform);
}

// With the ceiling at -0.3 dB the threshold is -0.9 dB: a peak of -0.8 lights the lamp, one of
// -1.0 does not. Moving the knob changes the answer without a new reading.
bool CompOutputCard::isLimiting() const noexcept
{
    return peakLevel > (float) ceilingKnob.getValue() - limitMarginDb;
}

// For example, -12 dB gives 36 / 48 = 0.75, -60 dB is held at 0 and +6 dB at 1, so callers can
// multiply by a length without leaving their box.
float CompOutputCard::levelFraction (float db) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (db + scaleDb) / scaleDb);
}

// Also runs on hiding, where startAnimation() does nothing and the next tick stops the timer. It
// reports this component's own flag; when a parent is shown again, the next reading restarts the
// ticks.
void CompOutputCard::visibilityChanged()
{
    startAnimation();
}

// The picture moves only while it shows: hidden, the timer stops, and the
// next reading (the page feeds one only while it shows) or showing starts it.
void CompOutputCard::startAnimation()
{
    // The running check matters: startTimer() on a running timer starts its wait afresh, and
    // readings that come every 33 ms or so would keep a 60 ms timer from ever firing.
    if (isShowing() && ! isTimerRunning())
    {
        // Makes the first step count from now instead of from the last tick before the card was
        // hidden.
        lastTickMs = juce::Time::getMillisecondCounterHiRes();
        startTimer (60);
    }
}

// While hidden no slot is written, so the history resumes where it stopped, without a gap for the
// hidden time.
void CompOutputCard::timerCallback()
{
    ZEM_PROFILE_ZONE ("CompOutputCard::timerCallback");
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (! isShowing())
    {
        lastTickMs = now;
        stopTimer();
        return;
    }
    advance (now);
}

// The share is derived from the elapsed time, so uneven ticks still smooth at the same speed. With
// dt = 0.06 and a reading of -12 dB, a smoothed level of -60 moves by 48 * 0.181 to about -51.3. A
// clock that runs backwards gives dt = 0 and leaves the levels as they are, yet a slot is still
// written: the graph counts ticks, 480 * 60 ms = 28.8 s.
void CompOutputCard::advance (double nowMs)
{
    const auto dt = juce::jlimit (0.0, maxStepSeconds, (nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;
    const auto a = (float) (1.0 - std::exp (-dt / smoothingSeconds));
    smoothedInput += (inputLevel - smoothedInput) * a;
    smoothedOutput += (outputLevel - smoothedOutput) * a;
    inputHistory[(size_t) historyWriteIndex] = smoothedInput;
    outputHistory[(size_t) historyWriteIndex] = smoothedOutput;
    // After the wrap (479 to 0) the index points at the oldest slot, which is where paintHistory()
    // starts reading.
    historyWriteIndex = (historyWriteIndex + 1) % historyLength;
    repaint (meterArea);
}

// Compares measured levels, not the knob: -18 dB in and -14.5 dB out give 3.5 dB, whatever part of
// the stage caused it.
juce::String CompOutputCard::gainText() const
{
    return "Gain " + formatDb (smoothedOutput - smoothedInput, 1, true);
}

void CompOutputCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("CompOutputCard::paint");
    drawNumberedCardFrame (g, getLocalBounds(), orderNumber, "Output", false);

    const auto area = meterArea.toFloat();
    drawPictureFrame (g, area);

    const float x0 = area.getX() + 12.0f, y0 = area.getY() + 10.0f;
    const float w = std::max (0.0f, area.getWidth() - 24.0f), h = std::max (0.0f, area.getHeight() - 20.0f);
    // Below this only the frames are drawn. A meter area 60 px high still passes, with h = 40.
    if (w < 160.0f || h < 40.0f)
        return;
    // With resized() leaving R = card height - 68 for the picture and knobs, the full layout
    // starts at a card height of 312; the initial 420 gives h = 228.
    if (h < 120.0f)
        paintLow (g, x0, y0, w, h);
    else
        paintFull (g, x0, y0, w, h);
}

// curveHeight is the distance from the bottom of the box to 0 dB and may be less than the box
// height. Both curves, the grid and the ceiling line go through yOf, so they stay comparable.
void CompOutputCard::paintHistory (juce::Graphics& g, juce::Rectangle<float> box, float curveHeight)
{
    const auto& c = activeLegacyColours();
    g.setColour (c.shellCard);
    g.fillRect (box);
    const auto bottom = box.getBottom();
    const auto yOf = [&] (float db) { return bottom - curveHeight * levelFraction (db); };

    g.setColour (c.shellText.withAlpha (0.1f));
    for (float db : { -12.0f, -24.0f, -36.0f })
        g.fillRect (juce::Rectangle<float> (box.getX(), yOf (db) - 0.5f, box.getWidth(), 1.0f));

    {
        // The clip ends with this block, so the frame drawn after it keeps its full width, while
        // the thick curves cannot spill over it.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (box.reduced (1.0f).toNearestInt());
        juce::Path output, input;
        for (int j = 0; j < historyLength; ++j)
        {
            // Walks from oldest to newest: with the write index at 100, j = 0 reads slot 100 and j
            // = 479 reads slot 99. Dividing x by 479 puts the newest point exactly on the right
            // edge.
            const auto slot = (size_t) ((historyWriteIndex + j) % historyLength);
            const float x = box.getX() + (float) j * box.getWidth() / (float) (historyLength - 1);
            const juce::Point<float> out (x, yOf (outputHistory[slot])), in (x, yOf (inputHistory[slot]));
            if (j == 0)
            {
                output.startNewSubPath (out);
                input.startNewSubPath (in);
            }
            else
            {
                output.lineTo (out);
                input.lineTo (in);
            }
        }
        // The fill closes a copy of the curve along the bottom; closing the original would also
        // stroke the sides and the base.
        auto area = output;
        area.lineTo (box.getRight(), bottom);
        area.lineTo (box.getX(), bottom);
        area.closeSubPath();
        g.setColour (c.shellCompMid.withAlpha (0.4f));
        g.fillPath (area);
        g.setColour (c.shellCompMid);
        g.strokePath (output, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        // createDashedStroke() returns the outlines of the dashes, hence the fill below instead of
        // a stroke. The 2 is the number of entries in dashes.
        juce::PathStrokeType (1.6f).createDashedStroke (dashed, input, dashes, 2);
        g.setColour (c.shellText);
        g.fillPath (dashed);

        g.setColour (c.shellAccentAlert);
        g.fillRect (juce::Rectangle<float> (box.getX(), yOf ((float) ceilingKnob.getValue()) - 1.0f, box.getWidth(), 2.0f));
    }
    g.setColour (c.shellBorder);
    g.drawRect (box, 2.0f);
}

void CompOutputCard::paintFull (juce::Graphics& g, float x0, float y0, float w, float h)
{
    const auto& c = activeLegacyColours();
    // The first 40 px hold the row labels. Bars, dB numbers and ceiling marker share this left
    // edge and width, so one level falls on the same x in all of them.
    const float D = x0 + 40.0f, W = x0 + w - D;

    const auto levelRow = [&] (const juce::String& label, float level, juce::Colour barColour, float rowY) {
        g.setColour (c.shellText);
        g.setFont (bold (15.0f));
        drawUnshortenedText (g, label, { x0, rowY, 40.0f, 28.0f }, juce::Justification::centredLeft);
        const juce::Rectangle<float> box (D, rowY, W, 28.0f);
        g.setColour (c.shellCard);
        g.fillRect (box);
        const float L = W * levelFraction (level);
        // The fill is inset by 2 px on each side. For 2 < L < 4 its width is held at 0 and just
        // the end mark shows; at or below 2 the box stays empty.
        if (L > 2.0f)
        {
            g.setColour (barColour);
            g.fillRect (juce::Rectangle<float> (D + 2.0f, rowY + 2.0f, std::max (L - 4.0f, 0.0f), 24.0f));
            g.setColour (c.shellText);
            g.fillRect (juce::Rectangle<float> (D + L - 2.0f, rowY + 2.0f, 3.0f, 24.0f));
        }
        g.setColour (c.shellBorder);
        g.drawRect (box, 2.0f);
        g.setColour (c.shellText);
        g.setFont (plain (10.0f));
        // A level falling from -60 towards the -120 floor passes -90 after about 0.2 s, and the
        // text then changes to "-inf".
        const auto text = level <= -90.0f ? juce::String ("-inf") : juce::String (level, 1) + " dB";
        drawUnshortenedText (g, text, box.reduced (6.0f, 0.0f), juce::Justification::centredRight);
    };

    const float inY = y0 + 4.0f, outY = inY + 46.0f;
    levelRow ("In", smoothedInput, c.shellTextDim.withAlpha (0.4f), inY);
    levelRow ("Out", smoothedOutput, c.shellCompMid, outY);

    g.setColour (c.shellTextDim);
    g.setFont (plain (10.0f));
    for (int db : { -48, -36, -24, -12, -6, 0 })
    {
        const float x = D + W * levelFraction ((float) db);
        drawUnshortenedText (g, juce::String (db), { x - 14.0f, outY + 32.0f, 28.0f, 12.0f }, juce::Justification::centred);
    }

    // The marker sits on the output bar, in the 18 px gap above it, and its line runs 2 px past
    // the bar at both ends.
    const float cx = D + W * levelFraction ((float) ceilingKnob.getValue());
    juce::Path triangle;
    triangle.addTriangle (cx - 7.0f, outY - 12.0f, cx + 7.0f, outY - 12.0f, cx, outY - 2.0f);
    g.setColour (c.shellControlActive);
    g.fillPath (triangle);
    g.setColour (c.shellText);
    g.strokePath (triangle, juce::PathStrokeType (2.0f));
    g.fillRect (juce::Rectangle<float> (cx - 1.5f, outY - 2.0f, 3.0f, 32.0f));

    const float bottomY = y0 + h - 24.0f;
    // What is left between the scale and the bottom row: h - 136. With h = 228 the history gets 92
    // px; up to h = 166 it is left out.
    const float T = outY + 52.0f, K = bottomY - 10.0f - T;
    if (K > 30.0f)
    {
        paintHistory (g, { D, T, W, K }, K);
        g.setFont (plain (10.0f));
        g.setColour (c.shellTextDim);
        drawUnshortenedText (g, "In", { x0, T + 2.0f, 34.0f, 12.0f }, juce::Justification::centredLeft);
        g.setColour (c.shellText);
        g.fillRect (juce::Rectangle<float> (x0, T + 16.0f, 22.0f, 2.0f));
        g.setColour (c.shellTextDim);
        drawUnshortenedText (g, "Out", { x0, T + 24.0f, 34.0f, 12.0f }, juce::Justification::centredLeft);
        g.setColour (c.shellCompMid);
        g.fillRect (juce::Rectangle<float> (x0, T + 38.0f, 22.0f, 3.0f));
    }

    const auto onActive = pillTextColour (c.shellControlActive, ThemeManager::instance().colour ("text.onActive"));
    drawValuePill (g, gainText(), D, bottomY, c.shellControlActive, onActive, 13.0f);

    // An unlit badge keeps its place and changes colours only, so the row does not shift when
    // limiting starts. The offset 154 below is two widths of 72 plus a gap of 10.
    const auto badge = [&] (const juce::String& text, float x, bool lit, juce::Colour litFill, juce::Colour litText) {
        const juce::Rectangle<float> r (x, bottomY, 72.0f, 23.0f);
        g.setColour (lit ? litFill : c.shellCard);
        g.fillRect (r);
        g.setColour (c.shellBorder);
        g.drawRect (r, 2.0f);
        g.setColour (lit ? litText : c.shellTextDim);
        g.setFont (bold (12.0f));
        drawUnshortenedText (g, text, r, juce::Justification::centred);
    };
    badge ("Auto", x0 + w - 72.0f, autoGainSwitch.getToggleState(), c.shellControlActive, onActive);
    badge ("Limit", x0 + w - 154.0f, isLimiting(), c.shellAccentAlert, pillTextColour (c.shellAccentAlert, c.shellCard));
}

void CompOutputCard::paintLow (juce::Graphics& g, float x0, float y0, float w, float h)
{
    const auto& c = activeLegacyColours();
    // The waveform panel takes 36% of the width, capped at 118 px, which is reached at w of about
    // 328.
    const float gw = std::min ({ w, 0.36f * w, 118.0f });
    const juce::Rectangle<float> panel (x0 + w - gw, y0, gw, h);

    g.setColour (c.shellCard);
    g.fillRect (panel);
    const float mid = y0 + h / 2.0f, e = h / 2.0f - 3.0f;
    // Samples are linear, so the ceiling is converted from dB to amplitude: -6 dB becomes about
    // 0.5. The 3 px taken off e keep a full-scale sample inside the frame.
    const float ceiling = std::pow (10.0f, (float) ceilingKnob.getValue() / 20.0f);
    const auto yOf = [&] (float v) { return mid - juce::jlimit (-1.0f, 1.0f, v) * e; };
    g.setColour (c.shellText.withAlpha (0.12f));
    for (float v : { 0.0f, 0.7f * ceiling, -0.7f * ceiling })
        g.fillRect (juce::Rectangle<float> (panel.getX(), yOf (v) - 0.5f, gw, 1.0f));
    g.setColour (c.shellAccentAlert);
    for (float v : { ceiling, -ceiling })
        g.fillRect (juce::Rectangle<float> (panel.getX(), yOf (v) - 1.0f, gw, 2.0f));

    // One point would make the divisor waveformCount - 1 zero.
    if (waveformCount > 1)
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panel.reduced (1.0f).toNearestInt());
        juce::Path curve;
        for (int i = 0; i < waveformCount; ++i)
        {
            const juce::Point<float> p (panel.getX() + (float) i * gw / (float) (waveformCount - 1), yOf (waveform[(size_t) i]));
            if (i == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }
        // Closed along the zero line, not the bottom, so positive and negative halves both fill
        // towards the middle.
        auto area = curve;
        area.lineTo (panel.getRight(), mid);
        area.lineTo (panel.getX(), mid);
        area.closeSubPath();
        g.setColour (c.shellCompMid.withAlpha (0.3f));
        g.fillPath (area);
        g.setColour (c.shellCompMid);
        g.strokePath (curve, juce::PathStrokeType (2.0f));

        g.setColour (c.shellAccentAlert);
        // Marks the part of a sample beyond 70% of the ceiling. With a ceiling of 0.5 the limit is
        // 0.35, and a sample of 0.45 gets a bar from 0.35 to 0.45. This depends on the waveform
        // alone, not on isLimiting().
        const float knee = 0.7f * ceiling;
        for (int i = 0; i < waveformCount; ++i)
        {
            const float v = waveform[(size_t) i];
            if (std::abs (v) <= knee)
                continue;
            const float x = panel.getX() + (float) i * gw / (float) (waveformCount - 1);
            const float from = yOf (v > 0.0f ? knee : -knee), to = yOf (v);
            g.fillRect (juce::Rectangle<float> (x - 1.5f, std::min (from, to), 3.0f, std::abs (to - from)));
        }
    }
    g.setColour (c.shellBorder);
    g.drawRect (panel, 2.0f);

    const float historyWidth = w - gw - std::min (w - gw, 8.0f);
    // The 2 px taken off put 0 dB below the top edge, so a ceiling line at 0 dB is not fully
    // covered by the border.
    if (historyWidth > 0.0f)
        paintHistory (g, { x0, y0, historyWidth, h }, h - 2.0f);

    const auto onActive = pillTextColour (c.shellControlActive, ThemeManager::instance().colour ("text.onActive"));
    drawValuePill (g, gainText(), x0 + 4.0f, y0 + 4.0f, c.shellControlActive, onActive, 11.0f);

    // Unlike the badge of the full layout, this tag is absent while nothing is limited.
    if (isLimiting())
    {
        const juce::Rectangle<float> tag (panel.getX() + gw / 2.0f - 26.0f, y0 + 4.0f, 52.0f, 20.0f);
        g.setColour (c.shellAccentAlert);
        g.fillRect (tag);
        g.setColour (c.shellBorder);
        g.drawRect (tag, 2.0f);
        g.setColour (pillTextColour (c.shellAccentAlert, c.shellCard));
        g.setFont (bold (11.0f));
        drawUnshortenedText (g, "Limit", tag, juce::Justification::centred);
    }
}

void CompOutputCard::resized()
{
    ZEM_PROFILE_ZONE ("CompOutputCard::resized");
    auto inner = getLocalBounds().reduced (14);
    // Keeps the sizes at zero or more when the card is smaller than its margins; the min() steps
    // below rely on that.
    inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));
    const int header = std::min (inner.getHeight(), 30);
    auto headerRow = inner.removeFromTop (header);
    const int switchWidth = std::max (0, std::min (autoGainSwitch.getPreferredWidth(), inner.getWidth() - 32));
    const int switchHeight = std::min (24, header);
    autoGainSwitch.setBounds (headerRow.getRight() - switchWidth, headerRow.getY() + (header - switchHeight) / 2,
                              switchWidth, switchHeight);

    inner.removeFromTop (std::min (10, inner.getHeight()));
    const int R = inner.getHeight();
    // From R = 165 on, 104 px are kept for the 12 px gap and the 92 px knob row: R = 352 gives a
    // picture of 248. Below that the picture takes up to 60 px first and the knobs shrink: R = 100
    // leaves them 28.
    meterArea = inner.removeFromTop (R >= 165 ? R - 104 : std::min (R, 60));
    inner.removeFromTop (std::min (12, inner.getHeight()));
    layoutKnobRow ({ &outputKnob, &widthKnob, &ceilingKnob }, inner.removeFromTop (std::min (92, inner.getHeight())));
}

} // namespace zem::ui
