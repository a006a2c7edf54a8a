/*
 * Builds and paints a grid of per-channel strips and turns edits on them into callbacks. A knob
 * move enters knobMoved, which refreshes the strip's labels and then tells the owner; a typed
 * label enters labelTyped, which sets the knob and so joins the same path. Values pushed in by the
 * owner use dontSendNotification, so they refresh labels without being echoed back. resized works
 * out the geometry and records in labelsShown whether the labels fit, which showStrip respects.
 * Painting splits in two: the widget draws background, captions and badges, while one shared
 * look-and-feel draws knobs and buttons, told apart by a role property set in the constructor.
 */
#include "cards/MixerWidget.h"

#include "theme/ColourMath.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

namespace
{
// Top of the first knob row. The badges span y 10 to 38, so 8 pixels stay free between them and
// the knobs.
constexpr int rowTop = 46;
constexpr int labelHeight = 18;
constexpr int buttonHeight = 22;
// Key under which each knob and button carries its role string, so one look-and-feel can colour
// them differently without knowing the widget.
const juce::Identifier roleProperty { "zemMixerRole" };

/** A whole-pixel outline inside the rectangle from four plain fills: unlike a float outline
    it stays cheap when the window clips the paint to a few badges. */
void outline (juce::Graphics& g, juce::Rectangle<int> r, int thickness)
{
    // The bars overlap in the corners, so a translucent colour would blend twice there. For a
    // badge at y 10, 28 high, with thickness 2, the bottom bar covers y 36 to 38.
    g.fillRect (r.withHeight (thickness));
    g.fillRect (r.withTop (r.getBottom() - thickness));
    g.fillRect (r.withWidth (thickness));
    g.fillRect (r.withLeft (r.getRight() - thickness));
}

juce::String roleOf (const juce::Component& c)
{
    // A component without the property gives an empty string, which matches no role and gets the
    // fallback colours below.
    return c.getProperties()[roleProperty].toString();
}

/** The fill of an "on" button: red for mute, the active colour for solo, the filter colour otherwise. */
juce::Colour onFill (const juce::String& role)
{
    // Fetched on every call, so a theme change shows at the next drawing without anything stored
    // here.
    const auto& c = activeLegacyColours();
    if (role == "mute")
        return c.shellAccentAlert;
    if (role == "solo")
        return c.shellControlActive;
    return c.shellFilterCurve;
}

/** The knobs and buttons of the mixer strips. Colours are read while drawing. */
class MixerControlsLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                               bool down) override
    {
        ZEM_PROFILE_ZONE ("MixerWidget::drawButton");
        const auto& c = activeLegacyColours();
        const auto bounds = button.getLocalBounds().toFloat();
        const bool on = button.getToggleState();
        // The on state outranks hover and press: a lit button keeps its role colour under the
        // mouse, and only an unlit one brightens.
        g.setColour (on ? onFill (roleOf (button)) : (highlighted || down ? c.shellElevated : c.shellControlInactive));
        g.fillRect (bounds);
        g.setColour (on ? c.shellText : c.shellControlBorder);
        g.drawRect (bounds, 1.5f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        ZEM_PROFILE_ZONE ("MixerWidget::drawButtonText");
        const auto& c = activeLegacyColours();
        // A lit button's text is picked against the very fill drawButtonBackground used. Both must
        // keep going through onFill, or the text would be matched to a colour that is not on
        // screen.
        const auto colour = button.getToggleState() ? legibleTextOn (onFill (roleOf (button)), c.shellText, textContrast)
                                                    : c.shellText;
        g.setColour (colour);
        g.setFont (uiFont (11.0f).boldened());
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
    }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override
    {
        ZEM_PROFILE_ZONE ("MixerWidget::drawKnob");
        const auto& c = activeLegacyColours();
        const auto s = (float) std::min (w, h);
        // The knob is drawn in the largest centred square, so an area that is not square leaves
        // margins instead of stretching the ring.
        const auto box = juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h).withSizeKeepingCentre (s, s);
        const auto centre = box.getCentre();

        const auto role = roleOf (slider);
        juce::Colour roleColour = c.shellAccent;
        // The two arrays are parallel: a role's index picks its theme colour. The role strings
        // must match those in knobSetups; an unknown role keeps the accent colour set above.
        static constexpr const char* roles[] { "volume", "pan", "sendA", "sendB", "cutoff" };
        static constexpr const char* series[] { "series.0", "series.1", "series.2", "series.3", "series.4" };
        for (int i = 0; i < 5; ++i)
            if (role == roles[i])
                roleColour = ThemeManager::instance().colour (series[i]);

        // The hole takes 74 percent of the radius. A 40 pixel knob has radius 20 and a hole of
        // 14.8, leaving a ring 5.2 pixels wide.
        constexpr float innerProportion = 0.74f;
        juce::Path track;
        track.addPieSegment (box, startAngle, endAngle, innerProportion);
        g.setColour (c.shellTextDim.withMultipliedAlpha (0.2f));
        g.fillPath (track);

        // Position runs from 0 to 1 and maps linearly onto the sweep between the two angles.
        const auto valueAngle = startAngle + position * (endAngle - startAngle);
        // Pan fills from the middle of the sweep, the other knobs from its start. Pan -0.5 is
        // position 0.25, so its arc covers the stretch from 0.25 to 0.5 and a centred pan shows
        // none.
        const auto fromAngle = role == "pan" ? startAngle + 0.5f * (endAngle - startAngle) : startAngle;
        // Skips an arc too thin to see, such as a send at zero.
        if (std::abs (valueAngle - fromAngle) > 0.01f)
        {
            juce::Path arc;
            // Left of centre the pan value lies before the starting angle, so the two are sorted
            // to keep the segment running forwards.
            arc.addPieSegment (box, std::min (fromAngle, valueAngle), std::max (fromAngle, valueAngle), innerProportion);
            g.setColour (slider.isEnabled() ? roleColour : roleColour.withMultipliedSaturation (0.2f));
            g.fillPath (arc);
        }

        // The rim scales with the knob but stays at least 1.5 pixels: 1.8 at size 40, and 1.5
        // rather than 0.72 at size 16.
        const auto rim = std::max (0.045f * s, 1.5f);
        const auto capColour = slider.hasKeyboardFocus (false) ? c.shellAccent : c.shellText;
        g.setColour (capColour);
        // These are diameters, not radii. At size 40 the outer disc is 21.8 wide and the
        // card-coloured one over it 18.2, which leaves a ring 1.8 wide. The larger disc must be
        // drawn first.
        const auto outer = 0.5f * s + rim;
        g.fillEllipse (juce::Rectangle<float> (outer, outer).withCentre (centre));
        g.setColour (c.shellCard);
        const auto inner = 0.5f * s - rim;
        g.fillEllipse (juce::Rectangle<float> (inner, inner).withCentre (centre));

        // Clockwise from twelve o'clock, as JUCE's rotary angles run.
        const auto capRadius = 0.25f * s;
        // A point on the pointer's line, as a fraction of the cap radius. The cosine is negated
        // because y grows downwards: angle 0 points up and a quarter turn points right.
        const auto along = [&] (float fraction) {
            return centre + juce::Point<float> (std::sin (valueAngle), -std::cos (valueAngle)) * (capRadius * fraction);
        };
        g.setColour (capColour);
        // At size 40 the cap radius is 10, so the pointer runs from 3.5 to 9.5 pixels off the
        // centre and ends inside the rim.
        g.drawLine (juce::Line<float> (along (0.35f), along (0.95f)), std::max (0.055f * s, 2.0f));
    }
};

// Fixed settings of one knob row, shared by all channels.
struct KnobSetup
{
    double minimum, maximum, step, defaultValue;
    const char* tooltip;
    const char* role;
};

// Indexed by Kind, so the entries must stay in the enum's order. The step applies to typed and
// pushed values too: a volume of -3.2 lands on -3.0.
constexpr KnobSetup knobSetups[] {
    { MixerWidget::minVolumeDb, MixerWidget::maxVolumeDb, 0.5, MixerWidget::defaultVolumeDb, "Channel volume in decibels", "volume" },
    { -1.0, 1.0, 0.01, 0.0, "Channel pan (-1 left, +1 right)", "pan" },
    { 0.0, 1.0, 0.01, 0.0, "Send A level", "sendA" },
    { 0.0, 1.0, 0.01, 0.0, "Send B level", "sendB" },
    { 0.0, 1.0, 0.0001, MixerWidget::defaultCutoff, "Channel filter cutoff", "cutoff" },
};
} // namespace

ResetSlider<juce::Slider>& MixerWidget::Strip::knob (int kind) noexcept
{
    switch (kind)
    {
        case volumeKind: return volume;
        case panKind: return pan;
        case sendAKind: return sendA;
        case sendBKind: return sendB;
        // Serves cutoffKind and any number outside the enum, so a wrong kind yields the cutoff
        // knob instead of failing.
        default: return cutoff;
    }
}

const ResetSlider<juce::Slider>& MixerWidget::Strip::knob (int kind) const noexcept
{
    // Reuses the lookup above. That overload changes nothing, and the result is handed out as
    // const again.
    return const_cast<Strip&> (*this).knob (kind);
}

MixerWidget::MixerWidget() : controlsLook (std::make_unique<MixerControlsLookAndFeel>())
{
    // All strips are built once, whatever the channel count; setChannelCount later only shows,
    // hides and lays them out. Their addresses therefore never change, which the reference
    // captures below rely on.
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        auto& st = strips[(size_t) ch];
        for (int kind = 0; kind < 5; ++kind)
        {
            const auto& setup = knobSetups[kind];
            auto& k = st.knob (kind);
            k.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            k.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // The range has to be set before the value: a slider clamps to its current range, and
            // the one it starts with would not admit -6 dB.
            k.setRange (setup.minimum, setup.maximum, setup.step);
            k.defaultValue = setup.defaultValue;
            k.setValue (setup.defaultValue, juce::dontSendNotification);
            k.setTooltip (setup.tooltip);
            k.getProperties().set (roleProperty, setup.role);
            // Runs on drags, resets and typed values, but not on setters, which pass
            // dontSendNotification. Channel and kind are captured by value because the loop
            // variables are gone by then.
            k.onValueChange = [this, ch, kind] { knobMoved (ch, kind); };

            auto& label = st.valueLabels[(size_t) kind];
            // One click opens the editor, and the last false means that losing focus commits the
            // text instead of discarding it.
            label.setEditable (true, false, false);
            label.setJustificationType (juce::Justification::centredLeft);
            label.setFont (uiFont (12.0f).boldened());
            label.setBorderSize (juce::BorderSize<int> (0, 1, 0, 0));
            label.setMouseCursor (juce::MouseCursor::IBeamCursor);
            label.setTooltip ("Click to type a value");
            label.onTextChange = [this, ch, kind] { labelTyped (ch, kind); };
            // A label makes a new editor for each edit, so this styling has to be applied every
            // time. Font, indent and border follow the label's own, which keeps the text in place
            // when editing starts.
            label.onEditorShow = [&label] {
                if (auto* editor = label.getCurrentTextEditor())
                {
                    editor->applyFontToAllText (uiFont (12.0f).boldened());
                    editor->setJustification (juce::Justification::centredLeft);
                    editor->setIndents (1, 0);
                    editor->setBorder (juce::BorderSize<int> (0));
                    // With everything selected, the first key typed replaces the old value.
                    editor->selectAll();
                }
            };
        }

        st.filterButton.setTooltip ("Enable this channel's filter");
        st.muteButton.setTooltip ("Mute pad " + juce::String (ch + 1));
        st.soloButton.setTooltip ("Solo pad " + juce::String (ch + 1));
        st.filterButton.getProperties().set (roleProperty, "filter");
        st.muteButton.getProperties().set (roleProperty, "mute");
        st.soloButton.getProperties().set (roleProperty, "solo");

        // The filter state lives in both filterEnabled and the button's toggle state. This handler
        // and setFilterEnabled are the two places that change it, and each must update both.
        st.filterButton.onClick = [this, ch] {
            auto& s = strips[(size_t) ch];
            s.filterEnabled = ! s.filterEnabled;
            s.filterButton.setToggleState (s.filterEnabled, juce::dontSendNotification);
            if (onFilter)
                onFilter (ch, s.filterEnabled);
        };
        // Mute and solo keep their state in the button alone. The buttons do not toggle themselves
        // on a click, so the handler flips the state and then reports the new one.
        const auto toggleOnClick = [this, ch] (juce::TextButton& button, bool mute) {
            button.onClick = [this, ch, &button, mute] {
                const bool state = ! button.getToggleState();
                button.setToggleState (state, juce::dontSendNotification);
                // The callback is looked up at click time, so the owner may assign or replace it
                // after construction.
                const auto& callback = mute ? onMute : onSolo;
                if (callback)
                    callback (ch, state);
            };
        };
        toggleOnClick (st.muteButton, true);
        toggleOnClick (st.soloButton, false);

        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &st.volume, &st.pan, &st.sendA, &st.sendB, &st.cutoff, &st.filterButton, &st.muteButton, &st.soloButton })
        {
            c->setLookAndFeel (controlsLook.get());
            c->setBufferedToImage (true);
            // Lifts the clip around each control's painting, which holds only while the
            // look-and-feel draws inside the component's bounds.
            c->setPaintingIsUnclipped (true);
            addAndMakeVisible (c);
        }
        for (auto& label : st.valueLabels)
        {
            label.setBufferedToImage (true); // laying out their text costs more than copying it
            addAndMakeVisible (label);
        }
        // Assumes room for labels until the first resized decides. Without it, showStrip would
        // hide them all if called before a layout.
        labelsShown[(size_t) ch] = true;
        refreshLabels (ch);
    }
    applyColours();
}

MixerWidget::~MixerWidget()
{
    // The controls hold plain pointers to controlsLook, so they are detached before any member is
    // destroyed. Member order helps as well: strips is declared after controlsLook and therefore
    // goes first.
    for (auto& st : strips)
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &st.volume, &st.pan, &st.sendA, &st.sendB, &st.cutoff, &st.filterButton, &st.muteButton, &st.soloButton })
            c->setLookAndFeel (nullptr);
}

void MixerWidget::showStrip (int channel, bool visible)
{
    auto& st = strips[(size_t) channel];
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &st.volume, &st.pan, &st.sendA, &st.sendB, &st.cutoff, &st.filterButton, &st.muteButton, &st.soloButton })
        c->setVisible (visible);
    // A label needs both a visible strip and a layout with room for it; showing a strip must not
    // bring back labels that resized dropped.
    for (auto& label : st.valueLabels)
        label.setVisible (visible && labelsShown[(size_t) channel]);
}

void MixerWidget::setChannelCount (int count)
{
    // The lower bound of 1 also protects stripWidth, which divides by this count.
    channelCount = std::clamp (count, 1, maxChannels);
    for (int ch = 0; ch < maxChannels; ++ch)
        showStrip (ch, ch < channelCount);
    // The widget's own size has not changed, so the layout is run by hand. It must follow the loop
    // above: resized handles only visible strips, and it corrects label visibility for the new
    // strip width.
    resized();
    repaint();
}

void MixerWidget::setVolume (int channel, double db)
{
    if (! isVisibleChannel (channel))
        return;
    // The silent set bypasses knobMoved, so the labels must be refreshed here. The same holds for
    // the pan, send and cutoff setters.
    strips[(size_t) channel].volume.setValue (db, juce::dontSendNotification);
    refreshLabels (channel);
}

void MixerWidget::setPan (int channel, double pan)
{
    if (! isVisibleChannel (channel))
        return;
    strips[(size_t) channel].pan.setValue (pan, juce::dontSendNotification);
    refreshLabels (channel);
}

void MixerWidget::setSend (int channel, int send, double level)
{
    if (! isVisibleChannel (channel) || (send != 0 && send != 1))
        return;
    strips[(size_t) channel].knob (send == 0 ? sendAKind : sendBKind).setValue (level, juce::dontSendNotification);
    refreshLabels (channel);
}

void MixerWidget::setCutoff (int channel, double position)
{
    if (! isVisibleChannel (channel))
        return;
    strips[(size_t) channel].cutoff.setValue (position, juce::dontSendNotification);
    refreshLabels (channel);
}

void MixerWidget::setMute (int channel, bool muted)
{
    if (isVisibleChannel (channel))
        strips[(size_t) channel].muteButton.setToggleState (muted, juce::dontSendNotification);
}

void MixerWidget::setSolo (int channel, bool soloed)
{
    if (isVisibleChannel (channel))
        strips[(size_t) channel].soloButton.setToggleState (soloed, juce::dontSendNotification);
}

void MixerWidget::setFilterEnabled (int channel, bool enabled)
{
    if (! isVisibleChannel (channel))
        return;
    auto& st = strips[(size_t) channel];
    st.filterEnabled = enabled;
    st.filterButton.setToggleState (enabled, juce::dontSendNotification);
}

void MixerWidget::setChannelActivity (int channel, float level, juce::Colour colour)
{
    if (! isVisibleChannel (channel))
        return;
    // A NaN level reads as silence rather than poisoning the badge blend.
    level = std::isfinite (level) ? std::clamp (level, 0.0f, 1.0f) : 0.0f;
    auto& st = strips[(size_t) channel];
    // Compared after clamping, so levels of 1.0 and then 1.3 count as equal and cost no second
    // repaint.
    if (level == st.activityLevel && colour == st.activityColour)
        return;
    st.activityLevel = level;
    st.activityColour = colour;
    repaint (badgeArea (channel));
}

void MixerWidget::setSendName (int send, const juce::String& name)
{
    if (send != 0 && send != 1)
        return;
    sendNames[(size_t) send] = name;
    // Hidden strips get the tooltip too, so it is right when the channel count grows later.
    for (auto& st : strips)
        st.knob (send == 0 ? sendAKind : sendBKind).setTooltip (name + " level");
    repaint();
}

void MixerWidget::setSendTapText (int send, const juce::String& text)
{
    if ((send != 0 && send != 1) || tapTexts[(size_t) send] == text)
        return;
    tapTexts[(size_t) send] = text;
    repaint();
}

const juce::String& MixerWidget::getSendName (int send) const
{
    // Unlike the setters, an index out of range is clamped, because a reference must be returned:
    // -1 gives the first name and 7 the second. The reference follows later changes of the name.
    return sendNames[(size_t) std::clamp (send, 0, 1)];
}

const juce::String& MixerWidget::getSendTapText (int send) const
{
    return tapTexts[(size_t) std::clamp (send, 0, 1)];
}

void MixerWidget::applyColours()
{
    ZEM_PROFILE_ZONE ("MixerWidget::applyColours");
    const auto& c = activeLegacyColours();
    // Labels store their colours, unlike the knobs and buttons, so a theme change reaches them
    // only through this push. Hidden strips are included.
    for (auto& st : strips)
        for (auto& label : st.valueLabels)
        {
            label.setColour (juce::Label::textColourId, c.shellText);
            label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
            label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
            label.setColour (juce::Label::textWhenEditingColourId, c.shellText);
            label.setColour (juce::Label::backgroundWhenEditingColourId, c.shellCard);
            label.setColour (juce::Label::outlineWhenEditingColourId, c.shellAccent);
            label.setColour (juce::TextEditor::highlightColourId, c.shellAccent);
            label.setColour (juce::TextEditor::highlightedTextColourId, c.shellText);
            label.setColour (juce::CaretComponent::caretColourId, c.shellText);
        }
    repaint();
}

void MixerWidget::lookAndFeelChanged()
{
    ZEM_PROFILE_ZONE ("MixerWidget::lookAndFeelChanged");
    applyColours();
}

void MixerWidget::refreshLabels (int channel)
{
    auto& st = strips[(size_t) channel];
    for (int kind = 0; kind < 5; ++kind)
    {
        auto& label = st.valueLabels[(size_t) kind];
        // Overwriting a label in mid-edit would take away what the user is typing, for instance
        // while automation moves the same knob.
        if (! label.isBeingEdited())
            label.setText (valueText (kind, st.knob (kind).getValue()), juce::dontSendNotification);
    }
}

void MixerWidget::knobMoved (int channel, int kind)
{
    refreshLabels (channel);
    // Read back from the knob, so the owner receives the value after range and step were applied.
    const auto value = strips[(size_t) channel].knob (kind).getValue();
    switch (kind)
    {
        case volumeKind: if (onVolume) onVolume (channel, value); break;
        case panKind: if (onPan) onPan (channel, value); break;
        case sendAKind: if (onSend) onSend (channel, 0, value); break;
        case sendBKind: if (onSend) onSend (channel, 1, value); break;
        default: if (onCutoff) onCutoff (channel, value); break;
    }
}

void MixerWidget::labelTyped (int channel, int kind)
{
    auto& st = strips[(size_t) channel];
    if (const auto value = parseValue (kind, st.valueLabels[(size_t) kind].getText()))
        st.knob (kind).setValue (*value, juce::sendNotificationSync);
    refreshLabels (channel); // also puts the formatted value back after an entry that could not be read
}

int MixerWidget::stripWidth() const noexcept
{
    // Whole pixels, at least 1 even when the widget is narrower than the caption column. A width
    // of 1100 with 16 channels gives 1024 / 16 = 64; any remainder stays empty on the right.
    return std::max (std::max (getWidth() - captionColumn, 1) / channelCount, 1);
}

int MixerWidget::rowHeight() const noexcept
{
    // The 112 pixels are those outside the five rows: 46 above, and 66 below for the buttons and
    // bottom margin. A height of 312 gives rows of 40. Rows never go below 14, so in a lower
    // widget the controls run past the bottom edge.
    const auto rh = (getHeight() - 112) / 5;
    return rh < 15 ? 14 : rh;
}

juce::Rectangle<int> MixerWidget::badgeArea (int channel) const noexcept
{
    const auto sw = stripWidth();
    // Does not check the channel. With strips 64 wide, channel 2 has its centre at 76 + 128 + 32 =
    // 236 and its badge starts at x 222.
    const auto centre = captionColumn + sw * channel + sw / 2;
    return { centre - badgeSize / 2, 10, badgeSize, badgeSize };
}

void MixerWidget::resized()
{
    ZEM_PROFILE_ZONE ("MixerWidget::resized");
    const auto sw = stripWidth();
    const auto rh = rowHeight();
    const auto lw = labelColumnWidth();

    for (int ch = 0; ch < channelCount; ++ch)
    {
        auto& st = strips[(size_t) ch];
        const auto left = captionColumn + sw * ch;
        const auto centre = left + sw / 2;
        // Knob size beside a label. The 14 covers the 4 pixel gap and 5 pixels of margin on each
        // side. With strips of 64, rows of 40 and a label column of 30 this is min (20, 36, 40) =
        // 20.
        const auto side = std::min ({ sw - lw - 14, rh - 4, 40 });
        // Below 16 the labels are given up for the whole layout, as the size is the same for every
        // channel. Rows under 20 pixels have this effect too.
        const bool withLabels = side >= 16;
        labelsShown[(size_t) ch] = withLabels;

        for (int kind = 0; kind < 5; ++kind)
        {
            const auto rowY = rowTop + rh * kind;
            auto& knob = st.knob (kind);
            auto& label = st.valueLabels[(size_t) kind];
            if (withLabels)
            {
                // Knob, gap and label are centred as one block, so the knob itself sits left of
                // the strip's centre.
                const auto pairLeft = centre - (side + 4 + lw) / 2;
                knob.setBounds (pairLeft, rowY + (rh - side) / 2, side, side);
                label.setBounds (pairLeft + side + 4, rowY + (rh - labelHeight) / 2, lw, labelHeight);
            }
            else
            {
                // Without a label the knob may use the strip's width less 10. The floor of 8 is
                // applied last, so in very narrow strips knobs can overlap rather than vanish.
                const auto k = std::max (std::min ({ sw - 10, rh - 4, 40 }), 8);
                knob.setBounds (centre - k / 2, rowY + (rh - k) / 2, k, k);
                label.setBounds (centre - lw / 2, rowY + (rh - labelHeight) / 2, lw, labelHeight);
            }
            label.setVisible (withLabels);
        }

        // Mute and solo share the strip with a 4 pixel gap: a strip of 64 gives 25 each, 54 in
        // all. In strips under 16 pixels the width drops to 0, never below.
        const auto bw = std::max (std::min ((sw - 14) / 2, 28), 0);
        st.muteButton.setBounds (centre - bw - 2, 5 * rh + 76, bw, buttonHeight);
        st.soloButton.setBounds (centre + 2, 5 * rh + 76, bw, buttonHeight);
        // Spans exactly the width of the pair beneath it. With rows of 40 the filter button covers
        // y 248 to 270 and the pair y 276 to 298.
        st.filterButton.setBounds (centre - bw - 2, 5 * rh + 48, 2 * bw + 4, buttonHeight);
        refreshLabels (ch);
    }
}

juce::Colour MixerWidget::badgeFill (const Strip& st) const
{
    const auto& c = activeLegacyColours();
    // Only a colour with all four components at zero, as a default juce::Colour has, counts as
    // unset; a transparent colour with other components is used as it is.
    const auto towards = st.activityColour.getARGB() == 0 ? c.shellAccent : st.activityColour;
    // Level 0 leaves the card colour and level 1 gives the full activity colour, with a linear
    // blend between.
    return c.shellCard.interpolatedWith (towards, st.activityLevel);
}

void MixerWidget::paintCaptions (juce::Graphics& g, int rh)
{
    const auto& c = activeLegacyColours();
    const auto bold = uiFont (11.0f).boldened();
    // In Kind order, because the row number indexes it.
    const juce::String names[] { "Volume", "Pan", sendNames[0], sendNames[1], "Cutoff" };
    g.setColour (c.shellTextDim);
    for (int row = 0; row < 5; ++row)
    {
        const juce::Rectangle<int> area (4, rowTop + rh * row, 62, rh);
        // A repaint of a single badge misses this column, so the text layout is skipped for
        // activity updates.
        if (! g.clipRegionIntersects (area))
            continue;
        // Only the send rows can have a second line; null marks the others.
        const auto* tap = row == sendAKind ? &tapTexts[0] : (row == sendBKind ? &tapTexts[1] : nullptr);
        g.setFont (bold);
        if (tap == nullptr || tap->isEmpty())
        {
            g.drawText (names[row], area, juce::Justification::centredRight, true);
            continue;
        }
        auto rest = area;
        // The name sits at the bottom of the upper part and the tap text at the top of the rest,
        // so the two lines meet near the row's middle. A row of 40 splits into 21 and 19.
        const auto upper = rest.removeFromTop (std::min (rh / 2 + 1, rest.getHeight()));
        g.drawText (names[row], upper, juce::Justification::bottomRight, true);
        g.setFont (uiFont (9.0f));
        g.drawText (*tap, rest, juce::Justification::topRight, true);
    }
}

void MixerWidget::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("MixerWidget::paint");
    const auto& c = activeLegacyColours();
    g.fillAll (c.shellCard);

    const auto rh = rowHeight();
    paintCaptions (g, rh);

    const auto sw = stripWidth();
    g.setColour (c.shellBorder.withMultipliedAlpha (0.3f));
    // The line marks each strip's left edge, so the first one also separates the captions from the
    // strips.
    for (int ch = 0; ch < channelCount; ++ch)
        g.fillRect (captionColumn + sw * ch, 10, 1, std::max (getHeight() - 20, 0));

    const auto numberFont = monoFont (12.0f).boldened();
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const auto& st = strips[(size_t) ch];
        const auto badge = badgeArea (ch);
        // An activity change invalidates one badge, and this keeps the other channels from being
        // drawn with it.
        if (! g.clipRegionIntersects (badge))
            continue;
        const auto fill = badgeFill (st);
        g.setColour (fill);
        g.fillRect (badge);
        g.setColour (c.shellBorder);
        outline (g, badge, 2);

        auto number = c.shellText;
        // The fill shifts with the activity level, so contrast is tested against the blended
        // colour on every paint. When the theme's text colour falls short, the replacement is
        // derived from the fill itself.
        if (contrastRatio (number, fill) < 4.5f)
            number = pickContrasting (fill, fill.contrasting (0.95f), fill.contrasting (0.05f));
        g.setColour (number);
        g.setFont (numberFont);
        g.drawText (juce::String (ch + 1), badge, juce::Justification::centred, false);
    }

    g.setColour (c.shellBorder);
    // Comes last so the frame lies over the background and anything painted near the edges.
    outline (g, getLocalBounds(), 3);
}

} // namespace zem::ui
