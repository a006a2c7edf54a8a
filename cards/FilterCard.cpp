/*
 * Shows a filter's settings as controls and as a frequency response that can be dragged. The
 * knobs, selector and box hold the state: a drag in the graph writes to the cutoff and resonance
 * knobs, and their callbacks lead through changed() to a repaint and the owner. Painting reads the
 * knobs back, feeds them to a private filter and plots its magnitude, so the curve, the handle and
 * the value chips follow the same values. The graph rectangle set in resized() is the base for
 * both drawing and pointer mapping, which therefore have to keep the same margins.
 */
#include "cards/FilterCard.h"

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
/** Segment index -> filter type (low-pass, high-pass, band-pass). */
constexpr std::array<int, 3> segmentTypes { 0, 2, 1 };
// The vertical axis spans 54 dB, so the 0 dB line lies one third of the way down the plot.
constexpr float topDb = 18.0f, bottomDb = -36.0f;
constexpr float minFrequency = 20.0f;
// Gives 200 equal steps on the logarithmic axis, each raising the frequency by about 3.5 %.
constexpr int responsePoints = 201;
// Half of this rate is 24 kHz, which keeps the whole axis up to 20 kHz below the Nyquist limit.
constexpr double curveSampleRate = 48000.0;

// Returns 0 at 20 Hz and 1 at 20 kHz, the 1000 being the ratio of the two. About 632 Hz lands at
// 0.5. The frequency must be above zero for the logarithm.
float logPosition (float hz) noexcept { return std::log (hz / minFrequency) / std::log (1000.0f); }
} // namespace

FilterCard::FilterCard()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &onSwitch, &keyTracking, &typeSelector, &styleBox, &cutoffKnob, &resonanceKnob, &mixKnob, &orderHandle })
        addAndMakeVisible (c);

    onSwitch.setToggleState (true, juce::dontSendNotification);
    keyTracking.setToggleState (true, juce::dontSendNotification);
    typeSelector.setCompact (true);
    // Item ids are the style number plus one, because a ComboBox keeps id 0 for "nothing
    // selected". The id 2 selected below is therefore style 1.
    styleBox.addItem ("Ladder", 1);
    styleBox.addItem ("Dual Stage", 2);
    styleBox.addItem ("Precision", 3);
    styleBox.addItem ("Smooth", 4);
    styleBox.setSelectedId (2, juce::dontSendNotification);

    // The range matches the ends of the graph's frequency axis. Changing one without the other
    // would shift the handle away from the pointer during a drag.
    cutoffKnob.setRange (20.0, 20000.0, 0.0, true);
    cutoffKnob.defaultValue = 2000.0;
    cutoffKnob.setValue (2000.0, false);
    cutoffKnob.setValueFormatter ([] (double v) { return frequencyText (v); });
    resonanceKnob.setRange (0.1, 10.0, 0.0, true);
    resonanceKnob.defaultValue = 0.71;
    resonanceKnob.setValue (1.2, false);
    resonanceKnob.setValueFormatter ([] (double v) { return juce::String (v, 2); });
    mixKnob.setRange (0.0, 100.0, 1.0, false);
    mixKnob.defaultValue = 100.0;
    mixKnob.setValue (100.0, false);
    mixKnob.setValueFormatter ([] (double v) { return percentText (v); });
    for (auto* k : { &cutoffKnob, &resonanceKnob, &mixKnob })
    {
        k->setArcColourSource ([] { return activeLegacyColours().shellFilterCurve; });
        k->onChange = [this] (double) { changed(); };
    }
    onSwitch.setTooltip ("Switch the filter on or off");
    typeSelector.setTooltip ("Filter type");
    styleBox.setTooltip ("Filter character: Ladder, Dual Stage, Precision or Smooth");
    cutoffKnob.setTooltip ("Cutoff frequency");
    resonanceKnob.setTooltip ("Resonance (Q): the lift at the cutoff");
    mixKnob.setTooltip ("Filtered sound against the dry one");
    keyTracking.setTooltip ("Key tracking of the cutoff");
    onSwitch.onClick = [this] { changed(); };
    keyTracking.onClick = [this] { changed(); };
    typeSelector.onChange = [this] (int) { changed(); };
    styleBox.onChange = [this] { changed(); };

    // The response is computed at this fixed rate, whatever rate the owner's filter runs at.
    curveFilter.prepare (static_cast<float> (curveSampleRate));
    orderHandle.setOrderNumber (orderNumber);
    // Runs resized(), so the children have to be added and configured by now.
    setSize (400, 326);
}

FilterCard::~FilterCard() = default;

void FilterCard::changed()
{
    // The repaint is requested before the owner is called, but it is carried out later, so the
    // picture also shows values the owner changes in its callback.
    repaint();
    if (onChange)
        onChange();
}

// Looks the type up in the segment table, so type 1, the band-pass, selects the third segment. A
// type that isn't in the table leaves the selection alone.
void FilterCard::setType (int filterType, juce::NotificationType notification)
{
    for (int i = 0; i < (int) segmentTypes.size(); ++i)
        if (segmentTypes[(size_t) i] == filterType)
            typeSelector.setSelectedIndex (i, notification != juce::dontSendNotification);
}

int FilterCard::getType() const noexcept
{
    const int i = typeSelector.getSelectedIndex();
    // Falls back to type 0, the low-pass, when no segment is selected.
    return i >= 0 && i < (int) segmentTypes.size() ? segmentTypes[(size_t) i] : 0;
}

void FilterCard::setStyle (int style, juce::NotificationType notification)
{
    styleBox.setSelectedId (style + 1, notification);
}

int FilterCard::getStyle() const noexcept
{
    // An empty box reports id 0, which would become -1. The clamp turns that into style 0.
    return std::clamp (styleBox.getSelectedId() - 1, 0, 3);
}

void FilterCard::setOrderNumber (int number)
{
    orderNumber = number;
    orderHandle.setOrderNumber (number);
}

// Copies the controls into the private filter. It runs for every response query, so no caller has
// to remember to refresh the filter, at the price of 203 runs for a full paint: 201 curve points,
// the handle, and the handle again for the chips.
void FilterCard::configureCurveFilter() const
{
    curveFilter.type = static_cast<std::uint8_t> (getType());
    curveFilter.style = static_cast<std::uint8_t> (getStyle());
    curveFilter.setCutoff (static_cast<float> (cutoffKnob.getEffectiveValue()));
    curveFilter.setResonance (static_cast<float> (resonanceKnob.getEffectiveValue()));
}

float FilterCard::responseDb (float hz) const
{
    configureCurveFilter();
    const auto mix = static_cast<float> (mixKnob.getEffectiveValue() / 100.0);
    // Blends linear magnitudes and ignores the phase between dry and filtered sound. With a mix of
    // 50 % and a filter magnitude of 0.01 the result is 0.505, about -5.9 dB, so the dry share
    // sets a floor under the curve.
    const auto m = curveFilter.magnitudeAt (hz) * mix + (1.0f - mix);
    // The lower bound of 1e-6 avoids the logarithm of zero. The clamp keeps points inside the
    // plot, so a deep cut runs along its bottom edge.
    return std::clamp (20.0f * std::log10 (std::max (m, 1e-6f)), bottomDb, topDb);
}

// Takes 12 pixels off the top and 24 off the bottom, where the frequency labels sit. A graph 120
// pixels high leaves 84, and a very low one gives zero and not a negative height.
float FilterCard::plotHeight() const noexcept
{
    return static_cast<float> (std::max (std::max (graphRect.getHeight() - 24, 0) - 12, 0));
}

// Keeps a margin of 6 % on both sides. In a graph 300 pixels wide, 20 Hz is 18 pixels from the
// left edge and 20 kHz is 282. applyDragPosition() inverts this mapping with the same factors.
float FilterCard::frequencyX (float hz) const noexcept
{
    const auto g = graphRect.toFloat();
    return g.getX() + 0.06f * g.getWidth() + logPosition (hz) * 0.88f * g.getWidth();
}

// With a plot height of 84, 0 dB lies 12 + 84 / 3 = 40 pixels below the top of the graph.
float FilterCard::levelY (float db) const noexcept
{
    return static_cast<float> (graphRect.getY()) + 12.0f + plotHeight() * (topDb - db) / (topDb - bottomDb);
}

// The handle rides on the curve at the cutoff, so its height shows the mixed response there and
// not the resonance value itself. It need not sit at the pointer's height during a drag.
juce::Point<float> FilterCard::handlePosition() const
{
    const auto cutoff = static_cast<float> (cutoffKnob.getEffectiveValue());
    return { frequencyX (cutoff), levelY (responseDb (cutoff)) };
}

// Used both to measure the chips and to draw their text, so the widths fit.
juce::Font FilterCard::chipFont() const
{
    return uiFont (12.0f).boldened();
}

// Places the cutoff and Q chips as one block 4 pixels apart, trying above the handle, then below,
// right and left, and taking the first place that fits.
std::pair<juce::Rectangle<float>, juce::Rectangle<float>> FilterCard::chipAreas() const
{
    const auto font = chipFont();
    const auto w1 = textWidth (font, cutoffKnob.getValueText()) + 14.0f;
    const auto w2 = textWidth (font, "Q " + resonanceKnob.getValueText()) + 14.0f;
    const auto pairWidth = w1 + 4.0f + w2;
    constexpr float h = 20.0f;
    const auto inner = graphRect.toFloat().reduced (4.0f);
    const auto handle = handlePosition();
    // Slightly larger than the 14-pixel handle circle, so the chips don't touch it. The first two
    // places clear this square by 3 pixels, the side ones by 5.
    const auto keepOut = juce::Rectangle<float> (18.0f, 18.0f).withCentre (handle);

    // Slides the block sideways near an edge so it can stay above or below the handle. If it is
    // wider than the graph, the outer maximum pins it to the left edge and the containment test
    // then rejects it.
    const auto clampX = [&] (float x) { return std::max (inner.getX(), std::min (x, inner.getRight() - pairWidth)); };
    const auto clampY = [&] (float y) { return std::max (inner.getY(), std::min (y, inner.getBottom() - h)); };
    const juce::Rectangle<float> candidates[] = {
        { clampX (handle.x - pairWidth / 2.0f), handle.y - 12.0f - h, pairWidth, h },
        { clampX (handle.x - pairWidth / 2.0f), handle.y + 12.0f, pairWidth, h },
        { handle.x + 14.0f, clampY (handle.y - 10.0f), pairWidth, h },
        { handle.x - 14.0f - pairWidth, clampY (handle.y - 10.0f), pairWidth, h },
    };
    auto pair = juce::Rectangle<float>();
    bool found = false;
    for (const auto& c : candidates)
        if (inner.contains (c) && ! c.intersects (keepOut))
        {
            pair = c;
            found = true;
            break;
        }
    if (! found)
    {
        // Without a fitting place the block goes to the corner diagonally opposite the handle, so
        // a handle at the upper left sends it to the lower right.
        const bool leftHalf = handle.x < inner.getCentreX();
        const bool topHalf = handle.y < inner.getCentreY();
        pair = { leftHalf ? inner.getRight() - pairWidth : inner.getX(), topHalf ? inner.getBottom() - h : inner.getY(),
                 pairWidth, h };
    }
    return { pair.withWidth (w1), pair.withTrimmedLeft (w1 + 4.0f) };
}

// Turns a pointer position into normalised knob values: across for the cutoff, upwards for the
// resonance. The cutoff is set first and each call passes true to notify, so the owner may see the
// new cutoff with the old resonance in between.
void FilterCard::applyDragPosition (juce::Point<float> at)
{
    const auto g = graphRect.toFloat();
    if (g.getWidth() > 0.0f)
        cutoffKnob.setNormalisedValue (
            std::clamp ((at.x - (g.getX() + 0.06f * g.getWidth())) / (0.88f * g.getWidth()), 0.0f, 1.0f), true);
    // A plot without height has no resonance axis: the resonance stays where it is.
    const auto p = plotHeight();
    // The bottom of the plot gives 0 and the top gives 1. With the graph's top at 100 and a plot
    // height of 84, a pointer at 154 gives (196 - 154) / 84 = 0.5.
    if (p > 0.0f)
        resonanceKnob.setNormalisedValue (std::clamp ((g.getY() + 12.0f + p - at.y) / p, 0.0f, 1.0f), true);
}

void FilterCard::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("FilterCard::mouseDown");
    // Decided once at the press. A drag that began in the graph goes on outside it, with the
    // values clamped to their ends, and one that began elsewhere does nothing.
    dragging = graphRect.contains (e.getPosition());
    if (dragging)
    {
        // Needed even if the press changes no value, because the handle and chips are coloured
        // differently while dragging.
        repaint();
        applyDragPosition (e.position);
    }
}

void FilterCard::mouseDrag (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("FilterCard::mouseDrag");
    if (dragging)
        applyDragPosition (e.position);
}

void FilterCard::mouseUp (const juce::MouseEvent&)
{
    ZEM_PROFILE_ZONE ("FilterCard::mouseUp");
    dragging = false;
    repaint();
}

void FilterCard::resized()
{
    ZEM_PROFILE_ZONE ("FilterCard::resized");
    const auto l = layoutRackCard (getLocalBounds(), orderHandle.isVisible(), keyTracking.isVisible(),
                                   keyTracking.getPreferredWidth());
    compactLayout = l.compact;
    orderHandle.setBounds (l.handle);
    onSwitch.setBounds (l.onSwitch);
    graphRect = l.picture;
    captionRow = l.captionRow;

    if (l.compact)
    {
        const int rightOfSwitch = l.heading.getRight() - l.onSwitch.getRight();
        // Leaves 64 pixels beside the switch and caps the pair at 240. With 250 available the
        // region is 186, which gives 90 each for selector and box and a gap of 6.
        const int region = std::max (std::min (rightOfSwitch - 64, 240), 0);
        const juce::Rectangle<int> area (l.heading.getRight() - region, l.heading.getY() + (l.heading.getHeight() - 30) / 2,
                                         region, 30);
        const int boxWidth = std::max ((region - 6) / 2, 0);
        styleBox.setBounds (area.getRight() - boxWidth, area.getY(), boxWidth, 30);
        typeSelector.setBounds (area.getX(), area.getY(), std::max (region - boxWidth - 6, 0), 30);
    }
    else
    {
        keyTracking.setBounds (l.sideSwitch);
        const int w = l.bottomRow.getWidth();
        int boxWidth = std::min (w / 3, 130);
        // If the selector can't have its preferred width, the row is split evenly. A row of 300
        // starts with a box of 100 and a selector of 192; a selector preferring more makes both
        // 146.
        if (w - boxWidth - 8 < typeSelector.getPreferredWidth())
            boxWidth = (w - 8) / 2;
        boxWidth = std::max (boxWidth, 0);
        styleBox.setBounds (l.bottomRow.getRight() - boxWidth, l.bottomRow.getY(), boxWidth, l.bottomRow.getHeight());
        typeSelector.setBounds (l.bottomRow.getX(), l.bottomRow.getY(), std::max (w - boxWidth - 8, 0),
                                l.bottomRow.getHeight());
    }
    placeRackCardKnobs (l.knobRow, { &cutoffKnob, &resonanceKnob, &mixKnob }, l.compact);
}

void FilterCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("FilterCard::paint");
    const auto& c = activeLegacyColours();
    const auto bounds = getLocalBounds();
    drawCardPanel (g, bounds.toFloat());

    if (! captionRow.isEmpty())
    {
        g.setColour (c.shellTextDim);
        g.setFont (cardLabelFont());
        // The captions take their horizontal position from the controls below them, so they follow
        // whatever split resized() chose.
        g.drawText ("Type", juce::Rectangle<int> (typeSelector.getX(), captionRow.getY(), typeSelector.getWidth(), captionRow.getHeight()),
                    juce::Justification::bottomLeft, false);
        g.drawText ("Style", juce::Rectangle<int> (styleBox.getX(), captionRow.getY(), styleBox.getWidth(), captionRow.getHeight()),
                    juce::Justification::bottomLeft, false);
    }

    const int headingHeight = std::min (std::max (bounds.getHeight() - 28, 0), 30);
    drawCardHeading (g, "Filter",
                     juce::Rectangle<int> (rackCardHeadingX (bounds, orderHandle.isVisible()), bounds.getY() + 14, 0, headingHeight)
                         .toFloat());

    const auto gr = graphRect.toFloat();
    drawPictureFrame (g, gr);
    // A lower graph has almost no plot left: 40 pixels leave only 4 after the margins. The frame
    // stays, and the grid, curve, handle and chips are skipped.
    if (graphRect.getHeight() < 40)
        return;

    g.setFont (uiFont (11.0f));
    for (const float hz : { 100.0f, 1000.0f, 10000.0f })
    {
        const auto x = frequencyX (hz);
        g.setColour (c.shellTextDim.withAlpha (0.35f));
        g.drawLine (x, gr.getY() + 4.0f, x, gr.getBottom() - 4.0f, 1.5f);
        g.setColour (c.shellTextDim);
        const auto text = hz >= 1000.0f ? juce::String (static_cast<int> (hz / 1000.0f)) + "k" : juce::String (static_cast<int> (hz));
        g.drawText (text, juce::Rectangle<float> (x + 4.0f, gr.getBottom() - 18.0f, 40.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }

    const auto zeroY = levelY (0.0f);
    const float dashes[] = { 3.0f, 4.0f };
    g.setColour (c.shellTextDim.withMultipliedAlpha (0.6f));
    g.drawDashedLine (juce::Line<float> (frequencyX (minFrequency), zeroY, frequencyX (20000.0f), zeroY), dashes, 2, 1.0f);

    juce::Path curve;
    for (int i = 0; i < responsePoints; ++i)
    {
        // Steps evenly in the logarithm, so the points are equally spaced across the graph. Point
        // 100 is at about 632 Hz, in the middle.
        const auto hz = minFrequency * std::pow (1000.0f, static_cast<float> (i) / (responsePoints - 1));
        const juce::Point<float> p (frequencyX (hz), levelY (responseDb (hz)));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    // Extends a copy of the curve down to the bottom level and back to the left. The response is
    // clamped to that level, so the curve can't dip below this base.
    auto area = curve;
    const auto floorY = levelY (bottomDb);
    area.lineTo (frequencyX (20000.0f), floorY);
    area.lineTo (frequencyX (minFrequency), floorY);
    area.closeSubPath();
    g.setColour (c.shellFilterCurve.withAlpha (0.18f));
    g.fillPath (area);
    g.setColour (c.shellFilterCurve.withAlpha (onSwitch.getToggleState() ? 1.0f : 0.35f));
    g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved));

    const auto handle = handlePosition();
    const auto circle = juce::Rectangle<float> (14.0f, 14.0f).withCentre (handle);
    g.setColour (c.shellCard);
    g.fillEllipse (circle);
    g.setColour (dragging ? c.shellAccent : c.shellText);
    g.drawEllipse (circle, 2.5f);

    const auto [cutoffChip, qChip] = chipAreas();
    g.setFont (chipFont());
    // These strings have to match the ones measured in chipAreas(), or the text would no longer
    // fit its chip.
    const std::pair<juce::Rectangle<float>, juce::String> chips[] = {
        { cutoffChip, cutoffKnob.getValueText() }, { qChip, "Q " + resonanceKnob.getValueText() }
    };
    for (const auto& [chip, text] : chips)
    {
        g.setColour (dragging ? c.shellAccent : c.shellCard);
        g.fillRect (chip);
        g.setColour (c.shellBorder);
        g.drawRect (chip, 1.5f);
        g.setColour (c.shellText);
        g.drawText (text, chip, juce::Justification::centred, false);
    }
}

} // namespace zem::ui
