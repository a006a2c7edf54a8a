/*
 * Draws a delay's echoes as a receding stack of waveforms and lays out the controls that shape
 * them; no audio passes through here. The constructor synthesises one short burst, rebuild()
 * derives a waveform for each echo from it, and echoLevels() gives their heights, both from the
 * current control values when paint() runs. A control change adjusts the timer, asks for a repaint
 * and then tells the owner through onChange. While the card is showing and wobble is above zero,
 * the timer advances a phase that bends the drawn waves without touching the cached shapes.
 */
#include "cards/AnalogDelayCard.h"

#include "cards/ReverbCard.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
constexpr int inset = 14;
constexpr int headerHeight = 30;
constexpr int knobRowHeight = 92;
constexpr double twoPi = 6.283185307179586;
constexpr float levelFloor = 0.04f;   // echoes quieter than this are not drawn
constexpr float loopDrive = 1.15f;    // the tape loop's saturation
constexpr int wavePoints = 150;

/** Lays the visible knobs out in one row, each centred in an equal share. */
void layoutKnobRow (juce::Rectangle<int> row, std::initializer_list<RingKnob*> knobs)
{
    // Hidden knobs are dropped first, so the visible ones divide the whole row between them.
    std::vector<RingKnob*> visible;
    for (auto* k : knobs)
        if (k->isVisible())
            visible.push_back (k);
    if (visible.empty())
        return;
    // Whole pixels: five knobs in a 412 px row get 82 each, and the 2 left over stay empty at the
    // right.
    const auto share = row.getWidth() / static_cast<int> (visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
    {
        // A knob that prefers more than its share is cut to it, so neighbours cannot overlap.
        const auto w = std::min (visible[i]->getPreferredWidth(), share);
        visible[i]->setBounds (row.getX() + static_cast<int> (i) * share + (share - w) / 2, row.getY(), w,
                               std::min (knobRowHeight, row.getHeight()));
    }
}
} // namespace

AnalogDelayCard::AnalogDelayCard()
{
    enableSwitch.setToggleState (true, juce::dontSendNotification);

    struct Setup
    {
        // A reference, so the loop below configures the card's own knobs and not copies.
        RingKnob& knob;
        double minimum, maximum, step;
        bool logarithmic;
        double defaultValue;
    };
    const Setup setups[] = {
        { timeKnob, 40.0, 1000.0, 0.0, true, 280.0 },   { feedbackKnob, 0.0, 110.0, 1.0, false, 60.0 },
        { warmthKnob, 0.0, 100.0, 1.0, false, 55.0 },   { wobbleKnob, 0.0, 100.0, 1.0, false, 35.0 },
        { mixKnob, 0.0, 100.0, 1.0, false, 45.0 },
    };
    for (const auto& s : setups)
    {
        s.knob.setRange (s.minimum, s.maximum, s.step, s.logarithmic);
        s.knob.defaultValue = s.defaultValue;
        s.knob.setValue (s.defaultValue, false);
        if (&s.knob == &timeKnob)
            s.knob.setValueFormatter ([] (double v) { return ReverbCard::formatMilliseconds (v); });
        else
            s.knob.setValueFormatter ([] (double v) { return percentText (v); });
        // A function and not a stored colour, so each call reads the colour set active at that
        // moment.
        s.knob.setArcColourSource ([] { return activeLegacyColours().shellAnalogDelayCurve; });
        // Installed after setValue(), so the starting values go in while there is no callback to
        // reach controlChanged().
        s.knob.onChange = [this] (double) { controlChanged(); };
    }
    enableSwitch.setTooltip ("Switch the analog delay on or off");
    freezeSwitch.setTooltip ("Freeze: the echoes repeat as they are, and nothing new comes in");
    timeKnob.setTooltip ("Delay time");
    feedbackKnob.setTooltip ("Feedback: how much of each echo comes back as the next (past 100% it grows)");
    warmthKnob.setTooltip ("Warmth: the echoes darken and saturate like tape");
    wobbleKnob.setTooltip ("Wobble: the echoes' pitch drifts like tape");
    mixKnob.setTooltip ("Echoes against the dry sound");
    enableSwitch.onClick = [this] { controlChanged(); };
    freezeSwitch.onClick = [this] { controlChanged(); };

    // Three sawtooth partials of an A minor chord at 48 kHz under a quick attack and a slow decay.
    float peak = 0.0f;
    for (int i = 0; i < burstLength; ++i)
    {
        double s = 0.0;
        for (const double f : { 220.0, 261.6, 329.6 })
        {
            // The fraction of the current cycle, 0 to 1, becomes a ramp from -1 to 1. All three
            // ramps start at -1, but the attack factor is 0 at i = 0, so the burst still begins at
            // silence.
            const auto cycles = i * f / 48000.0;
            s += 0.3 * (2.0 * (cycles - std::floor (cycles)) - 1.0);
        }
        const auto v = static_cast<float> ((1.0 - std::exp (-i / 30.0)) * std::exp (-i / 900.0) * s);
        sourceBurst[(size_t) i] = v;
        peak = std::max (peak, std::abs (v));
    }
    // Scales the loudest sample to 0.85 whatever the partials add up to; rebuild() brings each
    // echo back to this same peak.
    for (auto& v : sourceBurst)
        v *= 0.85f / peak;

    for (auto* k : { &timeKnob, &feedbackKnob, &warmthKnob, &wobbleKnob, &mixKnob })
        addAndMakeVisible (*k);
    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (freezeSwitch);
    addAndMakeVisible (orderHandle);
    orderHandle.setOrderNumber (orderNumber);
    // Comes after the children are made visible: it triggers resized(), and layoutKnobRow() skips
    // knobs that are still hidden.
    setSize (440, 332);
}

AnalogDelayCard::~AnalogDelayCard() = default;

void AnalogDelayCard::controlChanged()
{
    // Moving wobble to or from zero starts or stops the animation here. The shapes are not marked
    // stale, since rebuild() notices changed values by itself. The owner is told last.
    updateAnimationTimer();
    repaint();
    if (onChange)
        onChange();
}

std::vector<float> AnalogDelayCard::echoLevels() const
{
    // Freeze replaces the feedback setting with unity gain.
    const auto fb = freezeSwitch.getToggleState() ? 1.0f : static_cast<float> (feedbackKnob.getValue() / 100.0);
    std::vector<float> levels { 1.0f };
    float c = 1.0f;
    for (int i = 0; i < maxEchoes - 1; ++i)
    {
        // Each level is the previous one sent round the loop once. At 60% feedback the list runs
        // 1, tanh(0.69) / 1.15 = 0.52, then 0.30, 0.18, and so on until a level falls under the
        // floor or maxEchoes is reached. The tanh holds each echo under 1 / 1.15 = 0.87, even with
        // feedback past 100%. At 0% the source is the sole entry.
        c = std::tanh (loopDrive * c * fb) / loopDrive;
        if (c < levelFloor)
            break;
        levels.push_back (c);
    }
    return levels;
}

void AnalogDelayCard::rebuild()
{
    const double warmth = warmthKnob.getValue(), feedback = feedbackKnob.getValue();
    const double freeze = freezeSwitch.getToggleState() ? 1.0 : 0.0;
    // Time, wobble and mix are absent from the key because they affect placement and colour, not
    // the shapes. Feedback and freeze are in it because they decide how many echoes there are. The
    // empty check covers the first call, and shapesDirty forces a rebuild when the values are
    // equal.
    if (warmth == keyWarmth && feedback == keyFeedback && freeze == keyFreeze && ! shapesDirty && ! echoShapes.empty())
        return;

    ZEM_PROFILE_ZONE ("AnalogDelayCard::rebuild");
    keyWarmth = warmth;
    keyFeedback = feedback;
    keyFreeze = freeze;
    shapesDirty = false;
    ++rebuilds;
    const auto levels = echoLevels();
    echoShapes.resize (levels.size());

    const auto h = static_cast<float> (warmth / 100.0);
    // One to three filter passes: warmth 0 gives 1, 55 gives lround(1.1) + 1 = 2, and 100 gives 3.
    const auto passes = static_cast<int> (std::lround (2.0f * h)) + 1;
    const auto drive = 1.0f + 1.6f * h;
    float reference = 0.0f;
    for (const auto v : sourceBurst)
        reference = std::max (reference, std::abs (v));

    // Carried from one echo to the next and not reset, so echo j has been through the loop j
    // times. Echo 0 is the untouched burst.
    std::vector<float> work (sourceBurst.begin(), sourceBurst.end());
    for (size_t j = 0; j < echoShapes.size(); ++j)
    {
        if (j > 0)
        {
            // Each trip round the loop darkens (one-pole low-pass) and saturates the echo.
            for (int p = 0; p < passes; ++p)
            {
                // Starts from the first sample and not from 0, so the filter adds no step at the
                // left edge.
                auto y = work.front();
                for (auto& x : work)
                {
                    // At warmth 0 the factor is 1 and the wave passes unchanged; at 100 it is
                    // 0.18, the strongest smoothing.
                    y += (x - y) * (1.0f - 0.82f * h);
                    x = y;
                }
            }
            float peak = 0.0f;
            for (auto& x : work)
            {
                x = std::tanh (drive * x) / drive;
                peak = std::max (peak, std::abs (x));
            }
            // Restores the burst's peak, so a shape carries tone alone and paint() applies the
            // loudness from echoLevels() once. The threshold avoids dividing by almost nothing.
            if (peak > 1e-6f)
                for (auto& x : work)
                    x *= reference / peak;
        }
        echoShapes[j] = work;
    }
}

void AnalogDelayCard::resized()
{
    ZEM_PROFILE_ZONE ("AnalogDelayCard::resized");
    auto area = getLocalBounds().reduced (inset);
    auto header = area.removeFromTop (std::min (headerHeight, area.getHeight()));
    const auto centreY = header.getCentreY();
    if (orderHandle.isVisible())
    {
        const auto slot = header.removeFromLeft (34);
        orderHandle.setBounds (juce::Rectangle<int> (34, 22).withCentre ({ slot.getCentreX(), centreY }));
        header.removeFromLeft (10);
    }
    enableSwitch.setBounds (header.removeFromLeft (34).getX(), centreY - 12, 34, 24);
    const auto freezeWidth = freezeSwitch.getPreferredWidth();
    freezeSwitch.setBounds (header.getRight() - freezeWidth, centreY - 12, freezeWidth, 24);

    area.removeFromTop (std::min (10, area.getHeight()));
    const auto remaining = area.getHeight();
    // The 104 px held back are the 12 px gap and the 92 px knob row. At the default height of 332,
    // 264 px remain here and the picture gets 160. On a short card the picture keeps up to 40 px
    // and the knobs shrink instead.
    picture = area.removeFromTop (std::min (remaining, std::max (40, remaining - 104)));
    area.removeFromTop (std::min (12, area.getHeight()));
    layoutKnobRow (area.removeFromTop (std::min (knobRowHeight, area.getHeight())),
                   { &timeKnob, &feedbackKnob, &warmthKnob, &wobbleKnob, &mixKnob });
}

juce::Colour AnalogDelayCard::echoColour (int i, int last) const
{
    const auto& c = activeLegacyColours();
    if (i == 0)
        return c.shellControlActive;
    const juce::Colour stops[] = {
        c.shellControlActive,
        c.shellControlActive.interpolatedWith (c.shellAnalogDelayCurve, 0.55f),
        c.shellAnalogDelayCurve,
        c.shellAnalogDelayCurve.interpolatedWith (c.shellReverbCurve, 0.5f),
        c.shellReverbCurve,
        c.shellChorusCurve,
    };
    // Older echoes sit further along the stops, and warmth sets how far the oldest gets. At warmth
    // 55 with last = 5, echo 5 lands at 0.7975 * 5 = 3.99, almost on stop 4. The divisor of at
    // least 2 keeps a lone echo halfway along that range.
    const auto pos = static_cast<float> ((0.45 * warmthKnob.getValue() / 100.0 + 0.55)
                                         * std::clamp (static_cast<double> (i) / std::max (2, last), 0.0, 1.0) * 5.0);
    // Capped at 4 so that k + 1 stays inside the six stops; position 5.0 then blends fully into
    // the last one.
    const auto k = std::clamp (static_cast<int> (pos), 0, 4);
    return stops[k].interpolatedWith (stops[k + 1], std::clamp (pos - static_cast<float> (k), 0.0f, 1.0f));
}

void AnalogDelayCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("AnalogDelayCard::paint");
    const auto& c = activeLegacyColours();
    drawCardPanel (g, getLocalBounds().toFloat());
    const auto content = getLocalBounds().reduced (inset);
    // Repeats the widths used in resized(): 34 + 10 for the order handle when visible, then 34 +
    // 10 for the switch. Change them together, or the title will run into the controls.
    const auto titleX = content.getX() + (orderHandle.isVisible() ? 44 : 0) + 34 + 10;
    drawCardHeading (g, "Analog Delay",
                     juce::Rectangle<int> (titleX, content.getY(), std::max (0, content.getRight() - titleX),
                                           std::min (headerHeight, content.getHeight()))
                         .toFloat());

    drawPictureFrame (g, picture.toFloat());
    if (picture.getHeight() < 40 || picture.getWidth() < 80)
        return;

    rebuild();
    const auto levels = echoLevels();
    // Bounds the index into both lists, which the drawing loop reads side by side.
    const auto count = static_cast<int> (std::min (echoShapes.size(), levels.size()));
    const int last = count - 1;
    // At least 1, because the spacing below divides by it even when the source is the only wave.
    const auto P = static_cast<float> (std::max (1, last));

    const auto px = static_cast<float> (picture.getX()), py = static_cast<float> (picture.getY());
    const auto pw = static_cast<float> (picture.getWidth()), ph = static_cast<float> (picture.getHeight());
    const auto Wd = std::max (0.0f, pw - 20.0f), Hd = std::max (0.0f, ph - 16.0f);
    const auto T = static_cast<float> (timeKnob.getValue() / 1000.0);
    const auto wob = static_cast<float> (wobbleKnob.getValue() / 100.0);
    const auto mix = static_cast<float> (mixKnob.getValue() / 100.0);
    // The distance between echoes grows with delay time. The two minimums below cap it so that a
    // long time or many echoes still fit.
    const auto span = (44.0f * T + 8.0f) * Hd / 180.0f;
    // Sets aside the sway of the oldest echo, which is the largest: 2.4 px times wobble times its
    // index, as in xi below.
    const auto spare = Wd - 16.0f - 2.4f * wob * P;
    const auto S = std::min (spare * 0.6f / P, 1.55f * span);
    const auto dv = std::min (0.42f * Hd / P, 0.82f * span);
    // Solves P * S + 0.93^P * X = spare, so the oldest wave, shifted the furthest and shrunk the
    // most, ends at the right edge. With spare = 371.8, S = 25.2 and P = 5, X is 245.8 / 0.696 =
    // 353.
    const auto X = (spare - P * S) / std::pow (0.93f, P);
    // The front wave keeps at least 30% of the width even where the fit asks for less; the clip
    // region below cuts off any overrun.
    const auto W0 = 0.3f * Wd > X ? 0.3f * Wd : std::min (Wd - 16.0f, X);
    const auto y0 = py + 8.0f + 0.72f * Hd, x0 = px + 18.0f, amplitude = 0.3f * Hd;
    const auto ph0 = static_cast<float> (wobblePhase);
    const bool on = enableSwitch.getToggleState();

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (px + 2.0f, py + 2.0f, std::max (pw - 4.0f, 0.0f), std::max (ph - 4.0f, 0.0f))
                                .toNearestInt());
        for (int i = last; i >= 0; --i) // the oldest first, so the newest ends in front
        {
            const auto fi = static_cast<float> (i);
            const auto gain = std::pow (0.93f, fi);
            const auto Wi = gain * W0;
            // The sway is multiplied by the index, so the source stays still and older echoes
            // drift further.
            const auto xi = x0 + fi * S + std::sin (0.9f * fi + ph0) * wob * 2.4f * fi;
            const auto yi = y0 - fi * dv;
            const auto Ai = gain * amplitude * levels[(size_t) i];
            const auto& shape = echoShapes[(size_t) i];

            juce::Path wave;
            for (int j = 0; j <= wavePoints; ++j)
            {
                const auto u = static_cast<float> (j) / wavePoints;
                // Wobble shifts the reading position by up to 40 samples, which stretches and
                // squeezes the wave as the phase moves. Adding fi puts each echo at a different
                // point of that motion. The clamp below keeps the index within 0 to 1023 at both
                // ends.
                const auto warped = std::sin (static_cast<float> (twoPi) * 1.2f * u + 1.3f * ph0 + fi) * 40.0f * wob + 1023.0f * u;
                const auto k = static_cast<int> (std::clamp (warped, 0.0f, 1023.0f));
                const juce::Point<float> point (xi + Wi * u, yi - Ai * shape[(size_t) k]);
                if (j == 0)
                    wave.startNewSubPath (point);
                else
                    wave.lineTo (point);
            }
            // A copy, closed along the baseline for filling; the original stays open so that its
            // stroke follows the wave alone.
            auto body = wave;
            body.lineTo (xi + Wi, yi);
            body.lineTo (xi, yi);
            body.closeSubPath();

            const auto cm = echoColour (i, last).withMultipliedAlpha (on ? 1.0f : 0.4f);
            // The gradient that follows is translucent, so this fill goes under it to cover the
            // older waves already drawn.
            g.setColour (i == 0 ? c.shellCard : c.shellElevated);
            g.fillPath (body);
            const auto topAlpha = i == 0 ? 0.45f : (0.45f * mix + 0.55f) * 0.75f;
            g.setGradientFill (juce::ColourGradient (cm.withMultipliedAlpha (topAlpha), xi, yi - Ai,
                                                     cm.withMultipliedAlpha (0.22f), xi, yi, false));
            g.fillPath (body);

            // Echo lines thin with age, from 2.32 px at i = 1 down to 1.4 px from i = 13 on.
            const auto width = i == 0 ? 2.0f : 2.4f - std::min (1.0f, 0.08f * fi);
            g.setColour (i == 0 ? c.shellText : cm.withMultipliedAlpha (0.4f * mix + 0.6f));
            g.strokePath (wave, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            g.setColour (c.shellText.withAlpha (0.25f));
            g.drawHorizontalLine (static_cast<int> (yi), xi, xi + Wi);
        }
    }

    // Freeze comes first because it overrides the feedback value, so the square for feedback past
    // 100% is drawn only when not frozen.
    if (freezeSwitch.getToggleState())
    {
        const juce::Rectangle<float> sign (px + pw - 32.0f, py + 8.0f, 22.0f, 22.0f);
        g.setColour (c.shellDelayCurve);
        g.fillRect (sign);
        g.setColour (c.shellText);
        g.drawRect (sign, 2.0f);
        const auto centre = sign.getCentre();
        for (const float degrees : { 0.0f, 60.0f, 120.0f })
        {
            // Three lines through the centre, 60 degrees apart, make a star with six arms.
            const auto r = degrees * static_cast<float> (twoPi) / 360.0f;
            const juce::Point<float> d (7.0f * std::cos (r), 7.0f * std::sin (r));
            g.drawLine (juce::Line<float> (centre - d, centre + d), 1.8f);
        }
    }
    else if (feedbackKnob.getValue() > 100.0)
    {
        g.setColour (c.shellAnalogDelayCurve);
        g.fillRect (px + 10.0f, py + 10.0f, 8.0f, 8.0f);
    }
}

void AnalogDelayCard::visibilityChanged()
{
    updateAnimationTimer();
}

void AnalogDelayCard::updateAnimationTimer()
{
    if (isShowing() && wobbleKnob.getValue() > 0.0)
    {
        // A running timer is left alone: restarting it at each step of a knob drag would put off
        // its next tick.
        if (! isTimerRunning())
        {
            // Taken afresh, so the first step does not include the time the timer stood still.
            lastTimerMs = juce::Time::getMillisecondCounterHiRes();
            startTimer (60);
        }
        return;
    }
    stopTimer();
}

void AnalogDelayCard::timerCallback()
{
    ZEM_PROFILE_ZONE ("AnalogDelayCard::timerCallback");
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Limits the jump after a stall to 0.1 s, or 0.055 of a turn; a normal 60 ms tick moves 0.033.
    const auto dt = std::clamp ((now - lastTimerMs) / 1000.0, 0.0, 0.1);
    lastTimerMs = now;
    // paint() uses this phase times 1 and times 1.3, so it wraps after 1000 turns, where both are
    // whole turns (1000 and 1300) and the picture does not jump. Wrapping after a single turn
    // would break the 1.3 term.
    wobblePhase = std::fmod (wobblePhase + dt * 0.55 * twoPi, 1000.0 * twoPi);
    // Only the picture depends on the phase, so the knobs and header are not invalidated.
    repaint (picture);
    // Checked again on each tick because hiding a parent changes isShowing() without calling this
    // card's visibilityChanged().
    updateAnimationTimer();
}

} // namespace zem::ui
