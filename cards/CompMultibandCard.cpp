/*
 * Shows and edits a three-band compressor's settings and draws its spectrum, thresholds,
 * crossovers and gain reduction in one plot. Knobs and switches report through userChanged, and
 * plot drags end in the same onChange; pushSpectrum and setBandMeter only feed the picture. The x
 * and y mappings are shared by painting, hit testing, tooltips and dragging, so a change to one of
 * them must keep its inverse in step. resized decides which band's controls show and sets
 * spectrumArea and the band areas, which painting and the mouse code then rely on.
 */
#include "cards/CompMultibandCard.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace zem::ui
{

namespace
{
constexpr float minFrequency = 20.0f, maxFrequency = 20000.0f;
// The top low crossover times the spread, 7500 x 1.6, is exactly the high crossover's maximum of
// 12000. Raising the high crossover to keep the spread can therefore not take it past its own
// limit; change these values together.
constexpr float lowCrossoverMin = 60.0f, lowCrossoverMax = 7500.0f;
constexpr float crossoverSpread = 1.6f, highCrossoverMax = 12000.0f;
constexpr float bassMonoMin = 40.0f, bassMonoMax = 300.0f;
// The scale reaches further down than the lowest threshold, so a line at -40 dB still sits at
// 40/48 of the usable plot height.
constexpr float thresholdScaleDb = 48.0f, thresholdMin = -40.0f;
constexpr float riseShare = 0.45f, fallShare = 0.12f; // display smoothing per analysis
constexpr float tiltDbPerOctave = 4.5f;

const char* const bandNames[] = { "Low", "Mid", "High" };
constexpr double thresholdDefaults[] = { -18.0, -16.0, -18.0 };
constexpr double ratioDefaults[] = { 2.5, 2.0, 2.0 };

juce::Font bold (float h) { return uiFont (h).boldened(); }

// Spaces the points evenly in pitch: the factor 1000 is 20000 / 20, so the first point is 20 Hz,
// the last 20 kHz and the middle of the range about 632 Hz.
float displayFrequency (int k) noexcept
{
    return minFrequency * std::pow (1000.0f, (float) k / (float) (CompMultibandCard::spectrumPoints - 1));
}

// Runs while the bands are being constructed, before the card attaches its onChange handlers, so
// these starting values are not reported as edits.
void configure (RingKnob& knob, double lo, double hi, double step, bool log, double value,
                std::function<juce::String (double)> text)
{
    knob.setRange (lo, hi, step, log);
    knob.defaultValue = value;
    knob.setValue (value, false);
    knob.setValueFormatter (std::move (text));
}
} // namespace

CompMultibandCard::Band::Band (int index)
{
    // Clamped so that an index outside 0 to 2 still reads within the default tables.
    const auto i = (size_t) juce::jlimit (0, 2, index);
    const juce::String name = index == 0 ? "low" : index == 1 ? "mid" : "high";
    threshold.setTooltip ("Threshold of the " + name + " band: louder parts are compressed");
    ratio.setTooltip ("Ratio of the " + name + " band: how strongly it is compressed");
    gain.setTooltip ("Make-up gain of the " + name + " band");
    solo.setTooltip ("Solo the " + name + " band: hear it alone");
    configure (threshold, -40.0, 0.0, 0.1, false, thresholdDefaults[i], [] (double v) { return formatDb (v, 1, false); });
    configure (ratio, 1.0, 8.0, 0.1, true, ratioDefaults[i], [] (double v) { return juce::String (v, 1) + ":1"; });
    configure (gain, -12.0, 12.0, 0.1, false, 0.0, [] (double v) { return formatDb (v, 1, true); });
}

CompMultibandCard::CompMultibandCard()
{
    enableSwitch.setToggleState (true, juce::dontSendNotification);
    bassMonoSwitch.setToggleState (true, juce::dontSendNotification);
    enableSwitch.setTooltip ("Switch the multiband compressor on or off");
    bassMonoSwitch.setTooltip ("Bass Mono: the lows below the marker in mono");
    bandSelector.setTooltip ("The band whose controls show");
    enableSwitch.onClick = [this] { userChanged(); };
    bassMonoSwitch.onClick = [this] { userChanged(); };
    // Showing or hiding this switch changes both the header row and the marker in the plot, so the
    // card listens and lays itself out again.
    bassMonoSwitch.addComponentListener (this);
    bandSelector.setMouseClickGrabsKeyboardFocus (false);
    bandSelector.onChange = [this] (int index) { selectBand (index); };
    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (bassMonoSwitch);
    // Added without being shown; resized makes the selector visible in the compact layout only.
    addChildComponent (bandSelector);

    for (int b = 0; b < bandCount; ++b)
    {
        auto& band = bands[(size_t) b];
        for (auto* knob : { &band.threshold, &band.ratio, &band.gain })
        {
            // A function is handed over and not a fixed colour: bandColour looks up the active
            // colour set at each call, so the arcs can follow a change of colours.
            knob->setArcColourSource ([b] { return bandColour (b); });
            knob->onChange = [this] (double) { userChanged(); };
            addAndMakeVisible (*knob);
        }
        band.solo.onClick = [this] { userChanged(); };
        addAndMakeVisible (band.solo);
    }
    // Comes after the children are set up because a size change leads to resized, which positions
    // them and decides which of them show.
    setSize (900, 480);
}

CompMultibandCard::~CompMultibandCard()
{
    // The switch is a member and outlives this body. If the card stayed registered, the switch
    // would call back into a partly destroyed listener when it is deleted in turn.
    bassMonoSwitch.removeComponentListener (this);
}

// These four accessors clamp the band, so an index below 0 gives the low band's control and one
// above 2 the high band's, never a read outside the array.
RingKnob& CompMultibandCard::thresholdKnob (int band) noexcept { return bands[(size_t) juce::jlimit (0, 2, band)].threshold; }
RingKnob& CompMultibandCard::ratioKnob (int band) noexcept { return bands[(size_t) juce::jlimit (0, 2, band)].ratio; }
RingKnob& CompMultibandCard::gainKnob (int band) noexcept { return bands[(size_t) juce::jlimit (0, 2, band)].gain; }
ToggleChip& CompMultibandCard::bandSwitch (int band) noexcept { return bands[(size_t) juce::jlimit (0, 2, band)].solo; }

juce::Colour CompMultibandCard::bandColour (int band)
{
    const auto& c = activeLegacyColours();
    return band == 0 ? c.shellCompLow : band == 1 ? c.shellCompMid : c.shellCompHigh;
}

// The usual end of a user's edit. The whole card is repainted because the switch state and the
// crossovers also affect the band headers outside the plot; the repaint is requested before the
// owner is told.
void CompMultibandCard::userChanged()
{
    repaint();
    if (onChange)
        onChange();
}

void CompMultibandCard::componentVisibilityChanged (juce::Component&)
{
    resized();
    repaint();
}

// Painting, hit testing and tooltips all ask this, so a marker that is not drawn can be neither
// grabbed nor described.
bool CompMultibandCard::bassMonoShown() const noexcept
{
    return bassMonoSwitch.getToggleState() && bassMonoSwitch.isVisible();
}

// Non-finite input keeps the current value. The low crossover is limited first and the high one
// then fitted to it: 1000 and 1200 Hz become 1000 and 1600, while 9000 and 9500 become 7500 and
// 12000. An unchanged pair returns early without a repaint or a callback, so an owner that echoes
// the values back starts no loop.
void CompMultibandCard::setCrossovers (float low, float high, bool notify)
{
    if (! std::isfinite (low))
        low = lowCrossover;
    if (! std::isfinite (high))
        high = highCrossover;
    const float newLow = juce::jlimit (lowCrossoverMin, lowCrossoverMax, low);
    const float newHigh = high < crossoverSpread * newLow ? crossoverSpread * newLow : std::min (high, highCrossoverMax);
    if (newLow == lowCrossover && newHigh == highCrossover)
        return;
    lowCrossover = newLow;
    highCrossover = newHigh;
    repaint();
    if (notify && onChange)
        onChange();
}

void CompMultibandCard::setBandMeter (int band, float gainReductionDb)
{
    if (band < 0 || band >= bandCount)
        return;
    // Reduction is kept as a positive number of dB. Negative values, NaN and infinity become 0,
    // since a NaN would otherwise reach the bar height and the label. Meters are drawn in the plot
    // only, so just that area is repainted.
    bandMeters[(size_t) band] = gainReductionDb > 0.0f && std::isfinite (gainReductionDb) ? gainReductionDb : 0.0f;
    repaint (spectrumArea);
}

// Turns the newest samples into one display level per point in four steps: a windowed FFT, levels
// in dB, the peak of the bins around each point, then smoothing into the stored curve. Blocks
// under 64 samples and unusable sample rates leave the curve untouched.
void CompMultibandCard::pushSpectrum (const float* samples, int count, double sampleRate)
{
    if (samples == nullptr || count < 64 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    const int usable = std::min (count, maxFftSize);
    int order = 6; // 64 points at least
    // Finds the largest power of two that fits, as the FFT needs: 100 samples give order 6, since
    // 128 would be too many, and the newest 64 are analysed.
    while ((1 << (order + 1)) <= usable)
        ++order;
    const int n = 1 << order;
    const float* newest = samples + (count - n);

    std::vector<juce::dsp::Complex<float>> in ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // A Hann window, falling to 0 at both ends, so that the cut edges of the block do not
        // smear energy across the bins.
        const float window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (n - 1));
        // A non-finite sample would spread NaN over every bin and stick in the smoothed display.
        const float x = std::isfinite (newest[i]) ? newest[i] : 0.0f;
        in[(size_t) i] = { x * window, 0.0f };
    }
    juce::dsp::FFT (order).perform (in.data(), out.data(), false);

    const int half = n / 2;
    std::vector<float> levels ((size_t) half);
    // The window halves the amplitude and a real sine splits it between two mirrored bins, so a
    // full-scale sine peaks near n / 4; the factor 4 / n brings that to about 0 dB. The floor of
    // 1.0e-7 limits silence to -140 dB and avoids the logarithm of 0.
    for (int k = 0; k < half; ++k)
        levels[(size_t) k] = 20.0f * std::log10 (std::max (4.0f / (float) n * std::abs (out[(size_t) k]), 1.0e-7f));

    // An empty curve means the placeholder is showing. The first analysis is then stored as it is,
    // so the picture does not have to climb from the fill value.
    const bool first = spectrum.empty();
    if (first)
        spectrum.assign ((size_t) spectrumPoints, -90.0f);
    const double nyquist = sampleRate / 2.0;
    for (int i = 0; i < spectrumPoints; ++i)
    {
        const float f = displayFrequency (i);
        // At 48000 Hz with 64 points, half is 32 and a bin is 750 Hz wide: 1000 Hz gives 1.33, so
        // bin 1, and the peak is taken over bins 0 to 2.
        const int b = (int) ((double) f / nyquist * (double) half);
        // Display points well above the Nyquist frequency find no bin in the loop below and keep
        // this floor, as happens near 20 kHz at a sample rate of 16000 Hz.
        float peak = -120.0f;
        for (int k = std::max (b - 1, 0); k <= std::min (b + 1, half - 1); ++k)
            peak = std::max (peak, levels[(size_t) k]);
        // Tilts the curve around 1 kHz, so 2 kHz is raised by 4.5 dB and 500 Hz lowered by 4.5 dB.
        // Material that falls off by that much per octave looks level.
        const float d = peak + tiltDbPerOctave * std::log2 (f / 1000.0f);
        // Rises quickly and falls slowly: a stored -60 dB meeting -40 moves up 9 dB to -51, while
        // -40 meeting -60 moves down only 2.4 dB to -42.4. The speed therefore depends on how
        // often spectra are pushed.
        auto& stored = spectrum[(size_t) i];
        if (first)
            stored = d;
        else
            stored += (d - stored) * (d > stored ? riseShare : fallShare);
    }
    repaint (spectrumArea);
}

// Reached from the selector and from a press in the compact plot. Passing false while bringing the
// selector in line keeps it from calling back here. Which band shows is a matter of display only,
// so onChange is not called.
void CompMultibandCard::selectBand (int band)
{
    band = juce::jlimit (0, bandCount - 1, band);
    if (bandSelector.getSelectedIndex() != band)
        bandSelector.setSelectedIndex (band, false);
    if (band != selectedBand)
    {
        selectedBand = band;
        resized();
        repaint();
    }
}

// The full layout keeps 26 pixels below the plot for the frequency labels; the compact one draws
// no labels and keeps an even margin.
juce::Rectangle<float> CompMultibandCard::plotArea() const noexcept
{
    const auto s = spectrumArea.toFloat();
    if (isCompactLayout())
        return { s.getX() + 8.0f, s.getY() + 6.0f, std::max (0.0f, s.getWidth() - 16.0f), std::max (0.0f, s.getHeight() - 12.0f) };
    return { s.getX() + 10.0f, s.getY() + 10.0f, std::max (0.0f, s.getWidth() - 20.0f), std::max (0.0f, s.getHeight() - 36.0f) };
}

// Logarithmic, with the 1000:1 range across the full width: 200 Hz lies at one third and 2 kHz at
// two thirds. Frequencies outside 20 Hz to 20 kHz land on the nearer edge. frequencyAtX is the
// inverse.
float CompMultibandCard::xForFrequency (float hz) const noexcept
{
    const auto plot = plotArea();
    return plot.getX() + plot.getWidth() * std::log (juce::jlimit (minFrequency, maxFrequency, hz) / minFrequency) / std::log (1000.0f);
}

float CompMultibandCard::frequencyAtX (float x) const noexcept
{
    const auto plot = plotArea();
    // The lower bound of 1 avoids dividing by zero in a collapsed plot, and the clamp lets a drag
    // beyond either side settle at 20 Hz or 20 kHz.
    const float t = juce::jlimit (0.0f, 1.0f, (x - plot.getX()) / std::max (plot.getWidth(), 1.0f));
    return minFrequency * std::pow (1000.0f, t);
}

// 0 dB lies on the plot's top edge and lower thresholds further down. In a plot 314 high, 288
// pixels stand for 48 dB, so -18 dB is 108 pixels down. mouseDrag holds the inverse and must use
// the same 26 and 48.
float CompMultibandCard::yForThreshold (float db) const noexcept
{
    const auto plot = plotArea();
    return plot.getY() - (db / thresholdScaleDb) * (plot.getHeight() - 26.0f);
}

// A crossover frequency itself belongs to the band above it, because both comparisons are strict.
int CompMultibandCard::bandAtX (float x) const noexcept
{
    const float f = frequencyAtX (x);
    return f < lowCrossover ? 0 : f < highCrossover ? 1 : 2;
}

// The half widths, 10 for the marker and 9 for the lines, match those in hitAt, so a tip describes
// what a press there would grab. The texts carry the current values and are built anew at each
// call.
std::vector<PartTooltipClient::Part> CompMultibandCard::tooltipParts()
{
    // In hitAt's order: the bass-mono marker, the crossovers, the thresholds, then the plot.
    const auto plot = plotArea().expanded (4.0f);
    std::vector<Part> parts;
    if (plot.isEmpty())
        return parts;
    // Clipping to the widened plot keeps a strip inside the area where hitAt responds, even for a
    // line at the plot's edge.
    const auto strip = [&plot] (float x, float halfWidth) {
        return juce::Rectangle<float> (x - halfWidth, plot.getY(), 2.0f * halfWidth, plot.getHeight()).getIntersection (plot).toNearestInt();
    };
    if (bassMonoShown())
        parts.push_back ({ strip (xForFrequency (bassMonoFrequency), 10.0f).withTop ((int) (plotArea().getBottom() - 26.0f)),
                           "Drag sideways: the bass is mono below " + juce::String (juce::roundToInt (bassMonoFrequency)) + " Hz" });
    parts.push_back ({ strip (xForFrequency (lowCrossover), 9.0f),
                       "Drag sideways: where the low band ends (" + juce::String (juce::roundToInt (lowCrossover)) + " Hz)" });
    parts.push_back ({ strip (xForFrequency (highCrossover), 9.0f),
                       "Drag sideways: where the high band begins (" + juce::String (juce::roundToInt (highCrossover)) + " Hz)" });
    const char* names[] { "low", "mid", "high" };
    const float edges[] { plot.getX(), xForFrequency (lowCrossover), xForFrequency (highCrossover), plot.getRight() };
    for (int b = 0; b < bandCount; ++b)
    {
        const auto y = yForThreshold ((float) bands[(size_t) b].threshold.getValue());
        const auto line = juce::Rectangle<float> (edges[b], y - 9.0f, std::max (edges[b + 1] - edges[b], 0.0f), 18.0f).getIntersection (plot);
        parts.push_back ({ line.toNearestInt(), "Drag up or down: the threshold of the " + juce::String (names[b]) + " band ("
                                                    + thresholdLabel (bands[(size_t) b].threshold.getValue()) + ")" });
    }
    parts.push_back ({ plot.toNearestInt(), isCompactLayout() ? "The output's spectrum: click a band to show its controls"
                                                              : "The output's spectrum: drag a band's line for its threshold, the lines between bands for the crossovers" });
    return parts;
}

// The order settles overlaps. The marker can stand at the same frequency as the low crossover, for
// example at 100 Hz, and is asked first, but only in the bottom 26 pixels; higher up the crossover
// is grabbed. Thresholds come last, so a crossover wins where the two lines cross.
CompMultibandCard::Hit CompMultibandCard::hitAt (juce::Point<float> p) const noexcept
{
    const auto plot = plotArea();
    if (! plot.expanded (4.0f).contains (p))
        return {};
    if (bassMonoShown() && p.y > plot.getBottom() - 26.0f && std::abs (p.x - xForFrequency (bassMonoFrequency)) < 10.0f)
        return { dragBassMono, 0 };
    if (std::abs (p.x - xForFrequency (lowCrossover)) < 9.0f)
        return { dragLowCrossover, 0 };
    if (std::abs (p.x - xForFrequency (highCrossover)) < 9.0f)
        return { dragHighCrossover, 0 };
    const int band = bandAtX (p.x);
    if (std::abs (p.y - yForThreshold ((float) bands[(size_t) band].threshold.getValue())) < 9.0f)
        return { dragThreshold, band };
    return {};
}

void CompMultibandCard::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = hitAt (e.position);
    // Thresholds move vertically; the marker and both crossovers move sideways.
    setMouseCursor (hit.target == dragThreshold ? juce::MouseCursor::UpDownResizeCursor
                    : hit.target == dragNone    ? juce::MouseCursor::NormalCursor
                                                : juce::MouseCursor::LeftRightResizeCursor);
}

// The target is fixed here for the whole gesture, so passing over another line during a drag does
// not switch to it. A press on empty space stores dragNone, which makes the drag that follows do
// nothing.
void CompMultibandCard::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = hitAt (e.position);
    dragTarget = hit.target;
    dragBand = hit.band;
    // In the compact layout a press also brings up that band's controls, even when it starts a
    // crossover or marker drag.
    if (isCompactLayout() && plotArea().contains (e.position))
        selectBand (hit.target == dragThreshold ? hit.band : bandAtX (e.position.x));
}

void CompMultibandCard::mouseDrag (const juce::MouseEvent& e)
{
    const float f = frequencyAtX (e.position.x);
    if (dragTarget == dragLowCrossover || dragTarget == dragHighCrossover)
    {
        float low, high;
        if (dragTarget == dragLowCrossover)
        {
            // The low crossover pushes the high one ahead of it: with the high at 2500 Hz,
            // dragging the low to 2000 moves the high to 3200.
            low = juce::jlimit (lowCrossoverMin, lowCrossoverMax, f);
            high = highCrossover < crossoverSpread * low ? crossoverSpread * low : std::min (highCrossover, highCrossoverMax);
        }
        else
        {
            // The high crossover does not push the low one and stops at the spread instead: with
            // the low at 200 Hz, a drag to 250 gives 320.
            low = juce::jlimit (lowCrossoverMin, lowCrossoverMax, lowCrossover);
            high = f < crossoverSpread * low ? crossoverSpread * low : std::min (f, highCrossoverMax);
        }
        // Mouse moves that change nothing, as when a drag is held against a limit, cause no
        // repaint and no callback.
        if (low != lowCrossover || high != highCrossover)
        {
            lowCrossover = low;
            highCrossover = high;
            userChanged();
        }
    }
    else if (dragTarget == dragBassMono)
    {
        const float split = juce::jlimit (bassMonoMin, bassMonoMax, f);
        if (split != bassMonoFrequency)
        {
            bassMonoFrequency = split;
            // The marker's frequency appears only in the plot, so this redraws less than
            // userChanged would.
            repaint (spectrumArea);
            if (onChange)
                onChange();
        }
    }
    else if (dragTarget == dragThreshold)
    {
        // A plot too short for the threshold scale gives no threshold to drag to.
        const auto plot = plotArea();
        const float span = plot.getHeight() - 26.0f;
        if (! (span > 0.0f))
            return;
        // The inverse of yForThreshold: 108 pixels below the top of a 288-pixel span gives -18 dB.
        const float t = -(e.position.y - plot.getY()) / span * thresholdScaleDb;
        if (! std::isfinite (t))
            return;
        // The band knob holds the threshold, so the drag goes through it; its onChange handler
        // leads to userChanged, and no separate callback is made here.
        bands[(size_t) juce::jlimit (0, 2, dragBand)].threshold.setValue (juce::jlimit (thresholdMin, 0.0f, t), true);
    }
}

void CompMultibandCard::mouseUp (const juce::MouseEvent&)
{
    dragTarget = dragNone;
}

// Gives the curve shown until the first spectrum arrives: a gentle hump with a downward slope and
// a small ripple, computed from the frequency alone, so it looks the same at each paint. Below 70
// Hz it drops by another 0.25 dB per Hz, which is 12.5 dB at 20 Hz.
float CompMultibandCard::placeholderLevel (int k) noexcept
{
    const float f = displayFrequency (juce::jlimit (0, spectrumPoints - 1, k));
    const float L = std::log10 (f);
    float level = -30.0f - 6.0f * (L - 1.9f) * (L - 1.9f) - 7.0f * (L - 2.0f) + 2.2f * std::sin (9.0f * L);
    if (f < 70.0f)
        level -= 0.25f * (70.0f - f);
    return level;
}

juce::String CompMultibandCard::thresholdLabel (double db)
{
    // Rounds to whole dB, so -17.6 reads "-18 dB"; going through an integer also turns -0.3 into
    // "0 dB" without a minus sign.
    return juce::String ((int) std::lround (db)) + " dB";
}

// The stored reduction is positive and the minus is added in the text: 3.2 reads "GR -3.2". Up to
// 0.05 the label stays at "GR 0.0", so one decimal never shows as "-0.0".
juce::String CompMultibandCard::gainReductionLabel (float db)
{
    return db > 0.05f ? "GR -" + juce::String (db, 1) : juce::String ("GR 0.0");
}

void CompMultibandCard::paintBandHeader (juce::Graphics& g, int b) const
{
    const auto& c = activeLegacyColours();
    const auto& band = bands[(size_t) b];
    const auto area = band.area.toFloat();
    g.setColour (c.shellCard);
    g.fillRect (area);
    g.setColour (enableSwitch.getToggleState() ? c.shellBorder : c.chordCellOutline);
    g.drawRect (area, 2.0f);

    // The same 8, 6 and 26 pixels that resized uses to place the solo switch, so the name and the
    // switch share a line.
    const juce::Rectangle<float> strip (area.getX() + 8.0f, area.getY() + 6.0f, std::max (0.0f, area.getWidth() - 16.0f),
                                        std::max (0.0f, std::min (area.getHeight() - 12.0f, 26.0f)));
    const juce::String name (bandNames[b]);
    const float pw = textWidth (bold (13.0f), name) + 14.0f;
    // A pill wider than the strip is centred so that it overhangs evenly; otherwise it starts at
    // the left.
    const float px = pw > strip.getWidth() ? strip.getX() + (strip.getWidth() - pw) / 2.0f : strip.getX();
    const juce::Rectangle<float> pill (px, strip.getCentreY() - 11.0f, pw, 22.0f);
    const auto colour = bandColour (b);
    g.setColour (colour);
    g.fillRect (pill);
    g.setColour (c.shellBorder);
    g.drawRect (pill, 2.0f);
    g.setColour (bandPillTextColour (colour));
    g.setFont (bold (13.0f));
    drawUnshortenedText (g, name, pill, juce::Justification::centred);

    // The outer limits are fixed and the inner ones follow the crossovers: with these at 200 and
    // 2000 Hz, the mid band's text covers 200 to 2000.
    const double lower = b == 0 ? 20.0 : (b == 1 ? lowCrossover : highCrossover);
    const double upper = b == 2 ? 20000.0 : (b == 0 ? lowCrossover : highCrossover);
    g.setColour (c.shellTextDim);
    g.setFont (uiFont (10.0f));
    const float tx = pill.getRight() + 8.0f;
    drawUnshortenedText (g, frequencyText (lower) + " - " + frequencyText (upper),
                         { tx, strip.getY(), std::max (0.0f, strip.getRight() - tx), strip.getHeight() },
                         juce::Justification::centredLeft);
}

void CompMultibandCard::paintSpectrum (juce::Graphics& g, juce::Rectangle<float> plot, bool compact, bool on) const
{
    const auto& c = activeLegacyColours();
    std::array<float, spectrumPoints> a {};
    for (int k = 0; k < spectrumPoints; ++k)
        a[(size_t) k] = spectrum.empty() ? placeholderLevel (k) : spectrum[(size_t) k];

    juce::Path curve;
    const float span = plot.getHeight() - 22.0f;
    for (int k = 0; k < spectrumPoints; ++k)
    {
        // Weights each point 1-2-1 with its neighbours to soften the line; at the ends the point
        // stands in for its missing neighbour. The stored spectrum is not altered.
        const float level = (2.0f * a[(size_t) k] + a[(size_t) std::max (k - 1, 0)] + a[(size_t) std::min (k + 1, spectrumPoints - 1)]) / 4.0f;
        const float x = plot.getX() + (float) k * plot.getWidth() / (float) (spectrumPoints - 1);
        // -12 dB lies at the top and -90 dB at 22 pixels above the bottom, so -51 dB falls
        // halfway. Louder levels are held at the top edge.
        float y = plot.getY() + (-12.0f - level) / 78.0f * span;
        // A non-finite height is drawn at the bottom, because a path with NaN coordinates could
        // not be filled or stroked properly.
        y = std::isfinite (y) ? juce::jlimit (plot.getY(), plot.getBottom(), y) : plot.getBottom();
        if (k == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    // The fill is a copy, closed along the bottom, so the stroke below follows the curve alone and
    // not the sides of the filled shape.
    auto fill = curve;
    fill.lineTo (plot.getRight(), plot.getBottom());
    fill.lineTo (plot.getX(), plot.getBottom());
    fill.closeSubPath();
    g.setColour (c.shellControlActive.withMultipliedAlpha (on ? 1.0f : 0.5f));
    g.fillPath (fill);
    g.setColour (c.shellText);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::ignoreUnused (compact);
}

// Draws, for each band, the gain-reduction bar first, then the dashed threshold line, then the
// label on top of both. With the compressor off the bars are left out, but the lines and labels
// stay.
void CompMultibandCard::paintBandOverlay (juce::Graphics& g, juce::Rectangle<float> plot, bool compact, bool on) const
{
    const auto& c = activeLegacyColours();
    const float edges[] = { plot.getX(), xForFrequency (lowCrossover), xForFrequency (highCrossover), plot.getRight() };
    for (int b = 0; b < bandCount; ++b)
    {
        // The 5-pixel margins keep bars and lines clear of the crossovers. A band left with under
        // 12 pixels is skipped entirely.
        const float left = edges[b] + 5.0f, right = edges[b + 1] - 5.0f, width = right - left;
        if (width < 12.0f)
            continue;
        const auto colour = bandColour (b);
        const float meter = bandMeters[(size_t) b];
        if (on)
        {
            // The bar hangs from the top, and 24 dB fills the height less 30 pixels, or 12 when
            // compact. In a full plot 314 high, 6 dB gives 6 / 24 x 284 = 71 pixels.
            const float h = meter / 24.0f * (plot.getHeight() - (compact ? 12.0f : 30.0f));
            if (h > 1.0f)
            {
                const juce::Rectangle<float> bar (left, plot.getY(), width, h);
                g.setColour (colour.withAlpha (0.38f));
                g.fillRect (bar);
                g.setColour (colour);
                g.fillRect (bar.withTop (bar.getBottom() - 3.0f));
                g.setColour (colour.withAlpha (0.9f));
                g.drawRect (bar, 1.5f);
            }
        }

        const float y = yForThreshold ((float) bands[(size_t) b].threshold.getValue());
        juce::Path line, dashed;
        line.startNewSubPath (left, y);
        line.lineTo (right, y);
        const float dashes[] = { 8.0f, 5.0f };
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (c.shellText);
        g.fillPath (dashed);

        const auto t1 = thresholdLabel (bands[(size_t) b].threshold.getValue());
        const auto t2 = gainReductionLabel (meter);
        const float w1 = pillWidth (t1, 12.0f), w2 = pillWidth (t2, 12.0f);
        // The label is dropped before the line is: with a threshold text 52 wide the band needs
        // more than 60 pixels to show it.
        if (! (w1 + 8.0f < width))
            continue;
        // The reduction joins the label only if both halves fit with 12 pixels to spare: widths of
        // 52 and 56 need more than 120. Otherwise the threshold stands alone, centred.
        const bool withGr = width > w1 + w2 + 12.0f;
        const float total = withGr ? w1 + w2 : w1;
        const juce::Rectangle<float> label (left + (width - total) / 2.0f, y - 11.0f, total, 22.0f);
        const auto thresholdPart = label.withWidth (w1);
        g.setColour (c.shellCard);
        g.fillRect (thresholdPart);
        g.setFont (bold (12.0f));
        g.setColour (c.shellText);
        drawUnshortenedText (g, t1, thresholdPart, juce::Justification::centred);
        if (withGr)
        {
            const auto grPart = label.withTrimmedLeft (w1);
            g.setColour (colour);
            g.fillRect (grPart);
            g.setColour (bandPillTextColour (colour));
            drawUnshortenedText (g, t2, grPart, juce::Justification::centred);
            g.setColour (c.shellBorder);
            // The divider is centred on the seam, covering one pixel of each half, so it must be
            // drawn after both fills.
            g.fillRect (juce::Rectangle<float> (grPart.getX() - 1.0f, grPart.getY(), 2.0f, grPart.getHeight()));
        }
        g.setColour (c.shellBorder);
        g.drawRect (label, 2.0f);
    }
}

void CompMultibandCard::paintCrossover (juce::Graphics& g, juce::Rectangle<float> plot, bool compact, float hz, bool isLow) const
{
    const auto& c = activeLegacyColours();
    const float x = xForFrequency (hz);
    g.setColour (c.shellText);
    g.fillRect (juce::Rectangle<float> (x - 1.5f, plot.getY(), 3.0f, plot.getHeight()));

    // The compact handle is shorter and sits near the bottom, with its label beside it; the full
    // layout centres the handle vertically and puts the label underneath.
    const auto handle = compact ? juce::Rectangle<float> (x - 10.0f, plot.getBottom() - 4.0f - 20.0f, 20.0f, 20.0f)
                                : juce::Rectangle<float> (x - 10.0f, plot.getCentreY() - 15.0f, 20.0f, 30.0f);
    g.setColour (c.shellControlActive);
    g.fillRect (handle);
    g.setColour (c.shellBorder);
    g.drawRect (handle, 2.0f);
    for (float offset : { -0.2f, 0.0f, 0.2f })
        g.fillRect (juce::Rectangle<float> (x - 5.0f, handle.getCentreY() + offset * handle.getHeight() - 1.0f, 10.0f, 2.0f));

    const auto text = frequencyText (hz);
    const float w = pillWidth (text, 12.0f);
    juce::Rectangle<float> label;
    // The low crossover's label goes to the right of its line and the high one's to the left, so
    // both point into the mid band and stay off the plot's outer edges.
    if (compact)
        label = { isLow ? x + 14.0f : x - 14.0f - w, handle.getY() - 1.0f, w, 22.0f };
    else
        label = { x - w / 2.0f, handle.getBottom() + 6.0f, w, 22.0f };
    g.setColour (c.shellCard);
    g.fillRect (label);
    g.setColour (c.shellBorder);
    g.drawRect (label, 2.0f);
    g.setColour (c.shellText);
    g.setFont (bold (12.0f));
    drawUnshortenedText (g, text, label, juce::Justification::centred);
}

// The bar runs from the plot's left edge to the marker and shows the range that is mono. Its
// handle spans 24 pixels above the plot's bottom to 4 below, which lies within the zone where
// hitAt grabs the marker.
void CompMultibandCard::paintBassMono (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto& c = activeLegacyColours();
    const float x = xForFrequency (bassMonoFrequency);
    const juce::Rectangle<float> bar (plot.getX(), plot.getBottom() - 2.0f - 16.0f, x - plot.getX(), 16.0f);
    g.setColour (c.shellCompMono);
    g.fillRect (bar);
    g.setColour (c.shellBorder);
    g.drawRect (bar, 2.0f);
    // A shorter bar has no room for the word beside the handle and is left plain.
    if (bar.getWidth() > 50.0f)
    {
        g.setColour (bandPillTextColour (c.shellCompMono));
        g.setFont (bold (11.0f));
        g.drawText ("Mono", bar.withTrimmedLeft (6.0f), juce::Justification::centredLeft, true);
    }
    const juce::Rectangle<float> handle (x - 7.0f, bar.getY() - 6.0f, 14.0f, 28.0f);
    g.setColour (c.shellControlActive);
    g.fillRect (handle);
    g.setColour (c.shellBorder);
    g.drawRect (handle, 2.0f);
    drawValuePill (g, frequencyText (bassMonoFrequency), x + 12.0f, bar.getY() - 4.0f, c.shellCard, c.shellText, 12.0f);
}

// Paints from back to front: card frame, band headers, picture frame, band tints, grid, spectrum,
// band overlays, crossovers and last the mono marker. The marker being on top agrees with hitAt,
// which also asks for it first.
void CompMultibandCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("CompMultibandCard::paint");
    const auto& c = activeLegacyColours();
    const bool compact = isCompactLayout();
    const bool on = enableSwitch.getToggleState();
    drawNumberedCardFrame (g, getLocalBounds(), orderNumber, "Multiband", true);

    if (! compact)
        for (int b = 0; b < bandCount; ++b)
            paintBandHeader (g, b);

    const auto area = spectrumArea.toFloat();
    drawPictureFrame (g, area);

    const auto plot = plotArea();
    // A plot this small keeps its empty frame and gets no contents, since handles and labels would
    // cover one another.
    if (plot.getWidth() < 200.0f || plot.getHeight() < (compact ? 40.0f : 80.0f))
        return;

    const float edges[] = { plot.getX(), xForFrequency (lowCrossover), xForFrequency (highCrossover), plot.getRight() };
    for (int b = 0; b < bandCount; ++b)
    {
        // Only the compact layout sets the selected band apart, because there it tells whose knobs
        // are showing. When the compressor is off the tints are equally faint.
        const float alpha = ! on ? 0.05f : ! compact ? 0.12f : (b == selectedBand ? 0.22f : 0.06f);
        g.setColour (bandColour (b).withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (edges[b], plot.getY(), edges[b + 1] - edges[b], plot.getHeight()));
    }

    const float gridHz[] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    const char* const gridText[] = { "50", "100", "200", "500", "1k", "2k", "5k", "10k" };
    g.setFont (uiFont (10.0f));
    for (int i = 0; i < 8; ++i)
    {
        const float x = xForFrequency (gridHz[i]);
        g.setColour (c.shellText.withAlpha (0.1f));
        g.fillRect (juce::Rectangle<float> (x - 0.5f, plot.getY(), 1.0f, plot.getHeight()));
        if (! compact)
        {
            g.setColour (c.shellTextDim);
            drawUnshortenedText (g, gridText[i], { x - 20.0f, plot.getBottom() + 2.0f, 40.0f, 14.0f }, juce::Justification::centred);
        }
    }
    // The horizontal lines take the colour set last: the label colour in the full layout.
    for (float share : { 0.25f, 0.5f, 0.75f })
        g.fillRect (juce::Rectangle<float> (plot.getX(), plot.getY() + share * plot.getHeight() - 0.5f, plot.getWidth(), 1.0f));

    paintSpectrum (g, plot, compact, on);
    paintBandOverlay (g, plot, compact, on);
    paintCrossover (g, plot, compact, lowCrossover, true);
    paintCrossover (g, plot, compact, highCrossover, false);
    if (bassMonoShown())
        paintBassMono (g, plot);
}

// Cuts the inner area from the outside in. Each cut is limited to what is left, so a very small
// card yields empty bounds and not negative ones. The full layout at 900 x 480 leaves 412 pixels
// below the header and its gap: 132 for the band rows, 10 for a gap and 270 for the spectrum.
void CompMultibandCard::resized()
{
    ZEM_PROFILE_ZONE ("CompMultibandCard::resized");
    const bool compact = isCompactLayout();
    auto inner = getLocalBounds().reduced (14);
    inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));
    const int header = std::min (inner.getHeight(), 30);
    auto headerRow = inner.removeFromTop (header);

    // 32 skips the 22-pixel number badge and the 10-pixel gap that drawNumberedCardFrame leaves
    // after it.
    headerRow.removeFromLeft (std::min (32, headerRow.getWidth()));
    const int switchWidth = std::min (34, headerRow.getWidth());
    enableSwitch.setBounds (headerRow.getX(), headerRow.getY() + (header - std::min (24, header)) / 2, switchWidth,
                            std::min (24, header));
    headerRow.removeFromLeft (std::min (switchWidth + 10, headerRow.getWidth()));
    // A hidden switch takes no room, so in the compact layout the solo switch and the selector
    // move right into its place.
    if (bassMonoSwitch.isVisible())
    {
        const int w = std::min (bassMonoSwitch.getPreferredWidth(), headerRow.getWidth());
        bassMonoSwitch.setBounds (headerRow.getRight() - w, headerRow.getY() + (header - std::min (24, header)) / 2, w,
                                  std::min (24, header));
        headerRow.removeFromRight (std::min (w + 10, headerRow.getWidth()));
    }

    inner.removeFromTop (std::min (10, inner.getHeight()));
    bandSelector.setVisible (compact);

    for (int b = 0; b < bandCount; ++b)
    {
        auto& band = bands[(size_t) b];
        // The compact layout shows one band at a time and positions only that band's controls, so
        // a change of band needs a new layout, which selectBand asks for.
        const bool shown = ! compact || b == selectedBand;
        for (juce::Component* control : { (juce::Component*) &band.threshold, (juce::Component*) &band.ratio,
                                          (juce::Component*) &band.gain, (juce::Component*) &band.solo })
            control->setVisible (shown);
        // Cleared first, because only the full layout gives the bands an area again.
        band.area = {};
    }

    if (compact)
    {
        auto& band = bands[(size_t) selectedBand];
        const int chipWidth = std::min (28, headerRow.getWidth());
        band.solo.setBounds (headerRow.getRight() - chipWidth, headerRow.getY() + (header - std::min (24, header)) / 2,
                             chipWidth, std::min (24, header));
        headerRow.removeFromRight (std::min (chipWidth + 8, headerRow.getWidth()));
        // Holds back 90 pixels at the left of the remaining row for the title; if the row is
        // narrower than that, the selector gets no width.
        const int selectorWidth = std::max (0, std::min (bandSelector.getPreferredWidth(), headerRow.getWidth() - 90));
        const int selectorHeight = std::min (26, header);
        bandSelector.setBounds (headerRow.getRight() - selectorWidth, headerRow.getY() + (header - selectorHeight) / 2,
                                selectorWidth, selectorHeight);

        const int body = inner.getHeight();
        // 102 is the knob row of 92 and its gap of 10. A body of 200 gives the spectrum 98; a body
        // of 120 gives it the minimum of 50 and leaves 60 for the knobs.
        spectrumArea = inner.removeFromTop (std::min (body, std::max (50, body - 102)));
        inner.removeFromTop (std::min (10, inner.getHeight()));
        layoutKnobRow ({ &band.threshold, &band.ratio, &band.gain }, inner.removeFromTop (std::min (92, inner.getHeight())));
        return;
    }

    auto rows = inner.removeFromBottom (std::min (inner.getHeight(), 132));
    inner.removeFromBottom (std::min (10, inner.getHeight()));
    spectrumArea = inner;

    // Two gaps of 10 separate the three columns: 872 pixels give (872 - 20) / 3 = 284 each.
    const int column = std::max (0, (rows.getWidth() - 20) / 3);
    for (int b = 0; b < bandCount; ++b)
    {
        auto& band = bands[(size_t) b];
        const int x = rows.getX() + b * (column + 10);
        // The last column is held to the right edge, which matters once the row is too narrow for
        // its gaps.
        const int w = b < 2 ? column : std::max (0, std::min (column, rows.getRight() - x));
        band.area = { x, rows.getY(), w, rows.getHeight() };

        auto content = band.area;
        // These insets must match the strip in paintBandHeader, which draws the name on the line
        // where the solo switch goes.
        content.removeFromLeft (std::min (8, content.getWidth()));
        content.removeFromRight (std::min (8, content.getWidth()));
        content.removeFromTop (std::min (6, content.getHeight()));
        auto strip = content.removeFromTop (std::min (26, content.getHeight()));
        const int chipWidth = std::min (28, strip.getWidth());
        const int chipHeight = std::min (24, strip.getHeight());
        band.solo.setBounds (strip.getRight() - chipWidth, strip.getY() + (strip.getHeight() - chipHeight) / 2, chipWidth,
                             chipHeight);
        content.removeFromTop (std::min (2, content.getHeight()));
        // Of the 132-pixel row, 6 + 26 + 2 are used above, leaving 98, enough for the knobs' full
        // height of 92.
        layoutKnobRow ({ &band.threshold, &band.ratio, &band.gain }, content);
    }
}

} // namespace zem::ui
