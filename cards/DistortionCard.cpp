/*
 * Wires the controls of a distortion stage and draws what the stage does to a steady sine. User
 * changes on the switches, the selector and the knobs run through changed(), which asks for a
 * repaint and then tells the owner. The repaint reaches paintCurve(), which calls render() first,
 * because that fills the two sample buffers and the vertical range the drawing reads. The picture
 * comes from a private stage, so no audio passes through here. Layout is worked out in resized()
 * and leaves the rectangles that paint() uses.
 */
#include "cards/DistortionCard.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Profiling.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{
/** Segment index -> drive-stage style. */
constexpr std::array<int, 5> segmentStyles { 2, 1, 0, 3, 4 };
// Two whole cycles of 4096, so the kept samples start where the sine's phase is zero and the
// picture opens on a rising zero crossing.
constexpr int settleSamples = 8192;   // lets smoothing and the style crossfade settle
// One period is 409.6 samples. Wrapping after ten of them lands on a whole sample, so the phase
// restarts without a jump.
constexpr int cycleSamples = 4096;    // ten sine periods
constexpr float testAmplitude = 0.8f;
constexpr float dimmedLevelAlpha = 0.45f;
} // namespace

// Initial values are set without notification and before the callbacks are attached, so building
// the card doesn't call the owner.
DistortionCard::DistortionCard()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &onSwitch, &autoLevel, &styleSelector, &driveKnob, &levelKnob, &mixKnob, &orderHandle })
        addAndMakeVisible (c);

    onSwitch.setToggleState (true, juce::dontSendNotification);
    autoLevel.setToggleState (true, juce::dontSendNotification);
    styleSelector.setCompact (true);

    driveKnob.setRange (0.0, 5.0, 0.05, false);
    driveKnob.defaultValue = 2.0;
    driveKnob.setValue (2.0, false);
    driveKnob.setValueFormatter ([] (double v) { return juce::String (v, 1); });
    levelKnob.setRange (0.0, 100.0, 1.0, false);
    levelKnob.defaultValue = 50.0;
    levelKnob.setValue (50.0, false);
    levelKnob.setValueFormatter ([] (double v) { return percentText (v); });
    // Auto Level starts on, so the knob starts dimmed. This must match what changed() would set
    // for that state.
    levelKnob.setAlpha (dimmedLevelAlpha);
    mixKnob.setRange (0.0, 100.0, 1.0, false);
    mixKnob.defaultValue = 100.0;
    mixKnob.setValue (100.0, false);
    mixKnob.setValueFormatter ([] (double v) { return percentText (v); });
    for (auto* k : { &driveKnob, &levelKnob, &mixKnob })
    {
        // Passed as a function, so the colour is looked up in the active set when asked for and
        // isn't fixed at construction.
        k->setArcColourSource ([] { return activeLegacyColours().shellDistortionCurve; });
        k->onChange = [this] (double) { changed(); };
    }
    onSwitch.setTooltip ("Switch the distortion on or off");
    autoLevel.setTooltip ("Keep the level steady whatever the drive (Level then has no say)");
    styleSelector.setTooltip ("Distortion style");
    driveKnob.setTooltip ("Drive: how hard the sound is pushed");
    levelKnob.setTooltip ("Output level after the distortion");
    mixKnob.setTooltip ("Distorted sound against the dry one");
    onSwitch.onClick = [this] { changed(); };
    autoLevel.onClick = [this] { changed(); };
    styleSelector.onChange = [this] (int) { changed(); };

    curveStage.prepare (48000.0f);
    orderHandle.setOrderNumber (orderNumber);
    // Comes last because setting the size runs resized(), which places the children by their
    // visibility and preferred width.
    setSize (400, 326);
}

DistortionCard::~DistortionCard() = default;

void DistortionCard::changed()
{
    // Only the look changes: the dimmed knob still takes input, and outputLevel() still returns
    // its value while Auto Level is on.
    levelKnob.setAlpha (autoLevel.getToggleState() ? dimmedLevelAlpha : 1.0f);
    repaint();
    if (onChange)
        onChange();
}

// Searches the segment table for the style, so style 0 selects segment 2, Soft Clip. Any
// notification type other than dontSendNotification counts as a request to notify.
void DistortionCard::setStyle (int style, juce::NotificationType notification)
{
    for (int i = 0; i < (int) segmentStyles.size(); ++i)
        if (segmentStyles[(size_t) i] == style)
            styleSelector.setSelectedIndex (i, notification != juce::dontSendNotification);
}

int DistortionCard::getStyle() const noexcept
{
    const int i = styleSelector.getSelectedIndex();
    // With nothing selected the answer is style 2, the one behind the first segment. The upper
    // bound keeps the index inside the five-entry table.
    return i < 0 ? 2 : segmentStyles[(size_t) std::min (i, 4)];
}

void DistortionCard::setOrderNumber (int number)
{
    orderNumber = number;
    orderHandle.setOrderNumber (number);
}

// Static, so the picture and the owner share one conversion. For example 25 % gives 0.5, and the
// clamp holds the result within what the stage takes.
float DistortionCard::outputLevelFor (double levelPercent) noexcept
{
    return std::clamp (static_cast<float> (levelPercent / 50.0), 0.0f, zem::dsp::DriveStage::maxLevel);
}

float DistortionCard::outputLevel() const noexcept
{
    return outputLevelFor (levelKnob.getEffectiveValue());
}

void DistortionCard::render()
{
    ZEM_PROFILE_ZONE ("DistortionCard::render");
    const bool automatic = autoLevel.getToggleState();
    // While Auto Level is on, -1 stands in for the level. The knob's range starts at 0, so it
    // can't be mistaken for a real setting, and turning Level then doesn't recompute the picture.
    const std::array<double, 4> key { static_cast<double> (getStyle()), driveKnob.getEffectiveValue(),
                                      automatic ? -1.0 : levelKnob.getEffectiveValue(), mixKnob.getEffectiveValue() };
    // The buffers must also be filled, since paintCurve() indexes them without a size check.
    if (key == pictureKey && ! shaped.empty())
        return;
    pictureKey = key;
    ++renders;

    // Auto Level shows the shape at unity; otherwise the same Level / 50 the owner applies.
    const float level = automatic ? 1.0f : outputLevelFor (key[2]);
    // Starts from a cleared stage, so the result depends on the key alone and not on the previous
    // picture.
    curveStage.reset();
    curveStage.style = static_cast<std::uint8_t> (key[0]);
    curveStage.setDrive (static_cast<float> (key[1]));
    curveStage.setMix (static_cast<float> (key[3] / 100.0));
    curveStage.setLevel (level);
    const float gain = curveStage.levelTarget();

    dry.assign ((size_t) pictureSamples, 0.0f);
    shaped.assign ((size_t) pictureSamples, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i < settleSamples + pictureSamples; ++i)
    {
        // Reducing the index before scaling keeps the phase below 20 pi, where a float still
        // resolves it finely.
        const auto phase = static_cast<float> (i % cycleSamples) * 20.0f * juce::MathConstants<float>::pi / (float) cycleSamples;
        const float t = testAmplitude * std::sin (phase);
        const float u = curveStage.processSample (t);
        if (i >= settleSamples)
        {
            // The dry sine is scaled by the stage's level target, so the filled difference is not
            // drawn against the plain 0.8 sine.
            dry[(size_t) (i - settleSamples)] = t * gain;
            shaped[(size_t) (i - settleSamples)] = u;
            peak = std::max (peak, std::abs (u));
        }
    }
    // Leaves 8 % headroom above the shaped peak, with a floor of 1.15. A peak of 0.8 gives 0.864
    // and so uses 1.15, while a peak of 1.5 gives 1.62.
    levelRange = std::max (1.08f * peak, 1.15f);
}

void DistortionCard::resized()
{
    ZEM_PROFILE_ZONE ("DistortionCard::resized");
    const auto l = layoutRackCard (getLocalBounds(), orderHandle.isVisible(), autoLevel.isVisible(),
                                   autoLevel.getPreferredWidth());
    compactLayout = l.compact;
    orderHandle.setBounds (l.handle);
    onSwitch.setBounds (l.onSwitch);
    curveRect = l.picture;
    captionRow = l.captionRow;
    if (l.compact)
    {
        const int rightOfSwitch = l.heading.getRight() - l.onSwitch.getRight();
        // Leaves 110 pixels beside the switch and caps the selector at 150. With 200 pixels
        // available it is 90 wide, and below 110 it shrinks to zero instead of going negative.
        const int w = std::max (std::min (rightOfSwitch - 110, 150), 0);
        styleSelector.setBounds (l.heading.getRight() - w, l.heading.getY() + (l.heading.getHeight() - 30) / 2, w, 30);
    }
    else
    {
        autoLevel.setBounds (l.sideSwitch);
        styleSelector.setBounds (l.bottomRow);
    }
    placeRackCardKnobs (l.knobRow, { &driveKnob, &levelKnob, &mixKnob }, l.compact);
}

void DistortionCard::paintCurve (juce::Graphics& g)
{
    // Has to run before levelRange and the buffers are read.
    render();
    const auto& c = activeLegacyColours();
    const auto plot = curveRect.toFloat().reduced (10.0f, 8.0f);
    const auto mid = plot.getCentreY();
    const auto range = levelRange;
    // Maps sample 0 to the left edge and sample 818 to the right one. Values beyond the range are
    // pinned to the plot's edge, which matters for the dry line because the range follows only the
    // shaped peak.
    const auto pointAt = [&] (int k, float v) {
        return juce::Point<float> (plot.getX() + (float) k * plot.getWidth() / (float) (pictureSamples - 1),
                                   mid - std::clamp (v, -range, range) * (plot.getHeight() / 2.0f) / range);
    };
    const auto curveColour = c.shellDistortionCurve.withMultipliedAlpha (onSwitch.getToggleState() ? 1.0f : 0.35f);

    juce::Path dryLine, shapedLine;
    for (int k = 0; k < pictureSamples; ++k)
    {
        const auto d = pointAt (k, dry[(size_t) k]), s = pointAt (k, shaped[(size_t) k]);
        if (k == 0)
        {
            dryLine.startNewSubPath (d);
            shapedLine.startNewSubPath (s);
        }
        else
        {
            dryLine.lineTo (d);
            shapedLine.lineTo (s);
        }
    }
    // Runs forward along the dry line and back along the shaped one to form a closed outline.
    // Where the lines cross, the lobes wind in opposite directions, and the path's default
    // non-zero rule fills them both.
    juce::Path between = dryLine;
    for (int k = pictureSamples - 1; k >= 0; --k)
        between.lineTo (pointAt (k, shaped[(size_t) k]));
    between.closeSubPath();
    g.setColour (curveColour.withMultipliedAlpha (0.22f));
    g.fillPath (between);

    g.setColour (c.shellTextDim.withAlpha (0.45f));
    g.drawLine (plot.getX(), mid, plot.getRight(), mid, 1.5f);

    // Marks plus and minus 1 only once the shaped peak exceeds about 1.11, as 1.08 times that
    // passes 1.2.
    if (range > 1.2f)
    {
        const float dashes[] = { 6.0f, 4.0f };
        g.setColour (curveColour.withMultipliedAlpha (0.4f));
        for (const float v : { 1.0f, -1.0f })
        {
            const auto y = pointAt (0, v).y;
            g.drawDashedLine (juce::Line<float> (plot.getX(), y, plot.getRight(), y), dashes, 2, 1.2f);
        }
    }

    juce::Path dashedDry;
    const float dryDashes[] = { 3.0f, 4.0f };
    // The dashed stroke is produced as an outline, which is why it is filled and not stroked.
    juce::PathStrokeType (1.5f).createDashedStroke (dashedDry, dryLine, dryDashes, 2);
    g.setColour (c.shellTextDim.withAlpha (0.8f));
    g.fillPath (dashedDry);

    g.setColour (curveColour);
    g.strokePath (shapedLine, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void DistortionCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("DistortionCard::paint");
    const auto& c = activeLegacyColours();
    const auto bounds = getLocalBounds();
    drawCardPanel (g, bounds.toFloat());

    if (! captionRow.isEmpty())
    {
        g.setColour (c.shellTextDim);
        g.setFont (cardLabelFont());
        g.drawText ("Style", captionRow, juce::Justification::bottomLeft, false);
    }

    const int headingHeight = std::min (std::max (bounds.getHeight() - 28, 0), 30);
    drawCardHeading (g, "Distortion",
                     juce::Rectangle<int> (rackCardHeadingX (bounds, orderHandle.isVisible()), bounds.getY() + 14, 0, headingHeight)
                         .toFloat());

    drawPictureFrame (g, curveRect.toFloat());
    // The plot loses 8 pixels at top and bottom, so at this limit 14 remain for the curve. Below
    // it only the frame is drawn.
    if (curveRect.getHeight() >= 30)
        paintCurve (g);
}

} // namespace zem::ui
