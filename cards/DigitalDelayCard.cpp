/*
 * Shows and edits an echo as a row of knobs and a picture whose handle sets time and feedback
 * together. One time knob serves two modes, holding a division index while synced and milliseconds
 * while free, so its range, its text and lastMilliseconds depend on the mode. Knob and switch
 * changes meet in controlChanged(), which repaints and calls onChange; setSync() does this itself
 * when asked to notify. resized() places the picture, geometry() derives the axes from it, and
 * paint() and the drag code both use those axes, so drawing and pointing agree.
 */
#include "cards/DigitalDelayCard.h"

#include "cards/ReverbCard.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zem::ui
{

namespace
{
constexpr int inset = 14;
constexpr int headerHeight = 30;
constexpr int knobRowHeight = 92;
constexpr double syncedDefault = 4.0;      // "1/8 D"
constexpr double freeMinimumMs = 20.0, freeMaximumMs = 1500.0, freeDefaultMs = 375.0;
constexpr float tapFloor = 0.015f;
constexpr float maxDragSeconds = 1.5f, minDragSeconds = 0.02f;
} // namespace

DigitalDelayCard::DigitalDelayCard()
{
    enableSwitch.setToggleState (true, juce::dontSendNotification);
    syncSwitch.setToggleState (true, juce::dontSendNotification);
    pingPongSwitch.setToggleState (true, juce::dontSendNotification);

    // The card starts synced, so the knob steps through whole division indices and syncedDefault
    // is an index, not a time. setSync() swaps the range, default and highlight when the mode
    // changes.
    timeKnob.setRange (0.0, divisionCount - 1, 1.0, false);
    timeKnob.defaultValue = syncedDefault;
    timeKnob.setValue (syncedDefault, false);
    timeKnob.setValueFormatter ([this] (double v) { return formatTime (v); });
    timeKnob.setHighlighted (true);
    timeKnob.onRightClick = [this] { setSync (! isSynced(), true); };

    feedbackKnob.setRange (0.0, 95.0, 1.0, false);
    feedbackKnob.defaultValue = 50.0;
    feedbackKnob.setValue (50.0, false);
    feedbackKnob.setValueFormatter ([] (double v) { return percentText (v); });
    toneKnob.setRange (1200.0, 16000.0, 0.0, true);
    toneKnob.defaultValue = 5000.0;
    toneKnob.setValue (5000.0, false);
    toneKnob.setValueFormatter ([] (double v) { return frequencyText (v); });
    mixKnob.setRange (0.0, 100.0, 1.0, false);
    mixKnob.defaultValue = 40.0;
    mixKnob.setValue (40.0, false);
    mixKnob.setValueFormatter ([] (double v) { return percentText (v); });

    for (auto* k : { &timeKnob, &feedbackKnob, &toneKnob, &mixKnob })
    {
        k->setArcColourSource ([] { return activeLegacyColours().shellDelayCurve; });
        k->onChange = [this] (double) { controlChanged(); };
        addAndMakeVisible (*k);
    }
    enableSwitch.setTooltip ("Switch the digital delay on or off");
    pingPongSwitch.setTooltip ("Ping Pong: the echoes bounce between left and right");
    timeKnob.setTooltip ("Delay time: a note value while it follows the tempo, else milliseconds (right-click switches)");
    feedbackKnob.setTooltip ("Feedback: how much of each echo comes back as the next");
    toneKnob.setTooltip ("Tone: the echoes lose the highs above this");
    mixKnob.setTooltip ("Echoes against the dry sound");
    enableSwitch.onClick = [this] { controlChanged(); };
    pingPongSwitch.onClick = [this] { controlChanged(); };

    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (pingPongSwitch);
    addChildComponent (syncSwitch); // never shown: the right click on Time switches modes
    addAndMakeVisible (orderHandle);
    orderHandle.setOrderNumber (orderNumber);
    // setSize() runs resized() at once, and that lays out by child visibility, so it comes after
    // the children are added.
    setSize (440, 332);
}

DigitalDelayCard::~DigitalDelayCard() = default;

void DigitalDelayCard::controlChanged()
{
    // While synced the knob holds an index, which must not overwrite the free time that setSync()
    // may bring back later.
    if (! timeIsSynced())
        lastMilliseconds = timeKnob.getValue();
    repaint();
    if (onChange)
        onChange();
}

juce::String DigitalDelayCard::formatTime (double value) const
{
    // Rounding and clamping keep the table index valid whatever number the knob passes in.
    if (timeIsSynced())
        return divisionNames[(size_t) std::clamp (static_cast<int> (std::lround (value)), 0, divisionCount - 1)];
    return ReverbCard::formatMilliseconds (value);
}

double DigitalDelayCard::getDelaySeconds() const noexcept
{
    if (timeIsSynced())
    {
        const auto index = std::clamp (static_cast<int> (std::lround (timeKnob.getValue())), 0, divisionCount - 1);
        // Beats times seconds per beat: 0.75 beats at 120 bpm gives 0.75 * 60 / 120 = 0.375 s. A
        // tempo change therefore moves a synced delay, but not a free one.
        return divisionBeats[(size_t) index] * 60.0 / tempo;
    }
    return timeKnob.getValue() / 1000.0;
}

void DigitalDelayCard::setTempo (double bpm)
{
    // A NaN or infinite tempo keeps the previous one, so the divisions by tempo elsewhere never
    // see it. onChange is not called from here.
    tempo = std::isfinite (bpm) ? std::clamp (bpm, minimumTempo, maximumTempo) : tempo;
    repaint();
}

// Changes what the time knob means while keeping the delay as close as the new mode allows: the
// nearest division when going to synced, the same or the remembered milliseconds when going to
// free.
void DigitalDelayCard::setSync (bool synced, bool notify)
{
    // Must be read first: the switch, range and value changed below decide how the knob's number
    // turns into seconds.
    const auto seconds = getDelaySeconds();
    syncSwitch.setToggleState (synced, juce::dontSendNotification);
    timeKnob.setHighlighted (synced);

    double value = 0.0;
    if (synced)
    {
        int best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int i = 0; i < divisionCount; ++i)
        {
            // The distance is the logarithm of the ratio, so 0.25 s and 1 s are equally far from
            // 0.5 s. A plain difference would favour the shorter divisions. On a tie the lower
            // index stays.
            const auto distance = std::abs (std::log (divisionBeats[(size_t) i] * 60.0 / tempo / seconds));
            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }
        timeKnob.setRange (0.0, divisionCount - 1, 1.0, false);
        timeKnob.defaultValue = syncedDefault;
        value = best;
    }
    else
    {
        const auto ms = seconds * 1000.0;
        timeKnob.setRange (freeMinimumMs, freeMaximumMs, 0.0, true);
        timeKnob.defaultValue = freeDefaultMs;
        // Coming back near the previous free time restores it exactly.
        value = std::abs (ms - lastMilliseconds) <= 0.5 * lastMilliseconds ? lastMilliseconds : ms;
        // A slow tempo can give a synced time beyond the free range: 2 s becomes 1500 ms. The line
        // above restores within half the remembered time, so with 400 ms remembered, anything from
        // 200 to 600 ms returns as 400.
        value = std::clamp (value, freeMinimumMs, freeMaximumMs);
    }
    timeKnob.setValue (value, false);

    if (notify)
    {
        // Only a notifying switch to free time updates the remembered milliseconds, and it stores
        // the knob's value after the clamp. A silent switch leaves the memory as it was.
        if (! timeIsSynced())
            lastMilliseconds = timeKnob.getValue();
        repaint();
        if (onChange)
            onChange();
        return;
    }
    repaint();
}

// Lists the echoes that paint() draws, the first at full level one delay after the dry sound and
// each later one scaled by the feedback. The list is empty when a single delay is longer than the
// timeline.
std::vector<DigitalDelayCard::EchoTap> DigitalDelayCard::echoTaps() const
{
    std::vector<EchoTap> taps;
    const auto delay = getDelaySeconds();
    const bool pingPong = pingPongSwitch.getToggleState();
    const auto feedback = static_cast<float> (feedbackKnob.getValue() / 100.0);
    float level = 1.0f;
    for (int i = 1; i <= maxTaps; ++i)
    {
        const auto t = i * delay;
        // At 50 % feedback the levels run 1, 0.5, 0.25 and so on; the seventh, 0.0156, is still
        // above tapFloor and the eighth, 0.0078, ends the list, unless the timeline or maxTaps
        // ends it sooner.
        if (t > timelineSeconds || level < tapFloor)
            break;
        // With ping pong the odd echoes get side 0, drawn above the base line, and the even ones
        // side 1, drawn below it.
        taps.push_back ({ static_cast<float> (t), level, static_cast<std::uint8_t> (pingPong && i % 2 == 0 ? 1 : 0) });
        level *= feedback;
    }
    return taps;
}

// Maps the picture to a time axis and one or two lanes. A picture 128 px high leaves a laneSpan of
// 100: without ping pong the base is 108 px below its top, with it the base is at 58 and each lane
// is 50 high. The outer max calls keep tiny pictures from giving negative sizes.
DigitalDelayCard::Geometry DigitalDelayCard::geometry() const noexcept
{
    const auto px = static_cast<float> (picture.getX()), py = static_cast<float> (picture.getY());
    const auto pw = static_cast<float> (picture.getWidth()), ph = static_cast<float> (picture.getHeight());
    Geometry g {};
    g.timelineLeft = px + 26.0f;
    g.timelineWidth = std::max (0.0f, std::max (pw - 20.0f, 0.0f) - 16.0f);
    g.laneSpan = std::max (0.0f, std::max (ph - 16.0f, 0.0f) - 12.0f);
    const bool pingPong = pingPongSwitch.getToggleState();
    g.laneHeight = pingPong ? g.laneSpan / 2.0f : g.laneSpan;
    g.baseY = py + 8.0f + (pingPong ? g.laneSpan / 2.0f : g.laneSpan);
    return g;
}

void DigitalDelayCard::applyPictureDrag (juce::Point<float> position)
{
    const auto geo = geometry();
    // The same height that paint() uses to place the handle, so full feedback lies at the same
    // spot for drawing and for dragging.
    const auto feedbackSpan = (geo.laneHeight - 4.0f) * 0.92f;
    if (geo.timelineWidth <= 0.0f || feedbackSpan <= 0.0f)
        return; // a picture too small to point into

    // The limits match the free knob's 20 to 1500 ms, and they also hold a drag that has left the
    // picture.
    const auto t = std::clamp ((position.x - geo.timelineLeft) / geo.timelineWidth * static_cast<float> (timelineSeconds),
                               minDragSeconds, maxDragSeconds);
    double time = 0.0;
    if (isSynced())
    {
        int best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int i = 0; i < divisionCount; ++i)
        {
            // Nearest by plain difference, unlike setSync(), because the picture's time axis is
            // linear: at 0.36 s, of 0.25 and 0.5 s the first is nearer on screen, though the
            // second is nearer by ratio.
            const auto distance = std::abs (60.0 * divisionBeats[(size_t) i] / tempo - t);
            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }
        time = best;
    }
    else
    {
        time = static_cast<double> (t) * 1000.0;
    }
    // Height above the base line sets the feedback, from 0 at or below the line up to 95, the
    // knob's maximum. In ping pong the lower lane therefore always gives 0.
    const auto feedback = std::clamp ((geo.baseY - position.y) / feedbackSpan, 0.0f, 1.0f) * 95.0f;
    // std::clamp lets NaN through, so this check keeps it from reaching either knob.
    if (! std::isfinite (time) || ! std::isfinite (feedback))
        return;
    timeKnob.setValue (time, true);
    feedbackKnob.setValue (feedback, true);
}

void DigitalDelayCard::mouseDown (const juce::MouseEvent& e)
{
    // Only a press inside the picture starts a drag; after that the pointer may leave it and
    // mouseDrag() keeps following.
    if (! picture.contains (e.getPosition()))
        return;
    dragging = true;
    applyPictureDrag (e.position);
}

void DigitalDelayCard::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        applyPictureDrag (e.position);
}

void DigitalDelayCard::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // The handle is filled differently during a drag, so the picture is redrawn when it ends.
    repaint (picture);
}

void DigitalDelayCard::resized()
{
    ZEM_PROFILE_ZONE ("DigitalDelayCard::resized");
    auto area = getLocalBounds().reduced (inset);
    auto header = area.removeFromTop (std::min (headerHeight, area.getHeight()));
    const auto centreY = header.getCentreY();
    if (orderHandle.isVisible())
    {
        const auto slot = header.removeFromLeft (34);
        orderHandle.setBounds (juce::Rectangle<int> (34, 22).withCentre ({ slot.getCentreX(), centreY }));
        header.removeFromLeft (std::min (10, header.getWidth()));
    }
    enableSwitch.setBounds (header.removeFromLeft (34).getX(), centreY - 12, 34, 24);

    const auto p = pingPongSwitch.isVisible() ? pingPongSwitch.getPreferredWidth() : 0;
    const auto s = syncSwitch.isVisible() ? syncSwitch.getPreferredWidth() : 0;
    const auto titleWidth = textWidth (uiFont (18.0f).boldened(), "Digital Delay");
    const auto spacing = p > 0 && s > 0 ? 36 : 22;
    auto row = header;
    // When title and switches do not fit side by side, the switches move to a 24 px row of their
    // own below the header, and the picture gives up that height plus the 6 px gap.
    if (static_cast<float> (header.getWidth()) < titleWidth + static_cast<float> (spacing + s + p))
    {
        area.removeFromTop (std::min (6, area.getHeight()));
        row = area.removeFromTop (std::min (24, area.getHeight()));
    }
    const auto rowCentre = row.getCentreY();
    pingPongSwitch.setBounds (row.getRight() - p, rowCentre - 12, p, 24);
    const auto syncRight = row.getRight() - p - std::min (row.getWidth(), 14);
    syncSwitch.setBounds (syncRight - s, rowCentre - 12, s, 24);

    area.removeFromTop (std::min (10, area.getHeight()));
    const auto remaining = area.getHeight();
    // The 104 px held back are the 12 px gap and the 92 px knob row. At the starting size with a
    // single header row, 264 px remain and the picture gets 160. When space is short the picture
    // keeps 40 px and the knobs shrink instead.
    picture = area.removeFromTop (std::min (remaining, std::max (40, remaining - 104)));
    area.removeFromTop (std::min (12, area.getHeight()));

    const auto knobRow = area.removeFromTop (std::min (knobRowHeight, area.getHeight()));
    std::vector<RingKnob*> visible;
    for (auto* k : { &timeKnob, &feedbackKnob, &toneKnob, &mixKnob })
        if (k->isVisible())
            visible.push_back (k);
    // Also guards the division by the number of visible knobs below.
    if (visible.empty())
        return;
    // Hidden knobs take no share, so the visible ones spread over the full width: four in 412 px
    // get 103 each, centred in their share.
    const auto share = knobRow.getWidth() / static_cast<int> (visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
    {
        const auto w = std::min (visible[i]->getPreferredWidth(), share);
        visible[i]->setBounds (knobRow.getX() + static_cast<int> (i) * share + (share - w) / 2, knobRow.getY(), w,
                               std::min (knobRowHeight, knobRow.getHeight()));
    }
}

void DigitalDelayCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("DigitalDelayCard::paint");
    const auto& c = activeLegacyColours();
    drawCardPanel (g, getLocalBounds().toFloat());
    const auto content = getLocalBounds().reduced (inset);
    // Repeats the header steps of resized(): 34 + 10 for the order handle if visible, 34 for the
    // switch and a 10 px gap. Change both together or the title will overlap the controls.
    const auto titleX = content.getX() + (orderHandle.isVisible() ? 44 : 0) + 34 + 10;
    drawCardHeading (g, "Digital Delay",
                     juce::Rectangle<int> (titleX, content.getY(), std::max (0, content.getRight() - titleX),
                                           std::min (headerHeight, content.getHeight()))
                         .toFloat());

    drawPictureFrame (g, picture.toFloat());
    if (picture.getHeight() < 40 || picture.getWidth() < 80)
        return;

    const auto geo = geometry();
    const bool pingPong = pingPongSwitch.getToggleState();
    const auto px = static_cast<float> (picture.getX());
    const auto top = static_cast<float> (picture.getY()) + 8.0f;
    const auto laneBottom = top + geo.laneSpan;
    const auto base = pingPong ? top + geo.laneSpan / 2.0f : laneBottom;
    const auto scale = geo.laneHeight - 4.0f;
    const auto timeToX = [&geo] (double t) {
        return geo.timelineLeft + geo.timelineWidth * static_cast<float> (t / timelineSeconds);
    };
    const auto ink = c.shellText, dim = c.shellTextDim;
    const auto curve = c.shellDelayCurve.withMultipliedAlpha (enableSwitch.getToggleState() ? 1.0f : 0.4f);
    g.setFont (uiFont (10.0f));

    const auto timelineRight = geo.timelineLeft + geo.timelineWidth;
    // One line per beat, every 0.5 s at 120 bpm. The small tolerance keeps a beat that falls
    // exactly on the timeline's end from being lost to rounding.
    for (int b = 0; b * 60.0 / tempo <= timelineSeconds + 1e-6; ++b)
    {
        const auto x = static_cast<float> (juce::roundToInt (timeToX (b * 60.0 / tempo)));
        g.setColour (ink.withAlpha (0.12f));
        g.drawLine (x, top, x, laneBottom, 1.0f);
        if (x + 10.0f <= timelineRight)
        {
            g.setColour (dim);
            g.drawText (juce::String (b + 1), juce::Rectangle<float> (x + 3.0f, laneBottom, 24.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        }
    }

    const float dashes[] = { 3.0f, 4.0f };
    g.setColour (ink.withMultipliedAlpha (0.35f));
    g.drawDashedLine (juce::Line<float> (geo.timelineLeft, base, timelineRight, base), dashes, 2, 1.0f);

    if (pingPong)
    {
        g.setColour (ink);
        g.drawText ("L", juce::Rectangle<float> (px + 6.0f, top, 12.0f, 12.0f), juce::Justification::centredLeft, false);
        g.drawText ("R", juce::Rectangle<float> (px + 6.0f, top + geo.laneSpan - 12.0f, 12.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }

    const auto taps = echoTaps();
    // Side -1 is the area above the base line and 1 the area below, since y grows downwards. Each
    // starts at the dry level at time 0, joins the tops of its own echoes and drops back to the
    // base at the last one.
    for (const float side : { -1.0f, 1.0f })
    {
        if (side > 0.0f && ! pingPong)
            break;
        juce::Path envelope;
        const auto x0 = timeToX (0.0);
        envelope.startNewSubPath (x0, base);
        envelope.lineTo (x0, base + side * scale * 0.98f);
        auto lastX = x0;
        for (const auto& tap : taps)
        {
            if (pingPong && tap.side != (side > 0.0f ? 1 : 0))
                continue;
            lastX = timeToX (tap.time);
            envelope.lineTo (lastX, base + side * tap.level * scale * 0.92f);
        }
        envelope.lineTo (lastX, base);
        envelope.closeSubPath();
        g.setColour (curve.withMultipliedAlpha (0.13f));
        g.fillPath (envelope);
    }

    g.setColour (ink);
    // The dry sound, 6 px wide and centred on time 0. In ping pong the height doubles from the
    // same top, so the bar reaches equally far into both lanes.
    g.fillRect (geo.timelineLeft - 3.0f, base - 0.98f * scale, 6.0f, 0.98f * scale * (pingPong ? 2.0f : 1.0f));

    // Grows from 0 to 1 as Tone is turned down, and drives the tint, width and halo of the echo
    // bars below.
    const auto dark = static_cast<float> (1.0 - std::clamp (toneKnob.getNormalisedValue(), 0.0, 1.0));
    const auto mix = static_cast<float> (mixKnob.getValue() / 100.0);
    for (size_t i = 0; i < taps.size(); ++i)
    {
        const auto n = static_cast<float> (i + 1);
        const auto& tap = taps[i];
        // The tint towards the text colour builds up to the sixth echo: with dark at 1 the third
        // gets 0.5 * 0.42 = 0.21. Mix sets the opacity, from 0.35 at 0 % to full at 100 %, so the
        // echoes stay visible even when fully dry.
        const auto colour = curve.interpolatedWith (ink, std::min (1.0f, n / 6.0f) * std::pow (dark, 0.8f) * 0.42f)
                                .withMultipliedAlpha (0.35f + 0.65f * mix);
        // Later echoes get wider as Tone falls, from 8 px up to 19.2 px; the width stops growing
        // at the eighth.
        const auto w = std::min (n, 8.0f) * dark * 1.4f + 8.0f;
        const auto left = timeToX (tap.time) - w / 2.0f;
        const auto h = scale * tap.level * 0.92f;
        const auto barTop = tap.side == 1 ? base : base - h;
        if (dark > 0.05f)
        {
            // The halo reaches r beyond each side of the bar and grows with every echo: the third
            // at dark 0.5 gets 1.125 px.
            const auto r = dark * n * 0.75f;
            g.setColour (colour.withMultipliedAlpha (0.22f));
            g.fillRect (left - r, barTop, std::max (0.0f, 2.0f * r + w), std::max (0.0f, h));
        }
        g.setColour (colour);
        g.fillRect (left, barTop, w, h);
    }

    // The inverse of applyPictureDrag(): x from the delay, y from the feedback as a part of 95.
    // While synced, x comes from the chosen division, so the handle jumps between divisions
    // instead of following the pointer exactly.
    const auto hx = timeToX (getDelaySeconds());
    const auto hy = geo.baseY - static_cast<float> (feedbackKnob.getValue() / 95.0) * scale * 0.92f;
    const auto handle = juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ hx, hy });
    g.setColour (dragging ? c.shellControlActive : c.shellCard);
    g.fillEllipse (handle);
    g.setColour (ink);
    g.drawEllipse (handle, 2.5f);
    g.drawText (timeKnob.getValueText(), juce::Rectangle<float> (hx + 11.0f, hy - 16.0f, 80.0f, 12.0f),
                juce::Justification::centredLeft, false);
}

} // namespace zem::ui
