/*
 * Paints JUCE's standard widgets in the colours of the active theme and sizes some of their parts.
 * Colours reach the screen by two routes: applyThemeColours copies them into the look and feel's
 * colour table, which JUCE's own code and findColour read, while the draw methods mostly read the
 * live colour set at paint time. After a theme change the table stays stale until
 * applyThemeColours runs again, whereas the draw methods pick up the new set on the next repaint.
 * Several methods work in pairs and must change together: getTooltipBounds sizes what drawTooltip
 * fills, positionComboBoxText leaves the room in which drawComboBox puts its arrow, and
 * applyThemeColours picks text for the fills painted further down.
 */
#include "ui/ZemLookAndFeel.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/FallbackTypeface.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"
#include "ui/Tooltips.h"

using zem::ui::activeLegacyColours;
using zem::ui::uiFont;

namespace
{
// Asked for again in each paint rather than kept in a member, so no draw method holds on to the
// colours of an earlier theme.
const zem::ui::LegacyColourSet& lc() noexcept
{
    return activeLegacyColours();
}

/** (0.5, 0.5, w - 1, h - 1) with negative sizes taken as 0. */
juce::Rectangle<float> outlineBounds (float width, float height)
{
    // A 1-pixel stroke is centred on its path, so the half-pixel inset puts it on whole pixels
    // inside the component. For 100 by 24 the path is (0.5, 0.5, 99, 23) and the stroke covers 0
    // to 100 across and 0 to 24 down; without the inset the outer half would be clipped and the
    // line would look blurred.
    return { 0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f) };
}

/** Text on the accent (highlighted menu items, selections): white where it reads, else the theme's on-accent text. */
juce::Colour highlightedText (const zem::ui::LegacyColourSet& c)
{
    // Assumes the fill behind the text is shellAccent. A caller that paints its highlight in
    // another colour needs textOn with that fill instead.
    return zem::ui::legibleTextOn (c.shellAccent, juce::Colours::white, zem::ui::textContrast);
}

/** Body text on a fill: the theme's colour where it reads, else a legible one. */
juce::Colour textOn (juce::Colour fill, juce::Colour preferred)
{
    return zem::ui::legibleTextOn (fill, preferred, zem::ui::textContrast);
}

/** JUCE's alert window keeps an 80-pixel column for its icon beside the text. */
constexpr int alertIconColumn = 80;
// The inset and the icon take 6 + 48 = 54 of the 80 pixels in alertIconColumn, which leaves 26
// between icon and text. Enlarging either one eats into that gap.
constexpr float alertIconSize = 48.0f, alertIconInset = 6.0f;

// A colour set on the component itself wins over the fallback. isColourSpecified looks only at the
// component, not at its parents or the look and feel, so the values stored by applyThemeColours
// never count as specified here and the caller's fallback decides for ordinary widgets.
juce::Colour ownOr (const juce::Component& c, int colourId, juce::Colour fallback)
{
    return c.isColourSpecified (colourId) ? c.findColour (colourId) : fallback;
}
} // namespace

// Takes the typeface JUCE would have chosen and passes it through FallbackTypeface. JUCE resolves
// fonts through the default look and feel, so this acts on text in general only while this object
// is the default one.
juce::Typeface::Ptr ZemLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return zem::ui::FallbackTypeface::withInstalledFallbacks (juce::LookAndFeel_V4::getTypefaceForFont (font));
}

// Fills the colour table at once, so the theme must already be readable when this object is
// created.
ZemLookAndFeel::ZemLookAndFeel()
{
    applyThemeColours();
}

ZemLookAndFeel::~ZemLookAndFeel() = default;

// Rewrites the look and feel's colour table from the active theme. setColour stores plain values
// and repaints nothing, so this has to run again after a theme change, before the widgets are
// repainted. Colours set on a single component are left alone and still take precedence over the
// table.
void ZemLookAndFeel::applyThemeColours()
{
    ZEM_PROFILE_ZONE ("ZemLookAndFeel::applyThemeColours");
    const auto& c = lc();
    // Gives one colour to several ids. The groups below follow the role a colour plays, so a new
    // id belongs in the group whose fill or text it shares.
    auto set = [this] (std::initializer_list<int> ids, juce::Colour colour) {
        for (auto id : ids)
            setColour (id, colour);
    };
    using namespace juce;
    using zem::ui::legibleTextOn, zem::ui::legibleTextOnAll, zem::ui::textContrast;

    // Text keeps the theme's colour wherever that reads on the fill it is
    // drawn on, and only a theme that cannot be read gets a legible one, so
    // menus, alerts and file dialogs stay usable whatever the user made.
    const auto focusedField = zem::ui::ThemeManager::instance().colour ("textEditor.backgroundActive");
    // Each of these is checked against the fill it will lie on, so text ids must be grouped by
    // their background and not by their widget. Moving an id to another background group means
    // moving its text id too.
    const auto textOnCard = legibleTextOn (c.shellCard, c.shellText, textContrast);
    const auto textOnControls = legibleTextOn (c.shellControlInactive, c.shellText, textContrast);
    // An editor has one text colour but two fills: fillTextEditorBackground switches to the
    // focused one when the editor gains focus. The text therefore has to read on both, and the
    // theme key used here must stay the same as the one used there.
    const auto fieldText = legibleTextOnAll ({ c.shellControlInactive, focusedField }, c.shellText, textContrast);
    // Labels and toggle buttons have no fill of their own and may sit on a card or directly on the
    // window, so their text is checked against both.
    const auto labelText = legibleTextOnAll ({ c.shellCard, c.shellWindow }, c.shellText, textContrast);

    set ({ ResizableWindow::backgroundColourId, TabbedComponent::backgroundColourId }, c.shellWindow);
    set ({ DocumentWindow::textColourId }, zem::ui::contrastingColour (c.shellAccent, c.shellWindow, 3.0f));
    set ({ Slider::backgroundColourId, PopupMenu::backgroundColourId, TableHeaderComponent::backgroundColourId,
           AlertWindow::backgroundColourId, TooltipWindow::backgroundColourId, ListBox::backgroundColourId,
           FileSearchPathListComponent::backgroundColourId },
         c.shellCard);
    set ({ PopupMenu::textColourId, TableHeaderComponent::textColourId, AlertWindow::textColourId,
           TooltipWindow::textColourId, DirectoryContentsDisplayComponent::textColourId, ListBox::textColourId,
           FileChooserDialogBox::titleTextColourId },
         textOnCard);
    set ({ Slider::textBoxTextColourId, ComboBox::textColourId, TextButton::textColourOffId,
           FileBrowserComponent::currentPathBoxTextColourId },
         textOnControls);
    set ({ TextEditor::textColourId, Label::textWhenEditingColourId, CaretComponent::caretColourId,
           FileBrowserComponent::filenameBoxTextColourId },
         fieldText);
    set ({ ToggleButton::textColourId, Label::textColourId }, labelText);
    set ({ PopupMenu::headerTextColourId, TabbedButtonBar::tabTextColourId }, c.shellTextDim);
    set ({ Slider::textBoxHighlightColourId, ComboBox::arrowColourId, ComboBox::focusedOutlineColourId,
           PopupMenu::highlightedBackgroundColourId, ToggleButton::tickColourId, TextEditor::highlightColourId,
           TextEditor::focusedOutlineColourId, Label::outlineWhenEditingColourId, TabbedButtonBar::frontOutlineColourId,
           TabbedButtonBar::frontTextColourId, GroupComponent::textColourId, TableHeaderComponent::highlightColourId,
           DirectoryContentsDisplayComponent::highlightColourId },
         c.shellAccent);
    // The accent is kept for the arrow as long as it reaches the large-text contrast on the
    // control fill, since the arrow is a shape and not small text.
    set ({ FileBrowserComponent::currentPathBoxArrowColourId },
         legibleTextOn (c.shellControlInactive, c.shellAccent, zem::ui::largeTextContrast));
    set ({ TextEditor::outlineColourId, TabbedComponent::outlineColourId, TabbedButtonBar::tabOutlineColourId,
           GroupComponent::outlineColourId, TableHeaderComponent::outlineColourId, AlertWindow::outlineColourId,
           TooltipWindow::outlineColourId, ListBox::outlineColourId },
         c.shellBorder);
    set ({ Slider::textBoxBackgroundColourId, ComboBox::backgroundColourId, ComboBox::buttonColourId,
           TextButton::buttonColourId, TextEditor::backgroundColourId, FileBrowserComponent::currentPathBoxBackgroundColourId,
           FileBrowserComponent::filenameBoxBackgroundColourId },
         c.shellControlInactive);
    set ({ TextButton::buttonOnColourId }, c.shellControlActive);
    set ({ ComboBox::outlineColourId }, c.shellControlBorder);
    set ({ Slider::thumbColourId }, c.shellSliderThumb);
    set ({ Slider::trackColourId }, c.shellSliderTrack);
    set ({ Slider::rotarySliderFillColourId }, c.shellKnob);
    set ({ Slider::rotarySliderOutlineColourId }, c.shellKnobTrack);
    set ({ ScrollBar::backgroundColourId, ScrollBar::trackColourId }, c.shellScrollbarBg);
    set ({ ScrollBar::thumbColourId }, c.shellScrollbarHandle);
    set ({ ToggleButton::tickDisabledColourId }, c.chordCellOutline);
    set ({ TextButton::textColourOnId }, zem::ui::ThemeManager::instance().colour ("text.onActive"));
    // Alpha 0, so no outline appears around a slider's text box.
    set ({ Slider::textBoxOutlineColourId }, Colour (0x00000000));
    // These ids are the text on top of the highlight backgrounds set to shellAccent above, which
    // is the fill highlightedText assumes. Changing one of those backgrounds means changing its
    // text here as well.
    set ({ PopupMenu::highlightedTextColourId, TextEditor::highlightedTextColourId,
           DirectoryContentsDisplayComponent::highlightedTextColourId },
         highlightedText (c));
}

// Picks fill and outline by state, then paints both with the same corner radius. The order of the
// tests matters: a button's own colour applies only while it is enabled and not held down, so
// disabled and pressed buttons look alike whether or not they carry a custom colour.
void ZemLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                           bool, bool down)
{
    const auto& c = lc();
    juce::Colour fill, outline;
    const bool enabled = button.isEnabled();
    if (button.isColourSpecified (juce::TextButton::buttonColourId) && enabled && ! down)
    {
        // JUCE passes in the colour it looked up for the button. It is used only in this branch;
        // the others take their fill straight from the theme.
        fill = background;
        outline = c.shellControlBorder;
    }
    else if (! enabled)
    {
        fill = c.chordCellFill;
        outline = c.chordCellOutline;
    }
    else if (down)
    {
        fill = c.shellControlActive.darker (0.2f);
        outline = c.shellAccent.darker (0.3f);
    }
    else
    {
        fill = c.shellControlInactive;
        outline = c.shellControlBorder;
    }
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (outlineBounds (bounds.getWidth(), bounds.getHeight()), 4.0f, 1.0f);
}

// Enabled text goes through findColour, so a colour set on the button wins over the table. A
// disabled button takes the dim theme colour whatever its toggle state or own colours.
void ZemLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colour = button.isEnabled()
                            ? button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                         : juce::TextButton::textColourOffId)
                            : lc().shellTextDim;
    g.setColour (colour);
    g.setFont (uiFont (14.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

// Draws an 18-pixel box at the left, centred vertically, then the tick when on, then the caption.
// The disabled state keeps on and off apart: on is the active fill at 35 percent alpha with a
// tick, off is the plain disabled fill.
void ZemLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto& c = lc();
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();
    const auto bounds = button.getLocalBounds();
    const float boxSize = 18.0f;
    // A control narrower than the box centres it instead of aligning it left, so it is cut equally
    // on both sides. At a width of 12 the box starts at (12 - 18) / 2 = -3 and runs to 15.
    const float boxX = bounds.getWidth() < 18 ? (float) bounds.getX() + ((float) bounds.getWidth() - boxSize) / 2.0f
                                              : (float) bounds.getX();
    const float boxY = (float) bounds.getY() + ((float) bounds.getHeight() - boxSize) / 2.0f;

    const auto fill = enabled ? (on ? c.shellControlActive : c.shellControlInactive)
                              : (on ? c.shellControlActive.withMultipliedAlpha (0.35f) : c.chordCellFill);
    const auto outline = enabled ? (on ? c.shellControlActive : c.shellControlBorder) : c.chordCellOutline;
    g.setColour (fill);
    g.fillRoundedRectangle (boxX, boxY, boxSize, boxSize, 3.0f);
    g.setColour (outline);
    // The half-pixel inset of outlineBounds, written out: 18 - 1 = 17 on each side, so the stroke
    // ends at the edge of the fill.
    g.drawRoundedRectangle (boxX + 0.5f, boxY + 0.5f, 17.0f, 17.0f, 3.0f, 1.0f);

    if (on)
    {
        // The tick's corners are fixed offsets inside the 18-pixel box, between 3.375 and 15.75
        // across and 4.5 and 13.5 down. They do not follow boxSize, so a different box size needs
        // new offsets.
        juce::Path tick;
        tick.startNewSubPath (boxX + 3.375f, boxY + 9.0f);
        tick.lineTo (boxX + 9.0f, boxY + 13.5f);
        tick.lineTo (boxX + 15.75f, boxY + 4.5f);
        g.setColour (enabled ? c.shellCheckboxMark : c.chordCellOutline);
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }

    const int boxWidth = std::min (bounds.getWidth(), 18);
    const juce::Rectangle<int> textArea (bounds.getX() + boxWidth + 6, bounds.getY(), bounds.getWidth() - boxWidth,
                                         bounds.getHeight());
    // The same choice as labelText in applyThemeColours, worked out from the live colours because
    // the caption may lie on either background.
    const auto textColour = enabled ? zem::ui::legibleTextOnAll ({ c.shellCard, c.shellWindow }, c.shellText,
                                                                zem::ui::textContrast)
                                    : c.shellTextDim;
    const auto text = button.getButtonText();
    // drawAccidentalText gets font size and colour as arguments, while the plain path sets them on
    // g. A change to the caption's size or colour has to be made in both branches.
    if (zem::ui::containsAccidental (text))
    {
        zem::ui::drawAccidentalText (g, text, textArea, juce::Justification::centredLeft, 14.0f, false, textColour);
    }
    else
    {
        g.setColour (textColour);
        g.setFont (uiFont (14.0f));
        g.drawText (text, textArea, juce::Justification::centredLeft, true);
    }
}

// Each of the three colours is taken from the box when it was set there, and such a colour stays
// the same when the box is disabled or its popup is open. Otherwise the disabled test comes before
// the popup test.
void ZemLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto& c = lc();
    const bool enabled = box.isEnabled();
    const auto fill = ownOr (box, juce::ComboBox::backgroundColourId,
                             ! enabled ? c.chordCellFill : box.isPopupActive() ? c.shellControlActive : c.shellControlInactive);
    const auto outline = ownOr (box, juce::ComboBox::outlineColourId, enabled ? c.shellControlBorder : c.chordCellOutline);
    const auto arrow = ownOr (box, juce::ComboBox::arrowColourId, enabled ? c.shellAccent : c.shellTextDim);

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (outlineBounds ((float) width, (float) height), 4.0f, 1.0f);

    // JUCE passes the area to the right of the label as the button area, so the arrow follows
    // positionComboBoxText. In a box 120 wide the label ends at 94, the area is 26 wide and the 10
    // by 7 triangle is centred at 107.
    const float cx = (float) buttonX + (float) buttonW / 2.0f;
    const float cy = (float) buttonY + (float) buttonH / 2.0f;
    juce::Path triangle;
    triangle.addTriangle (cx - 5.0f, cy - 3.5f, cx + 5.0f, cy - 3.5f, cx, cy + 3.5f);
    g.setColour (arrow);
    g.fillPath (triangle);
}

// The base class allocates the label and the combo box takes ownership of it. The colour goes on
// both the label and the text editor id, so that an editable box keeps the same text colour while
// typing.
juce::Label* ZemLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = LookAndFeel_V4::createComboBoxTextBox (box);
    label->setFont (uiFont (14.0f));
    const auto text = textOn (lc().shellControlInactive, lc().shellText);
    const auto colour = box.isEnabled() ? text : text.withMultipliedAlpha (0.5f);
    label->setColour (juce::Label::textColourId, colour);
    label->setColour (juce::TextEditor::textColourId, colour);
    return label;
}

// Places the label 4 pixels in from the left and ends it 26 pixels before the right edge, the
// space drawComboBox uses for its arrow. The 1-pixel margin at top and bottom keeps the label off
// the outline.
void ZemLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (4, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (uiFont (14.0f));
    // Replaces the label's text colour from createComboBoxTextBox. Unlike there, a text colour set
    // on the box itself is honoured here, and it too is halved in alpha when the box is disabled.
    auto colour = ownOr (box, juce::ComboBox::textColourId, textOn (lc().shellControlInactive, lc().shellText));
    if (! box.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    label.setColour (juce::Label::textColourId, colour);
}

// Returns a new label that the slider takes ownership of. Background and outline have alpha 0, so
// only the number is drawn and the surface behind the slider shows through.
juce::Label* ZemLookAndFeel::createSliderTextBox (juce::Slider&)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setFont (uiFont (11.0f));
    label->setColour (juce::Label::textColourId, textOn (lc().shellControlInactive, lc().shellText));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    return label;
}

// Draws a 6-pixel groove, the filled part up to the value and a 3 by 12 thumb across it. position
// is already a pixel coordinate along the slider, not a proportion, so no value range is needed
// here.
void ZemLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position, float,
                                       float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto& c = lc();
    const bool horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
                            || style == juce::Slider::LinearBarVertical;
    // With no colour on the slider itself, the filled part is shellSliderFill, although the table
    // holds shellSliderTrack under trackColourId. Setting that id on a slider recolours the filled
    // part only; the groove remains shellSliderTrack.
    const auto fill = ownOr (slider, juce::Slider::trackColourId, c.shellSliderFill);
    auto thumb = ownOr (slider, juce::Slider::thumbColourId, c.shellSliderThumb);
    // Applied after the lookup, so a thumb colour set on the slider brightens on hover and drag as
    // well.
    if (slider.isMouseOverOrDragging())
        thumb = thumb.brighter (0.2f);

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    g.setColour (c.shellSliderTrack);
    if (horizontal)
    {
        g.fillRoundedRectangle (fx, fy + fh / 2.0f - 3.0f, fw, 6.0f, 2.0f);
        // Keeps the width from going negative when the position lies left of the area. With fx 10
        // and position 50 the fill runs from 10 to 50; with position 4 it starts at 4 and has
        // width 0.
        const float from = std::min (fx, position);
        g.setColour (fill);
        g.fillRoundedRectangle (from, fy + fh / 2.0f - 3.0f, position - from, 6.0f, 2.0f);
        g.setColour (thumb);
        g.fillRoundedRectangle (position - 1.5f, fy + fh / 2.0f - 6.0f, 3.0f, 12.0f, 1.5f);
    }
    else
    {
        g.fillRoundedRectangle (fx + fw / 2.0f - 3.0f, fy, 6.0f, fh, 2.0f);
        g.setColour (fill);
        // Vertical sliders grow upwards, so the fill runs from the thumb down to the bottom edge.
        // A position below that edge gives height 0 instead of a negative one.
        g.fillRoundedRectangle (fx + fw / 2.0f - 3.0f, position, 6.0f, std::max (fy + fh - position, 0.0f), 2.0f);
        g.setColour (thumb);
        g.fillRoundedRectangle (fx + fw / 2.0f - 6.0f, position - 1.5f, 12.0f, 3.0f, 1.5f);
    }
}

// Draws the whole arc as a track, the part up to the value over it, and a short pointer. Angles
// are in radians clockwise from the top, and proportion runs from 0 at startAngle to 1 at
// endAngle: a range of 4 to 8 with proportion 0.25 gives 4 + 0.25 * 4 = 5.
void ZemLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& c = lc();
    // The arc is stroked 3 wide, 1.5 to each side of r, so the 4-pixel margin leaves 2.5 pixels
    // clear at the edge. A 48 by 48 slider gets r = 20.
    const float r = (float) std::min (width, height) / 2.0f - 4.0f;
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    const float angle = startAngle + proportion * (endAngle - startAngle);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (c.shellKnobTrack);
    g.strokePath (track, juce::PathStrokeType (3.0f));

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, startAngle, angle, true);
    g.setColour (ownOr (slider, juce::Slider::rotarySliderFillColourId, c.shellKnob));
    g.strokePath (value, juce::PathStrokeType (3.0f));

    juce::Path pointer;
    // Built around the origin pointing straight up, just inside the arc: with r = 20 it spans -18
    // to -13 vertically. The rotation has to come before the move to the centre, or the pointer
    // would swing around the component's corner.
    pointer.addRectangle (-1.5f, 2.0f - r, 3.0f, 5.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    // Falls back to the knob colour, not to the slider thumb colour that the table holds for this
    // id, so pointer and value arc match unless the slider sets its own.
    g.setColour (ownOr (slider, juce::Slider::thumbColourId, c.shellKnob));
    g.fillPath (pointer);
}

// Three fills: disabled, focused and resting. The last two are the pair that fieldText was checked
// against in applyThemeColours, so a new fill here has to be added there too.
void ZemLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto colour = ! editor.isEnabled() ? lc().chordCellFill
                        : editor.hasKeyboardFocus (false)
                            ? zem::ui::ThemeManager::instance().colour ("textEditor.backgroundActive")
                            : lc().shellControlInactive;
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
}

void ZemLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto bounds = outlineBounds ((float) width, (float) height);
    // A disabled editor never gets the accent outline, even if it still holds the focus. The
    // thicker 1.5 stroke uses the same path as the plain one, so a quarter pixel of it falls
    // outside the component and is clipped.
    if (editor.isEnabled() && editor.hasKeyboardFocus (true))
    {
        g.setColour (lc().shellAccent);
        g.drawRoundedRectangle (bounds, 4.0f, 1.5f);
        return;
    }
    g.setColour (editor.isEnabled() ? lc().shellBorder : lc().chordCellOutline);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

void ZemLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                    bool vertical, int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    g.setColour (lc().shellScrollbarBg);
    g.fillRect (x, y, width, height);
    const auto thumb = vertical ? juce::Rectangle<float> ((float) x + 1.0f, (float) (y + thumbStart), (float) width - 2.0f,
                                                          (float) thumbSize)
                                : juce::Rectangle<float> ((float) (x + thumbStart), (float) y + 1.0f, (float) thumbSize,
                                                          (float) height - 2.0f);
    auto colour = lc().shellScrollbarHandle;
    if (mouseOver || mouseDown)
        colour = colour.brighter (0.15f);
    g.setColour (colour);
    // The thumb is inset by 1 pixel on each side across the bar, and half its thickness as corner
    // radius makes the ends round. A vertical bar 10 wide gives a thumb 8 wide with radius 4.
    const float thickness = vertical ? thumb.getWidth() : thumb.getHeight();
    g.fillRoundedRectangle (thumb, thickness / 2.0f);
}

// A separator is a single line and returns before any text is drawn. Other items are built up in
// order: highlight fill, label with its tick, then the shortcut text.
void ZemLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool separator, bool,
                                        bool highlighted, bool ticked, bool, const juce::String& text,
                                        const juce::String& shortcutText, const juce::Drawable*,
                                        const juce::Colour* textColour)
{
    const auto& c = lc();
    if (separator)
    {
        g.setColour (c.shellBorder);
        g.fillRect (area.getX() + 8, area.getY(), std::max (area.getWidth() - 16, 0), 1);
        return;
    }

    // An item may bring its own text colour, but a highlighted one loses it: that colour was
    // chosen for the menu's background and might not read on the accent fill.
    juce::Colour colour = textColour != nullptr ? *textColour : textOn (c.shellCard, c.shellText);
    if (highlighted)
    {
        g.setColour (c.shellAccent);
        g.fillRect (area);
        colour = highlightedText (c);
    }

    const juce::Rectangle<int> textArea (area.getX() + 6, area.getY() + 1, std::max (area.getWidth() - 12, 0),
                                         std::max (area.getHeight() - 2, 0));
    // The tick is part of the label, so a ticked item's text starts further right than an unticked
    // one's. The UTF-8 wrapper is needed because juce::String takes a plain char literal as ASCII.
    const auto label = ticked ? juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93 ")) + text : text;
    if (zem::ui::containsAccidental (label))
    {
        zem::ui::drawAccidentalText (g, label, textArea, juce::Justification::centredLeft, 14.0f, false, colour);
    }
    else
    {
        g.setColour (colour);
        g.setFont (uiFont (14.0f));
        g.drawText (label, textArea, juce::Justification::centredLeft, true);
    }
    if (shortcutText.isNotEmpty())
    {
        // Colour and font are set again because the accidental branch above does not set them on g
        // here.
        g.setColour (colour);
        g.setFont (uiFont (14.0f));
        g.drawText (shortcutText, textArea, juce::Justification::centredRight, true);
    }
}

// Paints the card, then an icon if the window's type has one, then the laid-out text. JUCE has
// already wrapped the text to the width beside the icon, so the layout is only drawn here and not
// measured again.
void ZemLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& layout)
{
    const auto bounds = window.getLocalBounds().toFloat();
    g.setColour (lc().shellCard);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (lc().shellBorder);
    g.drawRoundedRectangle (outlineBounds (bounds.getWidth(), bounds.getHeight()), 6.0f, 1.0f);

    // The icon in a column of its own at the left, the text beside it: the
    // window left room for it when it laid the text out.
    auto text = textArea.toFloat();
    const auto type = window.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const juce::Rectangle<float> icon (text.getX() + alertIconInset, text.getY() + alertIconInset, alertIconSize,
                                           alertIconSize);
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;
        const auto fill = warning ? lc().shellAccentAlert : lc().shellAccent;
        juce::Path outline;
        if (warning)
            outline.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                                 icon.getBottom());
        else
            outline.addEllipse (icon);
        const auto shape = outline.createPathWithRoundedCorners (4.0f);
        g.setColour (fill);
        g.fillPath (shape);
        g.setColour (lc().shellBorder);
        g.strokePath (shape, juce::PathStrokeType (2.0f));
        // The glyph lies on the icon's fill and not on the card, so its colour is checked against
        // that fill. The lower large-text contrast is enough at 48 * 0.6 = 28.8 points of height.
        g.setColour (zem::ui::legibleTextOn (fill, lc().shellText, zem::ui::largeTextContrast));
        g.setFont (uiFont (alertIconSize * 0.6f).boldened());
        const auto glyph = type == juce::MessageBoxIconType::InfoIcon ? "i" : (warning ? "!" : "?");
        // A triangle is widest at its base, so the glyph is moved down into it. Trimming 12 of the
        // 48 pixels from the top shifts its centre from 24 to 30; the round icon needs no shift.
        g.drawText (glyph, warning ? icon.withTrimmedTop (alertIconSize * 0.25f) : icon, juce::Justification::centred,
                    false);
        // Moves the text past the icon column. It happens only when there is an icon, so a window
        // without one uses the full width of textArea.
        text.removeFromLeft ((float) alertIconColumn);
    }
    g.setColour (lc().shellText);
    layout.draw (g, text);
}

// Draws one row of a file list: selection fill, icon, name and, where there is room, size and
// date. The font sizes follow the row height, 70 percent for the name and 50 percent for the
// details.
void ZemLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                         const juce::String& filename, juce::Image* icon,
                                         const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                         bool isDirectory, bool isItemSelected, int,
                                         juce::DirectoryContentsDisplayComponent& list)
{
    using Ids = juce::DirectoryContentsDisplayComponent;
    // The display interface is not itself a Component, though its implementations normally are.
    // When the cast succeeds, colours set on that list are honoured; otherwise the look and feel's
    // own table is used.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    auto colourOf = [&] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };
    // For an unselected row this is only the colour the list is assumed to show behind it. It is
    // not painted, but the contrast check for size and date further down needs it.
    const auto fill = isItemSelected ? colourOf (Ids::highlightColourId) : colourOf (juce::ListBox::backgroundColourId);
    if (isItemSelected)
        g.fillAll (fill);

    constexpr int iconColumn = 32;
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, iconColumn - 4.0f, (float) height - 4.0f);
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, iconColumn - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* d = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        d->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    // The name in the list's text colours; size and date, which JUCE draws in
    // a fixed dark grey, in the theme's dim text where that reads on the row.
    g.setColour (colourOf (isItemSelected ? Ids::highlightedTextColourId : Ids::textColourId));
    g.setFont (uiFont ((float) height * 0.7f));
    // Folders and rows up to 450 pixels wide give the name all the space after the icon column,
    // and size and date are left out.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, iconColumn, 0, width - iconColumn, height, juce::Justification::centredLeft, 1);
        return;
    }
    // Columns start at 70 and 80 percent of the width, with 8 pixels kept free to the right of
    // each detail. At 600 wide the name runs from 32 to 420, the size from 420 to 472 and the date
    // from 480 to 592.
    const int sizeX = juce::roundToInt ((float) width * 0.7f);
    const int dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (filename, iconColumn, 0, sizeX - iconColumn, height, juce::Justification::centredLeft, 1);
    g.setFont (uiFont ((float) height * 0.5f));
    g.setColour (textOn (fill, isItemSelected ? colourOf (Ids::highlightedTextColourId) : lc().shellTextDim));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

// The margins of 6 and 4 pixels and the 11-point font belong to the size worked out in
// getTooltipBounds. Changing them in one place only would cut the tip short or leave it too large.
void ZemLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (lc().shellCard);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour (lc().shellBorder);
    g.drawRoundedRectangle (outlineBounds ((float) width, (float) height), 3.0f, 1.0f);
    g.setColour (textOn (lc().shellCard, lc().shellText));
    g.setFont (uiFont (11.0f));
    g.drawText (text, juce::Rectangle<int> (6, 4, std::max (width - 12, 0), std::max (height - 8, 0)),
                juce::Justification::centredLeft, true);
}

// Sizes the tip for one line of text and places it in the coordinates of parentArea, which JUCE
// gives either as screen coordinates or as those of a parent component. The work in between is
// done in the coordinates of the control's top-level component.
juce::Rectangle<int> ZemLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // drawTooltip uses 12 pixels for its side margins; the other 2 are spare, so that rounding
    // does not shorten the text with an ellipsis.
    const auto w = (int) std::ceil (zem::ui::textWidth (uiFont (11.0f), tipText)) + 14;
    const auto h = 22;
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mouse.getComponentUnderMouse();
    // With no component under the mouse, the tip goes beside the pointer, on the side facing the
    // middle of the area. In an area 1000 by 800 with a tip 100 wide, a pointer at (900, 700)
    // gives 900 - 112 = 788 and 700 - 28 = 672.
    if (under == nullptr)
        return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                     screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
            .constrainedWithin (parentArea);

    // The tip lives on the screen (a window of its own) or inside an ancestor
    // of the control (a plug-in editor): the ancestor whose coordinates the
    // mouse position came in. It is placed beside the control it names.
    const auto mouseOnScreen = mouse.getScreenPosition().roundToInt();
    const juce::Component* space = nullptr;
    // If the two positions are equal, the coordinates are the screen's and space stays null.
    // Otherwise the nearest ancestor wins that matches both in its local bounds and in where it
    // sees the mouse; the bounds alone could also fit another ancestor of the same size.
    if (screenPos != mouseOnScreen)
        for (auto* a = under; a != nullptr && space == nullptr; a = a->getParentComponent())
            if (a->getLocalBounds() == parentArea && a->getLocalPoint (nullptr, mouseOnScreen) == screenPos)
                space = a;
    auto& root = *under->getTopLevelComponent();
    // A null source means screen coordinates to JUCE, so both cases end up as the same kind of
    // rectangle, relative to root.
    const auto room = space != nullptr ? root.getLocalArea (space, parentArea) : root.getLocalArea (nullptr, parentArea);
    const auto placed = zem::ui::tooltipBoundsFor (*under, under->getLocalPoint (nullptr, mouseOnScreen), { w, h }, room);
    // JUCE expects the answer in the space parentArea came in, so the conversion above is undone
    // here: back to the ancestor, or to the screen when there was none.
    return space != nullptr ? space->getLocalArea (&root, placed) : root.localAreaToGlobal (placed);
}

// Text width plus 40 and the overlap at both ends, but at least 80. With no overlap or extra
// component, a text 50 wide gives 90, while one 30 wide gives 70 and is raised to 80. The font
// must stay the one drawTabButton uses.
int ZemLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    int width = (int) std::ceil (uiFont (14.0f).getStringWidthFloat (button.getButtonText().trim())) + 40
                + getTabButtonOverlap (tabDepth) * 2;
    // The result is a length along the bar. On a vertical bar that direction runs down the screen,
    // so the extra component adds its height instead of its width.
    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();
    return std::max (width, 80);
}

juce::Font ZemLookAndFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    return uiFont (14.0f);
}

// The front tab is tested before the pressed state, so pressing the tab already in front changes
// nothing. It keeps the fill of the others and stands out by its accent outline, accent text and
// thicker stroke.
void ZemLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool mouseDown)
{
    const auto& c = lc();
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool front = button.getToggleState();
    juce::Colour fill = c.shellCard, outline = c.shellBorder, text = c.shellTextDim;
    float thickness = 1.0f;
    if (front)
    {
        outline = c.shellAccent;
        text = c.shellAccent;
        thickness = 1.5f;
    }
    else if (mouseDown)
    {
        fill = c.shellElevated;
        text = c.shellAccent;
    }

    juce::Path fillShape, outlineShape;
    fillShape.addRoundedRectangle (1.0f, 0.0f, w - 2.0f, h, 4.0f, 4.0f, true, true, false, false);
    // Only the two upper corners are rounded. The path ends exactly at the bottom edge, 0.5 + (h -
    // 0.5) = h, so the lower half of the bottom stroke is clipped and the tab appears to stand on
    // the bar's line.
    outlineShape.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 0.5f, 4.0f, 4.0f, true, true, false, false);
    g.setColour (fill);
    g.fillPath (fillShape);
    g.setColour (outline);
    g.strokePath (outlineShape, juce::PathStrokeType (thickness));
    g.setColour (text);
    g.setFont (uiFont (14.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

// The tab buttons are children of the bar and are painted after this, so the bottom line shows
// only where no tab covers it.
void ZemLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar& bar, juce::Graphics& g)
{
    g.fillAll (lc().shellWindow);
    g.setColour (lc().shellBorder);
    g.fillRect (0, bar.getHeight() - 1, bar.getWidth(), 1);
}

// The title is drawn inside the frame, in a 20-pixel band at the top with 8 pixels free on either
// side. The frame's line stays unbroken, and without a title only the frame is drawn.
void ZemLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                const juce::Justification& justification, juce::GroupComponent&)
{
    g.setColour (lc().shellBorder);
    g.drawRoundedRectangle (outlineBounds ((float) width, (float) height), 4.0f, 1.0f);
    if (text.isNotEmpty())
    {
        g.setColour (lc().shellAccent);
        g.setFont (uiFont (12.0f).boldened());
        g.drawText (text, juce::Rectangle<int> (8, 0, width - 16, 20), justification, true);
    }
}
