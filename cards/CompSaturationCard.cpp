/*
 * Models a saturation curve from the controls and draws everything from it: a console, tape or
 * tube picture, the curve itself, its harmonics and, when low, the shaped waveform. A stored meter
 * reading is smoothed on each timer tick, which also advances the animation clock and the reel
 * angles. Painting derives a level and a heat value once from the smoothed meter and the controls
 * and hands them to the drawing methods, so the parts of one frame agree. The drawing methods are
 * const and change no state; motion comes from advance() alone.
 */
#include "cards/CompSaturationCard.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace zem::ui
{

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float floorDb = -120.0f;
// Much shorter than the 60 ms tick, so one tick closes 1 - exp(-1.5), about 78%, of the distance:
// the glow follows the sound closely and loses just the hardest jumps.
constexpr double meterSmoothingSeconds = 0.04;
// After a stall the clock and the reels move on by at most this much, so the picture continues
// instead of leaping.
constexpr double maxStepSeconds = 0.1;
constexpr float tapeSpeed = 34.0f; // pixels per second along the tape

juce::Font bold (float h) { return uiFont (h).boldened(); }

// The result is a position within a cycle for negative input too: -0.25 gives 0.75, where fmod
// would give -0.25.
float frac (float x) noexcept { return x - std::floor (x); }

// c is a linear gain and each curve passes through zero. The default is symmetric and so makes odd
// harmonics only. Case 1 adds a small square term: at c = 1 the ends are about 0.55 and -0.51.
// Case 2 shifts the input by 0.28 and subtracts the value at rest, without which silence would
// give an offset; its ends are about 0.58 and -0.89. The unequal halves bring in even harmonics.
float shape (float x, int model, float c) noexcept
{
    switch (model)
    {
        case 1: return std::atan (0.08f * c * x * x + 1.1f * c * x) / (pi / 2.0f);
        case 2: return std::tanh (c * (x + 0.28f)) - std::tanh (0.28f * c);
        default: return std::tanh (c * x);
    }
}

// Fills with the colour set beforehand, because the dashed path holds the outlines of the dashes
// at the given thickness.
void strokeDashed (juce::Graphics& g, const juce::Path& path, float thickness, float on, float off)
{
    juce::Path dashed;
    const float pattern[] = { on, off };
    juce::PathStrokeType (thickness).createDashedStroke (dashed, path, pattern, 2);
    g.fillPath (dashed);
}
} // namespace

CompSaturationCard::CompSaturationCard()
{
    // Sent without notification and before onClick is attached, so starting switched on is not
    // reported as a change.
    enableSwitch.setToggleState (true, juce::dontSendNotification);
    modeSelector.setCompact (true);

    const auto arc = [] { return activeLegacyColours().shellCompHigh; };
    driveKnob.setRange (0.0, 18.0, 0.1, false);
    driveKnob.defaultValue = 4.0;
    driveKnob.setValue (4.0, false);
    driveKnob.setValueFormatter ([] (double v) { return formatDb (v, 1, true); });
    toneKnob.setRange (2000.0, 20000.0, 0.0, true);
    toneKnob.defaultValue = 18000.0;
    toneKnob.setValue (18000.0, false);
    toneKnob.setValueFormatter ([] (double v) { return frequencyText (v); });
    mixKnob.setRange (0.0, 100.0, 1.0, false);
    mixKnob.defaultValue = 100.0;
    mixKnob.setValue (100.0, false);
    mixKnob.setValueFormatter ([] (double v) { return percentText (v); });

    // As the values are already set, nothing before this loop can call userChanged() through a
    // knob.
    for (auto* knob : { &driveKnob, &toneKnob, &mixKnob })
    {
        knob->setArcColourSource (arc);
        knob->onChange = [this] (double) { userChanged(); };
        addAndMakeVisible (*knob);
    }
    enableSwitch.setTooltip ("Switch the saturation on or off");
    modeSelector.setTooltip ("Saturation character");
    driveKnob.setTooltip ("Drive: how hard the master is pushed into saturation");
    toneKnob.setTooltip ("Tone: the highs above this are softened");
    mixKnob.setTooltip ("Saturated sound against the dry one");
    enableSwitch.onClick = [this] { userChanged(); };
    modeSelector.onChange = [this] (int) { userChanged(); };
    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (modeSelector);
    // Runs resized() at once, so pictureArea and the children's bounds exist before the first tick
    // or paint.
    setSize (440, 420);
}

// Ends the ticks before the members that timerCallback() works on are destroyed.
CompSaturationCard::~CompSaturationCard()
{
    stopTimer();
}

// Repaints the whole card without waiting for a tick, since curve, heat and harmonics are computed
// from the controls while painting. Then it tells the owner, if a callback is set.
void CompSaturationCard::userChanged()
{
    repaint();
    if (onChange)
        onChange();
}

// Maps the selector to a model that shape() and paint() both understand: no selection (a negative
// index) becomes 0, and anything above 2 becomes 2.
int CompSaturationCard::getMode() const noexcept
{
    const int index = modeSelector.getSelectedIndex();
    return index < 0 ? 0 : std::min (index, 2);
}

// An infinite or NaN reading would spoil the smoothed value for good, as each step builds on the
// last. The floor of -120 dB becomes a level of 0.000001, which is dark in practice.
void CompSaturationCard::setMeter (float db)
{
    meterLevel = std::isfinite (db) ? db : floorDb;
    startAnimation();
}

// The points are kept as they come; painting sends them through transferAt() itself, so a turned
// knob reshapes the waveform already stored.
void CompSaturationCard::pushWaveform (const float* samples, int count)
{
    waveformCount = decimateWaveform (samples, count, waveform);
}

// Drive first becomes a gain, then the curve is scaled so that its larger end is 1, lowered by k
// and blended with the straight line. At 18 dB and full amount the default curve ends at 0.58; at
// half amount it ends at 0.5 * 0.58 + 0.5 = 0.79. An amount of 0 returns x unchanged.
float CompSaturationCard::transfer (float x, int model, float driveDb, float amountNow) noexcept
{
    const float c = std::pow (10.0f, driveDb / 20.0f);
    // Both ends are measured because two of the curves are asymmetric; the small constant keeps
    // the division below defined.
    const float n = std::max ({ 1.0e-6f, std::abs (shape (-1.0f, model, c)), std::abs (shape (1.0f, model, c)) });
    // Lowers the output as the gain grows, since a driven curve is louder: 1 at 0 dB, about 0.87
    // at 4 dB and 0.58 at 18 dB.
    const float k = std::min (1.0f, 0.65f / std::sqrt (c) + 0.35f);
    return shape (x, model, c) / n * k * amountNow + (1.0f - amountNow) * x;
}

// Switching off equals a mix of 0, so the curve turns into a straight line without a special case
// in the drawing code.
float CompSaturationCard::amount() const noexcept
{
    return enableSwitch.getToggleState() ? (float) mixKnob.getValue() / 100.0f : 0.0f;
}

// Reads the controls on every call, so the picture always matches their present state. The tone
// knob has no part in this curve.
float CompSaturationCard::transferAt (float x) const noexcept
{
    return transfer (x, getMode(), (float) driveKnob.getValue(), amount());
}

// Converts the smoothed dB value to amplitude: -12 dB gives about 0.25, and readings above 0 dB
// are held at 1.
float CompSaturationCard::level() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, std::pow (10.0f, smoothedMeter / 20.0f));
}

// Drive counts for up to 0.85 and level for up to 0.35, clamped to 1. At a drive of 4 dB and a
// level of 0.25 this is 0.189 + 0.088, shown as 28%. The mix does not enter, but the switch does:
// off means cold.
float CompSaturationCard::heat() const noexcept
{
    if (! enableSwitch.getToggleState())
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (float) driveKnob.getValue() / 18.0f * 0.85f + level() * 0.35f);
}

// Sends one sine cycle through the curve and measures its first eight harmonics with a plain
// Fourier sum. The results are relative to the first, which therefore reads 0 dB. paintHarmonics()
// calls this on each paint, at a cost of 8 * 64 complex steps.
std::array<float, 8> CompSaturationCard::harmonicLevels() const noexcept
{
    std::array<float, 64> x {};
    // The sine is as loud as the signal, as a curve bends loud input more. The lower limit of 0.05
    // keeps a meaningful spectrum in silence.
    const float drive = juce::jlimit (0.05f, 1.0f, level());
    // Exactly one cycle fits the 64 samples, so each harmonic falls into its own sum and none
    // leaks into its neighbours.
    for (int k = 0; k < 64; ++k)
        x[(size_t) k] = transferAt (std::sin (2.0f * pi * (float) k / 64.0f) * drive);
    std::array<float, 8> magnitudes {};
    for (int h = 1; h <= 8; ++h)
    {
        std::complex<float> sum {};
        for (int k = 0; k < 64; ++k)
            sum += x[(size_t) k] * std::polar (1.0f, -2.0f * pi * (float) (h * k) / 64.0f);
        // The magnitude drops the phase, which the bars do not show; h starts at 1, hence the
        // shifted index.
        magnitudes[(size_t) h - 1] = std::abs (sum);
    }
    std::array<float, 8> db {};
    for (size_t h = 0; h < 8; ++h)
    {
        // A ratio of 0.1 becomes -20 dB. The two guards avoid a division by zero and the logarithm
        // of zero, and set -120 dB instead.
        const float ratio = magnitudes[0] > 0.0f ? magnitudes[h] / magnitudes[0] : 0.0f;
        db[h] = ratio <= 1.0e-6f ? -120.0f : 20.0f * std::log10 (ratio);
    }
    return db;
}

// Covers showing; on hiding the call has no effect and the next tick ends the timer.
void CompSaturationCard::visibilityChanged()
{
    startAnimation();
}

// The picture moves only while it shows: hidden, the timer stops, and the
// next reading (the page feeds one only while it shows) or showing starts it.
void CompSaturationCard::startAnimation()
{
    // Without the running check each reading would restart the 60 ms wait, and frequent readings
    // could hold off the tick for good.
    if (isShowing() && ! isTimerRunning())
    {
        // Keeps the hidden time out of the first step.
        lastTickMs = juce::Time::getMillisecondCounterHiRes();
        startTimer (60);
    }
}

// Stopping here rather than on a hide event also covers a hidden parent, which isShowing() takes
// into account.
void CompSaturationCard::timerCallback()
{
    ZEM_PROFILE_ZONE ("CompSaturationCard::timerCallback");
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (! isShowing())
    {
        lastTickMs = now;
        stopTimer();
        return;
    }
    advance (now);
}

// Takes the clock value as an argument and works from the difference to the last one, so calls
// must come in time order; a step backwards counts as 0.
void CompSaturationCard::advance (double nowMs)
{
    const auto dt = juce::jlimit (0.0, maxStepSeconds, (nowMs - lastTickMs) / 1000.0);
    lastTickMs = nowMs;
    smoothedMeter += (meterLevel - smoothedMeter) * (float) (1.0 - std::exp (-dt / meterSmoothingSeconds));
    // Sums the limited steps instead of using the clock itself, so waves, sparks and the tape
    // signal resume where they stood when the card shows again.
    animationTime += dt;
    // Estimates the reel radius from the whole picture area, as the region that paintTape() gets
    // is known only while painting.
    const double s = std::min (0.3 * pictureArea.getHeight(), 0.12 * pictureArea.getWidth());
    if (s > 1.0)
    {
        // The angle is the tape distance divided by the radius of the wound tape, so the smaller
        // pack turns faster. With s = 49.4, a tick of 60 ms moves 2.04 px: 0.048 rad on the left
        // and 0.074 on the right. The shares 0.86 and 0.56 must match those in paintTape(); the
        // check on s avoids dividing by nearly zero.
        leftReelPhase -= dt * tapeSpeed / (0.86 * s);
        rightReelPhase -= dt * tapeSpeed / (0.56 * s);
    }
    repaint (pictureArea);
}

void CompSaturationCard::paintConsole (juce::Graphics& g, juce::Rectangle<float> region, bool low, float heatNow,
                                       float levelNow) const
{
    const auto& c = activeLegacyColours();
    const auto accent = c.shellCompHigh;
    // Also undoes the quarter turn below, which would otherwise rotate whatever is drawn next.
    juce::Graphics::ScopedSaveState state (g);
    juce::Rectangle<float> frame = region;
    float size, grow, growStep;
    if (low)
    {
        // Turned a quarter about the region's centre: drawn into a rectangle of swapped sides.
        g.addTransform (juce::AffineTransform::rotation (pi / 2.0f, region.getCentreX(), region.getCentreY()));
        // A region of 200 x 60 becomes a frame of 60 x 200 around the same centre, which covers
        // the region again once turned. The size is then min(184 / 0.62, 44) = 44, leaving 8 px on
        // either side.
        frame = juce::Rectangle<float> (region.getHeight(), region.getWidth()).withCentre (region.getCentre());
        size = std::max (0.0f, std::min ((frame.getHeight() - 16.0f) / 0.62f, frame.getWidth() - 16.0f));
        grow = 3.0f;
        growStep = 2.5f;
    }
    else
    {
        size = std::min (1.25f * region.getHeight(), 0.82f * region.getWidth());
        grow = 10.0f;
        growStep = 12.0f;
    }
    auto body = juce::Rectangle<float> (size, 0.62f * size).withCentre (frame.getCentre());
    if (! low)
        body = body.translated (0.0f, 10.0f);

    // Three dashed rings spread outwards and fade by a quarter each. With no heat they stay
    // faintly visible at 0.12, 0.09 and 0.06; at full heat and level the inner one reaches 0.62.
    for (int i = 0; i < 3; ++i)
    {
        const float gx = grow + growStep * (float) i;
        juce::Path ring;
        ring.addEllipse (body.expanded (gx, 0.7f * gx));
        g.setColour (accent.withAlpha (juce::jlimit (0.0f, 1.0f, (1.0f - 0.25f * (float) i) * (0.5f * heatNow * levelNow + 0.12f))));
        strokeDashed (g, ring, 1.4f, 2.0f, 6.0f);
    }

    g.setColour (c.shellSliderTrack);
    g.fillRect (body);
    g.setColour (c.shellText.withAlpha (0.25f));
    for (float y = body.getY() + 3.0f; y < body.getBottom(); y += 3.0f)
        g.fillRect (juce::Rectangle<float> (body.getX(), y, body.getWidth(), 1.0f));

    const float windowTop = body.getY() + 0.2f * body.getHeight(), windowHeight = 0.6f * body.getHeight();
    // The windows span 0.16 to 0.42 and 0.58 to 0.84 of the body width. The lamp fills the space
    // between and is widened by 6 px over their edges, so it has to be drawn after them.
    for (float x : { body.getX() + 0.16f * size, body.getRight() - 0.16f * size - 0.26f * size })
    {
        const juce::Rectangle<float> window (x, windowTop, 0.26f * size, windowHeight);
        g.setColour (c.shellElevated);
        g.fillRect (window);
        g.setColour (c.shellText);
        g.drawRect (window, 1.5f);
    }
    const auto lamp = juce::Rectangle<float> (body.getX() + 0.42f * size, windowTop, 0.16f * size, windowHeight).expanded (6.0f);
    // Heat shifts the lamp towards the alert colour by at most 60%.
    g.setColour (accent.interpolatedWith (c.shellAccentAlert, 0.6f * heatNow));
    g.fillRoundedRectangle (lamp, 4.0f);
    {
        // The stripes need the rounded shape as a clip; the scope ends before the outline, which
        // would otherwise lose its outer half.
        juce::Graphics::ScopedSaveState stripes (g);
        juce::Path clip;
        clip.addRoundedRectangle (lamp, 4.0f);
        g.reduceClipRegion (clip);
        g.setColour (c.shellText.withAlpha (0.35f));
        for (float x = lamp.getX() + 3.0f; x < lamp.getRight(); x += 3.0f)
            g.fillRect (juce::Rectangle<float> (x, lamp.getY(), 1.0f, lamp.getHeight()));
    }
    g.setColour (c.shellText);
    g.drawRoundedRectangle (lamp, 4.0f, 2.0f);
    g.drawRect (body, 2.0f);
    for (auto corner : { body.getTopLeft() + juce::Point<float> (7.0f, 7.0f), body.getTopRight() + juce::Point<float> (-7.0f, 7.0f),
                         body.getBottomLeft() + juce::Point<float> (7.0f, -7.0f), body.getBottomRight() + juce::Point<float> (-7.0f, -7.0f) })
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (corner));

    // Four rising lines above the body, between 20 px tall in the cold and 60 px at full heat. The
    // clock moves the sine and the index shifts it, so the lines do not sway together. The low
    // layout leaves them out.
    if (! low && heatNow > 0.02f)
    {
        g.setColour (c.shellAccentAlert.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f * heatNow + 0.15f)));
        for (int i = 0; i < 4; ++i)
        {
            juce::Path wave;
            for (int j = 0; j <= 16; ++j)
            {
                const float x = lamp.getX() + (0.15f + 0.7f * (float) i / 3.0f) * lamp.getWidth()
                              + 3.0f * (heatNow + 0.4f) * std::sin (7.0f * (float) j / 16.0f - 4.0f * (float) animationTime + (float) i);
                const float y = body.getY() - 6.0f - ((float) j / 16.0f) * 40.0f * (heatNow + 0.5f);
                if (j == 0)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }
            g.strokePath (wave, juce::PathStrokeType (1.6f));
        }
    }
}

void CompSaturationCard::paintTape (juce::Graphics& g, juce::Rectangle<float> region, float heatNow, float levelNow) const
{
    const auto& c = activeLegacyColours();
    const auto accent = c.shellCompHigh;
    // The reel centres are half the region's width apart, so a radius of at most 0.2 of the width
    // keeps the reels from touching.
    const float r = std::min (0.3f * region.getHeight(), 0.2f * region.getWidth());
    const float reelY = region.getY() + r + 8.0f;
    const float leftX = region.getX() + 0.25f * region.getWidth(), rightX = region.getX() + 0.75f * region.getWidth();

    // wound is the share of the reel radius that carries tape. The pack is drawn before the hub,
    // which covers its middle, and three spokes 120 degrees apart make the turning visible.
    const auto reel = [&] (float cx, float wound, double phase) {
        const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ cx, reelY });
        g.setColour (c.shellCard);
        g.fillEllipse (disc);
        g.setColour (c.shellText);
        g.drawEllipse (disc, 2.0f);
        g.setColour (c.shellText.withAlpha (0.8f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * wound * r, 2.0f * wound * r).withCentre ({ cx, reelY }));
        const auto hub = juce::Rectangle<float> (0.84f * r, 0.84f * r).withCentre ({ cx, reelY });
        g.setColour (c.shellSliderTrack);
        g.fillEllipse (hub);
        g.setColour (c.shellText);
        g.drawEllipse (hub, 1.5f);
        for (int s = 0; s < 3; ++s)
        {
            const float start = (float) phase + (float) s * 2.0f * pi / 3.0f;
            juce::Path spoke;
            spoke.addPieSegment (hub, start, start + 0.9f, 0.4f);
            g.setColour (c.shellElevated);
            g.fillPath (spoke);
            g.setColour (c.shellText);
            g.strokePath (spoke, juce::PathStrokeType (1.2f));
        }
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ cx, reelY }));
    };
    reel (leftX, 0.86f, leftReelPhase);
    reel (rightX, 0.56f, rightReelPhase);

    // Kept at least 30 px above the lower edge, so the head, which ends 24 px below the roller's
    // centre, stays inside the region.
    const float rollerY = std::min (reelY + r + 34.0f, region.getBottom() - 30.0f);
    const float leftRoller = leftX - 0.55f * r, rightRoller = rightX + 0.55f * r;
    const float tapeY = rollerY + 6.0f;

    // Runs from the outer edge of the left pack, around both rollers and up to the edge of the
    // right one. The control points of the curves lie at the corners, which rounds each bend by 6
    // px.
    juce::Path tape;
    tape.startNewSubPath (leftX - 0.86f * r, reelY);
    tape.lineTo (leftRoller - 6.0f, rollerY);
    tape.quadraticTo (leftRoller - 6.0f, tapeY, leftRoller, tapeY);
    tape.lineTo (rightRoller, tapeY);
    tape.quadraticTo (rightRoller + 6.0f, tapeY, rightRoller + 6.0f, rollerY);
    tape.lineTo (rightX + 0.56f * r, reelY);
    g.setColour (c.shellText.withAlpha (0.85f));
    g.strokePath (tape, juce::PathStrokeType (3.0f));

    for (float x : { leftRoller, rightRoller })
    {
        const auto roller = juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ x, rollerY });
        g.setColour (c.shellSliderTrack);
        g.fillEllipse (roller);
        g.setColour (c.shellText);
        g.drawEllipse (roller, 1.5f);
    }

    const juce::Rectangle<float> head (region.getCentreX() - 16.0f, tapeY, 32.0f, 18.0f);
    if (heatNow > 0.02f)
    {
        g.setColour (accent.withAlpha (0.25f * heatNow));
        g.fillEllipse (head.expanded (12.0f * heatNow, 8.0f * heatNow));
    }
    // Cold, the head is mixed with 60% of the card colour; at full heat the accent remains alone.
    g.setColour (accent.interpolatedWith (c.shellCard, juce::jlimit (0.0f, 1.0f, 0.6f - 0.6f * heatNow)));
    g.fillRoundedRectangle (head, 3.0f);
    g.setColour (c.shellText);
    g.drawRoundedRectangle (head, 3.0f, 2.0f);

    const float from = head.getRight() + 4.0f, to = rightRoller - 10.0f;
    // The signal is drawn only behind the head, on its right side; in a narrow region there is no
    // room for it and it is left out.
    if (to > from)
    {
        juce::Path signal;
        // At least 0.15, so a small wave is visible even in silence.
        const float drive = juce::jlimit (0.15f, 1.0f, levelNow);
        for (int i = 0; i <= 40; ++i)
        {
            const float u = (float) i / 40.0f;
            // The sine passes through the same curve as the graph, so drive visibly flattens its
            // tops. Subtracting the clock term makes it travel to the right, with the tape.
            const float y = tapeY - 5.0f - 4.0f * transferAt (std::sin (18.0f * u - 6.0f * (float) animationTime) * drive);
            if (i == 0)
                signal.startNewSubPath (from + u * (to - from), y);
            else
                signal.lineTo (from + u * (to - from), y);
        }
        g.setColour (accent);
        g.strokePath (signal, juce::PathStrokeType (1.5f));
    }
}

void CompSaturationCard::paintTube (juce::Graphics& g, juce::Rectangle<float> region, float heatNow) const
{
    const auto& c = activeLegacyColours();
    const auto accent = c.shellCompHigh;
    const float e = std::min (0.55f * region.getHeight(), 0.42f * region.getWidth());
    // The 22 px taken off make room under the glass for the base of 16 px and the pins of 5 px.
    const float height = std::min (1.9f * e, region.getHeight() - 8.0f) - 22.0f;
    // A tiny region would give negative sizes, so nothing is drawn there.
    if (e <= 0.0f || height <= 0.0f)
        return;
    const juce::Rectangle<float> glass (region.getCentreX() - e / 2.0f, region.getY() + 4.0f, e, height);
    const juce::Point<float> glow (glass.getCentreX(), glass.getY() + 0.58f * height);

    if (heatNow > 0.02f)
    {
        // A radial gradient that reaches zero at 0.6 * e, the radius of the ellipse filled with
        // it, so the glow has no visible rim.
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.55f * heatNow), glow, accent.withAlpha (0.0f),
                                                 glow.translated (0.6f * e, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (1.2f * e, 1.2f * e).withCentre (glow));
    }
    juce::Path envelope;
    // Rounds the upper corners alone, by half the width, which forms the dome. The same path is
    // stroked near the end, over the inner parts.
    envelope.addRoundedRectangle (glass.getX(), glass.getY(), e, height, e / 2.0f, e / 2.0f, true, true, false, false);
    g.setColour (c.shellCard.withAlpha (0.55f));
    g.fillPath (envelope);

    const juce::Rectangle<float> highlight (glass.getX() + 0.18f * e, glass.getY() + 6.0f, 0.64f * e, 0.28f * e);
    g.setGradientFill (juce::ColourGradient (c.shellSliderTrack.brighter (0.4f), highlight.getTopLeft(),
                                             c.shellSliderTrack.darker (0.5f), highlight.getBottomLeft(), false));
    g.fillEllipse (highlight);

    const float plateHeight = 0.42f * height;
    for (float dx : { -0.26f * e, 0.26f * e })
    {
        const auto plate = juce::Rectangle<float> (0.18f * e, plateHeight).withCentre (glow.translated (dx, 0.0f));
        g.setColour (c.shellSliderTrack.darker (0.3f));
        g.fillRect (plate);
        g.setColour (c.shellText);
        g.drawRect (plate, 1.5f);
    }

    // From 6 sparks when cold to 16 at full heat. None is stored: each position follows from the
    // index and the clock.
    const int sparks = 6 + (int) std::floor (10.0f * heatNow);
    for (int i = 0; i < sparks; ++i)
    {
        // u runs from 0 to 1 and starts over, faster with more heat. Steps of 0.618 spread the
        // starting points: 0, 0.618, 0.236 and so on.
        const float u = frac ((float) animationTime * (1.6f * heatNow + 0.8f) + 0.618f * (float) i);
        // Even sparks go left and odd ones right, up to 0.17 * e, which is the inner edge of the
        // plates (0.26 - 0.09).
        const float x = glow.x + (i % 2 == 0 ? -1.0f : 1.0f) * u * 0.17f * e;
        const float y = glow.y + (frac (0.618f * 7.0f * (float) i) - 0.5f) * 0.8f * plateHeight;
        g.setColour (accent.withAlpha (juce::jlimit (0.0f, 1.0f, (1.0f - 0.5f * u) * 0.7f * heatNow + 0.3f)));
        g.fillEllipse (juce::Rectangle<float> (3.2f, 3.2f).withCentre ({ x, y }));
    }

    juce::Path filament;
    const float span = 0.84f * plateHeight;
    // Nine points alternate 3 px left and right of the centre and so form a zigzag of eight
    // strokes.
    for (int i = 0; i < 9; ++i)
    {
        const juce::Point<float> p (glow.x + (i % 2 == 0 ? -3.0f : 3.0f), glow.y - span / 2.0f + span * (float) i / 8.0f);
        if (i == 0)
            filament.startNewSubPath (p);
        else
            filament.lineTo (p);
    }
    // The full glow is reached at a heat of about 0.71, well before the maximum.
    g.setColour (c.shellText.interpolatedWith (accent.brighter (0.4f), std::min (1.4f * heatNow, 1.0f)));
    g.strokePath (filament, juce::PathStrokeType (2.0f));

    // Starts below the dome, where the side of the glass is straight; a short tube may have no
    // such part.
    const float shineTop = glass.getY() + e / 2.0f, shineBottom = glass.getBottom() - 12.0f;
    if (shineBottom > shineTop)
    {
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (glass.getX() + 0.16f * e - 1.5f, shineTop, 3.0f, shineBottom - shineTop));
    }
    g.setColour (c.shellText);
    g.strokePath (envelope, juce::PathStrokeType (2.0f));

    const juce::Rectangle<float> base (glass.getX() + 6.0f, glass.getBottom(), std::max (0.0f, e - 12.0f), 16.0f);
    g.setColour (c.shellText.withAlpha (0.85f));
    g.fillRect (base);
    for (int p = 0; p < 4; ++p)
        g.fillRect (juce::Rectangle<float> (base.getX() + (float) (p + 1) * base.getWidth() / 5.0f - 1.5f, base.getBottom(), 3.0f, 5.0f));
}

// Plots input across and output upwards, both from -1 to 1, over 0.48 of the side from the centre,
// so a small margin remains. The box must be square: its width is used for both directions.
void CompSaturationCard::paintCurveBox (juce::Graphics& g, juce::Rectangle<float> box, float heatNow, float levelNow) const
{
    const auto& c = activeLegacyColours();
    const auto accent = c.shellCompHigh;
    const float e = box.getWidth();
    g.setColour (c.shellCard);
    g.fillRect (box);
    g.setColour (c.shellText.withAlpha (0.1f));
    for (float share : { 0.25f, 0.5f, 0.75f })
    {
        g.fillRect (juce::Rectangle<float> (box.getX() + share * e - 0.5f, box.getY(), 1.0f, e));
        g.fillRect (juce::Rectangle<float> (box.getX(), box.getY() + share * e - 0.5f, e, 1.0f));
    }
    const auto centre = box.getCentre();
    const auto at = [&] (float x) { return juce::Point<float> (centre.x + 0.48f * e * x, centre.y - 0.48f * e * transferAt (x)); };

    juce::Path curve, lit;
    for (int i = 0; i <= 120; ++i)
    {
        const float J = -1.0f + (float) i / 60.0f;
        i == 0 ? curve.startNewSubPath (at (J)) : curve.lineTo (at (J));
        // Collects the part of the curve the signal reaches. At a level of 0.251 these are the
        // points from -0.25 to 0.25, i = 45 to 75. The small tolerance keeps a point equal to the
        // level from being lost to rounding.
        if (std::abs (J) <= levelNow + 1.0e-6f)
            lit.isEmpty() ? lit.startNewSubPath (at (J)) : lit.lineTo (at (J));
    }
    g.setColour (c.shellText);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
    // Heat is 0 with the switch off, so the line then stays unlit.
    if (heatNow > 0.0f && ! lit.isEmpty())
    {
        g.setColour (accent);
        g.strokePath (lit, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (waveformCount > 1)
    {
        g.setColour (accent.withAlpha (0.55f));
        // Each second sample sits as a dot on the curve and shows where the sound spends its time.
        // The clamp keeps loud samples inside the box.
        for (int i = 0; i < waveformCount; i += 2)
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (at (juce::jlimit (-1.0f, 1.0f, waveform[(size_t) i]))));
    }
    if (levelNow > 0.01f)
    {
        const auto dot = juce::Rectangle<float> (10.0f, 10.0f).withCentre (at (levelNow));
        g.setColour (accent);
        g.fillEllipse (dot);
        g.setColour (c.shellBorder);
        g.drawEllipse (dot, 2.0f);
    }
    g.setColour (c.shellBorder);
    g.drawRect (box, 2.0f);
}

// The bars stand on a line space + 10 below the box, which is the bottom of the content area. They
// cover 60 dB: with a space of 69 px, a harmonic at -30 dB is 34.5 px tall. Weaker ones keep a
// stub of 2 px.
void CompSaturationCard::paintHarmonics (juce::Graphics& g, juce::Rectangle<float> box, float space) const
{
    const auto& c = activeLegacyColours();
    const auto levels = harmonicLevels();
    const float e = box.getWidth();
    const float baseline = box.getBottom() + space + 10.0f;
    for (int k = 0; k < 8; ++k)
    {
        const float h = std::max (2.0f, juce::jlimit (0.0f, 1.0f, levels[(size_t) k] / 60.0f + 1.0f) * space);
        const juce::Rectangle<float> bar (box.getX() + 3.0f + (float) k * e / 8.0f, baseline - h, std::max (0.0f, e / 8.0f - 6.0f), h);
        g.setColour (k == 0 ? c.shellText : c.shellCompHigh);
        g.fillRect (bar);
        g.setColour (c.shellBorder);
        g.drawRect (bar, 1.5f);
    }
}

void CompSaturationCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("CompSaturationCard::paint");
    const auto& c = activeLegacyColours();
    drawNumberedCardFrame (g, getLocalBounds(), orderNumber, "Saturation", true);

    const auto area = pictureArea.toFloat();
    drawPictureFrame (g, area);

    const float x0 = area.getX() + 10.0f, y0 = area.getY() + 10.0f;
    const float W = std::max (0.0f, area.getWidth() - 20.0f), H = std::max (0.0f, area.getHeight() - 20.0f);
    // A picture of 60 px leaves H = 40 and so shows its frame only; drawing starts at a picture
    // height of 64.
    if (H < 44.0f || W < 160.0f)
        return;
    const bool low = H < 100.0f;
    const float heatNow = heat(), levelNow = level();

    // The curve box is square. In the full layout 58 px stay free below it, of which the harmonics
    // get at least 48; in the low one it may use the whole height.
    const float e = low ? std::min (0.38f * W, H) : std::min (0.38f * W, H - 58.0f);
    const float d = x0 + W - e;
    juce::Rectangle<float> region;
    const juce::String heatText = "Heat " + juce::String ((int) std::lround (100.0f * heatNow)) + "%";
    if (low)
    {
        // Measured with the longest text, so the picture does not move sideways as the number
        // gains digits.
        const float left = x0 + textWidth (bold (11.0f), "Heat 100%") + 20.0f;
        region = { left, y0, std::max (0.0f, d - 10.0f - left), H };
    }
    else
    {
        region = { x0, y0, std::max (0.0f, d - 12.0f - x0), H - 34.0f };
    }

    {
        juce::Graphics::ScopedSaveState clip (g);
        // Holds rings, waves and glow inside the region; the pill and the curve box are drawn
        // after the scope and are not cut.
        g.reduceClipRegion (region.getSmallestIntegerContainer());
        // Drawn before the machine and so behind it: the stored waveform in pale and the same
        // points after the curve in colour. Values are held to 1.2, so overshoots still show a
        // little.
        if (low && waveformCount > 1)
        {
            juce::Path input, shaped;
            const float mid = region.getCentreY(), scale = 0.46f * region.getHeight();
            for (int i = 0; i < waveformCount; ++i)
            {
                const float L = juce::jlimit (-1.2f, 1.2f, waveform[(size_t) i]);
                const float x = region.getX() + (float) i * region.getWidth() / (float) (waveformCount - 1);
                i == 0 ? input.startNewSubPath (x, mid - scale * L) : input.lineTo (x, mid - scale * L);
                i == 0 ? shaped.startNewSubPath (x, mid - scale * transferAt (L)) : shaped.lineTo (x, mid - scale * transferAt (L));
            }
            g.setColour (c.shellText.withAlpha (0.25f));
            g.strokePath (input, juce::PathStrokeType (1.2f));
            g.setColour (c.shellCompHigh);
            g.strokePath (shaped, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        const int model = getMode();
        if (model == 1)
        {
            if (low)
            {
                juce::Graphics::ScopedSaveState scaled (g);
                // paintTape() uses fixed pixel sizes for rollers, head and gaps, which would not
                // fit a low region. It is therefore given one 1.9 times as large, say 190 x 114
                // for 100 x 60, and the drawing is shrunk back about the same centre.
                g.addTransform (juce::AffineTransform::scale (1.0f / 1.9f, 1.0f / 1.9f, region.getCentreX(), region.getCentreY()));
                paintTape (g, region.withSizeKeepingCentre (1.9f * region.getWidth(), 1.9f * region.getHeight()), heatNow, levelNow);
            }
            else
            {
                paintTape (g, region, heatNow, levelNow);
            }
        }
        else if (model == 2)
        {
            paintTube (g, region, heatNow);
        }
        else
        {
            paintConsole (g, region, low, heatNow, levelNow);
        }
    }

    const float pillFont = low ? 11.0f : 12.0f;
    drawValuePill (g, heatText, x0, low ? y0 : y0 + H - 22.0f, c.shellCard, c.shellText, pillFont);

    const juce::Rectangle<float> box (d, y0, e, e);
    if (e > 0.0f)
        paintCurveBox (g, box, heatNow, levelNow);

    if (! low)
    {
        // This makes the baseline in paintHarmonics() equal to y0 + H.
        const float space = y0 + H - 10.0f - box.getBottom();
        if (space > 16.0f)
            paintHarmonics (g, box, space);
    }
}

void CompSaturationCard::resized()
{
    ZEM_PROFILE_ZONE ("CompSaturationCard::resized");
    auto inner = getLocalBounds().reduced (14);
    // Prevents negative sizes on a card smaller than its margins, on which the min() calls below
    // depend.
    inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));
    const int header = std::min (inner.getHeight(), 30);
    auto headerRow = inner.removeFromTop (header);
    // Taken from the row in order: 32 px stay free on the left, then come the switch and a gap of
    // 10. Each step is limited to what is left, so a narrow card gives empty bounds, not
    // overlapping ones.
    headerRow.removeFromLeft (std::min (32, headerRow.getWidth()));
    const int switchWidth = std::min (34, headerRow.getWidth());
    enableSwitch.setBounds (headerRow.getX(), headerRow.getY() + (header - std::min (24, header)) / 2, switchWidth,
                            std::min (24, header));
    headerRow.removeFromLeft (std::min (switchWidth + 10, headerRow.getWidth()));
    // The selector gives way first: 96 px beside it stay free, and its width drops to 0 when the
    // row has no more than that.
    const int selectorWidth = std::max (0, std::min (modeSelector.getPreferredWidth(), headerRow.getWidth() - 96));
    const int selectorHeight = std::min (26, header);
    modeSelector.setBounds (headerRow.getRight() - selectorWidth, headerRow.getY() + (header - selectorHeight) / 2,
                            selectorWidth, selectorHeight);

    inner.removeFromTop (std::min (10, inner.getHeight()));
    const int R = inner.getHeight();
    // Tall cards reserve 12 + 92 px for the gap and the knobs and give the picture the rest. At R
    // = 164 both rules meet: 60 px of picture still leave a full knob row.
    pictureArea = inner.removeFromTop (R >= 165 ? R - 104 : std::min (R, 60));
    inner.removeFromTop (std::min (12, inner.getHeight()));
    layoutKnobRow ({ &driveKnob, &toneKnob, &mixKnob }, inner.removeFromTop (std::min (92, inner.getHeight())));
}

} // namespace zem::ui
