/*
 * Lays out and paints the frame around one send bus and passes tap changes on as pre or post. The
 * constructor wires the tap selector, where index 0 stands for pre. resized places the hosted
 * control below the name plate and the tap at the foot of the column, then calls onLayout, by
 * which time getContentArea reflects the new size. paint takes the height of the "Sends" caption
 * from the selector, so it depends on the last layout.
 */
#include "cards/BusChannel.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <algorithm>

namespace zem::ui
{

namespace
{
constexpr int inset = 8;
constexpr int columnWidth = 120;
constexpr int contentTop = 58;
constexpr int rowHeight = 26;
} // namespace

BusChannel::BusChannel (const juce::String& name)
    : busName (name)
{
    juce::Component::setName (name);
    tapSelector.setCompact (true);
    tapSelector.setSegmentTooltip (0, "Pre: the pads feed this send before their faders");
    tapSelector.setSegmentTooltip (1, "Post: the pads feed this send after their faders");
    tapSelector.onChange = [this] (int index) {
        if (onTapChanged)
            onTapChanged (index == 0);
    };
    addAndMakeVisible (tapSelector);
}

BusChannel::~BusChannel() = default;

void BusChannel::setName (const juce::String& newName)
{
    juce::Component::setName (newName);
    if (newName != busName)
    {
        busName = newName;
        repaint();
    }
}

void BusChannel::setPreFader (bool pre, bool notify)
{
    tapSelector.setSelectedIndex (pre ? 0 : 1, notify);
}

// Layout runs even when the same control is passed again, so a repeated call still restores its
// bounds and calls onLayout.
void BusChannel::setContent (juce::Component* newContent)
{
    if (newContent != content)
    {
        if (content != nullptr)
            removeChildComponent (content);
        content = newContent;
        if (content != nullptr)
            addAndMakeVisible (content);
    }
    resized();
}

void BusChannel::addCard (juce::Component& card, bool visible)
{
    // addChildComponent does not turn visibility on, so a hidden card is not shown for a moment
    // before the flag is applied.
    addChildComponent (card);
    card.setVisible (visible);
}

// A 500 x 200 strip gives x = 8 + 8 + 120 = 136, y = 8, width 484 - 128 = 356 and height 184.
juce::Rectangle<int> BusChannel::getContentArea() const noexcept
{
    const int innerWidth = std::max (0, getWidth() - 2 * inset);
    return { inset + 8 + columnWidth, inset, std::max (0, innerWidth - 128), std::max (0, getHeight() - 2 * inset) };
}

juce::Rectangle<int> BusChannel::namePlate() const noexcept
{
    return { inset, inset, std::min (std::max (getWidth() - 2 * inset, 0), columnWidth), 28 };
}

void BusChannel::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("BusChannel::paint");
    const auto& c = activeLegacyColours();
    const auto bounds = getLocalBounds().toFloat();
    drawPictureFrame (g, bounds);

    const auto plate = namePlate().toFloat();
    g.setColour (c.shellText);
    g.fillRect (plate);
    g.setColour (c.shellCard);
    g.setFont (uiFont (16.0f).boldened());
    g.drawText (busName, plate, juce::Justification::centred, true);

    drawCardLabel (g, "FX Channel", { (float) inset, (float) inset + 32.0f, plate.getWidth(), 16.0f });
    drawCardLabel (g, "Sends", { (float) inset, (float) tapSelector.getY() - 20.0f, plate.getWidth(), 16.0f });
}

void BusChannel::resized()
{
    const auto inner = getLocalBounds().reduced (inset);
    const int innerHeight = std::max (0, inner.getHeight());
    const int column = std::min (std::max (0, inner.getWidth()), columnWidth);
    if (content != nullptr)
    {
        // 58 clears the name plate and the "FX Channel" caption, which ends 48 below the inner
        // top. With an inner height of 70 the control gets the 12 pixels left instead of 26.
        const int top = std::min (innerHeight, contentTop);
        content->setBounds (inner.getX(), inner.getY() + top, column, std::min (innerHeight - top, rowHeight));
    }
    const int tapHeight = std::min (innerHeight, rowHeight);
    tapSelector.setBounds (inner.getX(), inner.getY() + innerHeight - tapHeight, column, tapHeight);
    if (onLayout)
        onLayout();
}

} // namespace zem::ui
