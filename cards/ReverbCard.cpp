/*
 * Builds the reverb panel, lays it out, paints it and turns drags on its picture into knob values.
 * A knob change marks the analysis dirty, repaints and calls onChange; the analysis itself is left
 * to be refreshed later. Layout decides the picture rectangle, which painting, the time axis and
 * the drag gestures all measure from. A press on the picture freezes the analysed duration until
 * release, so the axis holds still under the pointer. A timer runs only for the Room view, where
 * it eases the room's scale and advances the animation phase.
 */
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
constexpr int compactBelowWidth = 480;
constexpr int knobRowHeight = 92;
constexpr float plotInset = 14.0f;   // the Bloom plot and the picture gestures leave this on both sides
constexpr double animationIntervalMs = 30.0;

// Linear in Size: 0 % gives 0.25, the default 60 % gives 1.0 and 100 % gives 1.5.
float roomTarget (double sizePercent) noexcept
{
    return static_cast<float> (sizePercent / 100.0 * 1.25 + 0.25);
}
} // namespace

ReverbCard::ReverbCard()
    : viewSelector ({ "Waterfall", "Bloom", "Room" }, 0), self (this)
{
    enableSwitch.setToggleState (true, juce::dontSendNotification);
    viewSelector.setCompact (true);

    struct Setup
    {
        RingKnob& knob;
        double minimum, maximum, step;
        bool logarithmic;
        double defaultValue;
        std::function<juce::String (double)> text;
    };
    const Setup setups[] = {
        { sizeKnob, 0.0, 100.0, 1.0, false, 60.0, [] (double v) { return percentText (v); } },
        { decayKnob, 0.3, 20.0, 0.0, true, 2.5, [] (double v) { return formatDecay (v); } },
        { preDelayKnob, 0.0, 250.0, 1.0, false, 20.0, [] (double v) { return formatMilliseconds (v); } },
        { dampingKnob, 1000.0, 20000.0, 0.0, true, 7000.0, [] (double v) { return frequencyText (v); } },
        { lowCutKnob, 20.0, 1000.0, 0.0, true, 120.0, [] (double v) { return frequencyText (v); } },
        { mixKnob, 0.0, 100.0, 1.0, false, 25.0, [] (double v) { return percentText (v); } },
    };
    for (const auto& s : setups)
    {
        s.knob.setRange (s.minimum, s.maximum, s.step, s.logarithmic);
        s.knob.defaultValue = s.defaultValue;
        // The default is set before onChange is assigned below, so setting up the knobs does not
        // run knobChanged.
        s.knob.setValue (s.defaultValue, false);
        s.knob.setValueFormatter (s.text);
        s.knob.setArcColourSource ([] { return activeLegacyColours().shellReverbCurve; });
        s.knob.onChange = [this] (double) { knobChanged(); };
    }
    // Starts at its target, so the room does not grow or shrink when first shown.
    roomScale = roomTarget (sizeKnob.getValue());
    enableSwitch.setTooltip ("Switch the reverb on or off");
    viewSelector.setSegmentTooltip (0, "Waterfall: the tail's spectrum as it dies away");
    viewSelector.setSegmentTooltip (1, "Bloom: the tail's energy over time, left and right");
    viewSelector.setSegmentTooltip (2, "Room: a room as large as Size, with the sound spreading in it");
    sizeKnob.setTooltip ("Size of the room");
    decayKnob.setTooltip ("Decay: how long the tail rings");
    preDelayKnob.setTooltip ("Pre-delay: the gap before the tail starts");
    dampingKnob.setTooltip ("Damping: the tail loses the highs above this");
    lowCutKnob.setTooltip ("Low cut: the tail loses the lows below this");
    mixKnob.setTooltip ("Tail against the dry sound");

    enableSwitch.onClick = [this] {
        repaint();
        updateAnimationTimer();
        if (onChange)
            onChange();
    };
    viewSelector.onChange = [this] (int) {
        updateAnimationTimer();
        repaint();
        if (onChange)
            onChange();
    };

    ownReverb = zem::dsp::PlateReverb::create();
    ownReverb->prepare (analysisRate);

    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (viewSelector);
    for (auto* k : { &sizeKnob, &decayKnob, &preDelayKnob, &dampingKnob, &lowCutKnob, &mixKnob })
        addAndMakeVisible (*k);
    addAndMakeVisible (orderHandle);
    orderHandle.setOrderNumber (orderNumber);
    // Comes last because setSize calls resized() at once, and the layout there asks which children
    // are visible.
    setSize (820, 336);
}

ReverbCard::~ReverbCard()
{
    // Must happen in the destructor's body, while the members the worker uses still exist;
    // destroying a std::thread that is still joinable would also end the program.
    stopWorker();
}

juce::String ReverbCard::formatMilliseconds (double ms)
{
    if (ms >= 1000.0)
        return juce::String (ms / 1000.0, 2) + " s";
    return juce::String (static_cast<long long> (std::llround (ms))) + " ms";
}

juce::String ReverbCard::formatDecay (double seconds)
{
    return juce::String (seconds, seconds < 10.0 ? 1 : 0) + " s";
}

void ReverbCard::knobChanged()
{
    // Only marks the result as stale, so several changes between two paints need not cost an
    // analysis each.
    dirty = true;
    repaint();
    if (onChange)
        onChange();
}

ReverbCard::Params ReverbCard::knobParams() const noexcept
{
    // Mix is left out because it does not shape the analysed response. The values are passed on
    // unrounded, so a result's settings can be compared exactly with the knobs.
    return { sizeKnob.getValue(), decayKnob.getValue(), preDelayKnob.getValue(), dampingKnob.getValue(),
             lowCutKnob.getValue() };
}

float ReverbCard::analysisSeconds() const noexcept
{
    // In Bloom the pointer sets the decay through this duration. If it followed the knob during
    // the drag, each move would rescale the axis and shift the meaning of the next one.
    if (dragging && frozenSeconds > 0.0f)
        return frozenSeconds;
    // The defaults give 0.02 + 1.25 * 2.5 = 3.145 s. A decay of 20 s is held to 14, and one of 0.3
    // s is raised to 1.5.
    const auto t = preDelayKnob.getValue() / 1000.0 + 1.25 * decayKnob.getValue();
    return static_cast<float> (std::clamp (t, 1.5, 14.0));
}

float ReverbCard::timeToX (float seconds) const noexcept
{
    const auto width = std::max (static_cast<float> (picture.getWidth()) - 2.0f * plotInset, 0.0f);
    // The inverse of the Bloom branch in applyPictureDrag, so both must use the same inset. The
    // duration is at least 1.5 s, so the division is sound; a time beyond it lands right of the
    // plot.
    return static_cast<float> (picture.getX()) + plotInset + width * seconds / analysisSeconds();
}

int ReverbCard::selectedView() const noexcept
{
    const auto index = viewSelector.getSelectedIndex();
    // Any index other than 1 or 2 counts as the Waterfall, so callers can rely on 0..2.
    return index == 1 || index == 2 ? index : 0;
}

juce::Rectangle<int> ReverbCard::contentArea() const noexcept
{
    return getLocalBounds().reduced (inset);
}

void ReverbCard::resized()
{
    ZEM_PROFILE_ZONE ("ReverbCard::resized");
    auto area = contentArea();
    auto header = area.removeFromTop (std::min (headerHeight, area.getHeight()));
    const auto centreY = header.getCentreY();

    if (orderHandle.isVisible())
    {
        const auto slot = header.removeFromLeft (34);
        orderHandle.setBounds (juce::Rectangle<int> (34, 22).withCentre ({ slot.getCentreX(), centreY }));
        header.removeFromLeft (10);
    }
    const auto switchSlot = header.removeFromLeft (34);
    enableSwitch.setBounds (switchSlot.getX(), centreY - 12, 34, 24);

    const auto selectorWidth = viewSelector.getPreferredWidth();
    viewSelector.setBounds (header.getRight() - selectorWidth, centreY - 13, selectorWidth, 26);

    area.removeFromTop (std::min (10, area.getHeight()));
    // Measured inside the insets, so the card turns compact when it is narrower than 480 + 2 * 14
    // = 508 px.
    const bool compact = area.getWidth() < compactBelowWidth;
    RingKnob* knobs[] = { &sizeKnob, &decayKnob, &preDelayKnob, &dampingKnob, &lowCutKnob, &mixKnob };
    for (auto* k : knobs)
        k->setCompact (compact);

    const auto remaining = area.getHeight();
    const auto k = compact ? 76 : 92;
    // The picture takes what the knobs and a 12 px gap leave: at the default height of 336, 268 px
    // remain below the header and the picture gets 268 - 92 - 12 = 164. In a low card it keeps up
    // to 40 px at the knobs' expense. The compact 76 holds two rows, 42 + 34.
    picture = area.removeFromTop (std::min (remaining, std::max (40, remaining - k - 12)));
    area.removeFromTop (std::min (12, area.getHeight()));

    if (! compact)
    {
        const auto row = area.removeFromTop (std::min (knobRowHeight, area.getHeight()));
        std::vector<RingKnob*> visible;
        for (auto* knob : knobs)
            if (knob->isVisible())
                visible.push_back (knob);
        // Without this the division below would be by zero.
        if (visible.empty())
            return;
        // Hidden knobs give up their place and the others share the row: six knobs in 792 px get
        // 132 px each, centred in their shares.
        const auto share = row.getWidth() / static_cast<int> (visible.size());
        for (size_t i = 0; i < visible.size(); ++i)
        {
            const auto w = std::min (visible[i]->getPreferredWidth(), share);
            const auto x = row.getX() + static_cast<int> (i) * share + (share - w) / 2;
            visible[i]->setBounds (x, row.getY(), w, std::min (knobRowHeight, row.getHeight()));
        }
        return;
    }

    const auto column = area.getWidth() / 3;
    int widest = 0;
    for (auto* knob : knobs)
        widest = std::max (widest, knob->getPreferredWidth());
    // All six get one width so that the two rows line up. Unlike in the wide layout, a hidden knob
    // keeps its cell.
    const auto w = std::min (column, widest);
    for (int i = 0; i < 6; ++i)
    {
        const auto x = area.getX() + (i % 3) * column + (column - w) / 2;
        knobs[i]->setBounds (x, area.getY() + (i / 3) * 42, w, 34);
    }
}

void ReverbCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ReverbCard::paint");
    drawCardPanel (g, getLocalBounds().toFloat());

    const auto content = contentArea();
    // Repeats the header widths from resized(): 34 + 10 for the order handle when visible, then 34
    // for the switch and a gap of 10. The two must change together.
    const auto titleX = content.getX() + (orderHandle.isVisible() ? 44 : 0) + 34 + 10;
    drawCardHeading (g, "Reverb",
                     juce::Rectangle<int> (titleX, content.getY(), std::max (0, content.getRight() - titleX),
                                           std::min (headerHeight, content.getHeight()))
                         .toFloat());

    const auto frame = picture.toFloat();
    drawPictureFrame (g, frame);
    // Returns before the state is saved and the layer begun, so nothing is left open.
    if (picture.getHeight() < 40)
        return;

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (picture.reduced (2));
    const bool off = ! enableSwitch.getToggleState();
    // Draws the whole picture as one layer at 35 % opacity while the reverb is off. The matching
    // end below must be reached, so the switch between them must not return early.
    if (off)
        g.beginTransparencyLayer (0.35f);

    switch (selectedView())
    {
        case 2: paintRoom (g, frame.reduced (2.0f)); break;
        case 1:
        {
            const auto h = std::max (std::max (frame.getHeight() - 16.0f, 0.0f) - 10.0f, 0.0f);
            // The 14 px at each side equal plotInset, from which timeToX and the drag gesture
            // measure. Of the height, 8 px are left free above and 18 below.
            paintBloom (g, { frame.getX() + 14.0f, frame.getY() + 8.0f, std::max (frame.getWidth() - 28.0f, 0.0f), h });
            break;
        }
        default: paintWaterfall (g, frame.reduced (2.0f)); break;
    }

    if (off)
        g.endTransparencyLayer();
}

void ReverbCard::applyPictureDrag (float x)
{
    const auto plotWidth = std::max (static_cast<float> (picture.getWidth()) - 2.0f * plotInset, 0.0f);
    const auto t = plotWidth > 0.0f
                     ? std::clamp ((x - (static_cast<float> (picture.getX()) + plotInset)) / plotWidth, 0.0f, 1.0f)
                     : 0.0f;
    double decay = 0.0;
    switch (selectedView())
    {
        case 2:
            if (plotWidth <= 0.0f)
                return; // no plot to point into
            // Absolute: the pointer's place across the plot is the Size in whole percent, so t =
            // 0.437 sets 44.
            sizeKnob.setValue (std::nearbyint (100.0f * t), true);
            return;
        case 1:
            if (plotWidth <= 0.0f)
                return;
            // The time under the pointer is where the decay ends, so the pre-delay is taken off:
            // halfway across 3.145 s with 20 ms gives about 1.55 s. Near the left edge this is
            // negative and the clamp below raises it to the knob's minimum.
            decay = static_cast<double> (analysisSeconds()) * t - preDelayKnob.getValue() / 1000.0; // frozen while dragging
            break;
        // Relative to the press: 150 px to the right doubles the decay, from 2.5 s to 5 s, and 150
        // px to the left halves it. A click without movement leaves it about where it was.
        default: decay = static_cast<double> (pressDecay) * std::exp2 ((x - pressPosition.x) / 150.0); break;
    }
    if (! std::isfinite (decay))
        return;
    decayKnob.setValue (std::clamp (decay, decayKnob.getMinimum(), decayKnob.getMaximum()), true);
}

std::vector<PartTooltipClient::Part> ReverbCard::tooltipParts()
{
    // As applyPictureDrag reads a drag in each view.
    const char* tips[] { "Drag sideways: a longer or shorter decay", "Drag to where the decay should end",
                         "Drag sideways: a smaller or larger room" };
    return { { picture, tips[std::clamp (selectedView(), 0, 2)] } };
}

void ReverbCard::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("ReverbCard::mouseDown");
    // Taken before dragging is set; otherwise analysisSeconds could return the duration frozen by
    // the previous press.
    frozenSeconds = analysisSeconds();
    pressPosition = e.position;
    pressDecay = static_cast<float> (decayKnob.getValue());
    const auto p = e.position;
    dragging = p.x >= static_cast<float> (picture.getX()) && p.y >= static_cast<float> (picture.getY())
            && p.x < static_cast<float> (picture.getRight()) && p.y < static_cast<float> (picture.getBottom());
    // The press itself counts as the first drag step, so in Bloom and Room the value jumps to the
    // pointer.
    if (dragging)
        applyPictureDrag (p.x);
}

void ReverbCard::mouseDrag (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("ReverbCard::mouseDrag");
    // A drag begun on the picture goes on outside it, and one begun elsewhere has no effect on it.
    if (dragging)
        applyPictureDrag (e.position.x);
}

void ReverbCard::mouseUp (const juce::MouseEvent&)
{
    ZEM_PROFILE_ZONE ("ReverbCard::mouseUp");
    dragging = false;
    // The duration follows the knobs again from here. ensureAnalysis compares only the knob
    // values, so without this flag a result made for the frozen duration could stay in use.
    dirty = true;
    repaint();
}

void ReverbCard::visibilityChanged()
{
    updateAnimationTimer();
}

void ReverbCard::updateAnimationTimer()
{
    if (viewSelector.getSelectedIndex() != 2 || ! isShowing())
    {
        stopTimer();
        return;
    }
    // Reset on each start, so the time spent stopped does not enter the first step.
    lastTimerMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (static_cast<int> (animationIntervalMs));
}

void ReverbCard::timerCallback()
{
    ZEM_PROFILE_ZONE ("ReverbCard::timerCallback");
    // Hiding a parent does not call this card's visibilityChanged, so the timer checks for itself
    // and stops.
    if (! isShowing())
    {
        stopTimer();
        return;
    }
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // After a stall the phase moves on by at most 0.1 s instead of jumping.
    const auto dt = std::clamp ((now - lastTimerMs) / 1000.0, 0.0, 0.1);
    lastTimerMs = now;
    // Closes 15 % of the remaining gap per tick, whatever dt is: from 1.0 towards 1.5 the first
    // step reaches 1.075.
    roomScale += (roomTarget (sizeKnob.getValue()) - roomScale) * 0.15f;
    // The cycle lasts 1.2 times the decay within 2.2..6 s, so 2.5 s gives 3 s. The remainder also
    // brings the phase back in range when a shorter decay shortens the cycle.
    phase = std::fmod (phase + dt, std::clamp (decayKnob.getValue() * 1.2, 2.2, 6.0));
    repaint (picture);
}

} // namespace zem::ui
