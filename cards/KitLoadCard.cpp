/*
 * Shows a kit's name and two choices and passes them on when the user confirms. resized cuts the
 * content into captioned rows and stores the caption areas, from which paint draws the text. The
 * buttons and the keys share load and cancel, which only call the owner's callbacks; the card
 * neither loads anything nor closes itself.
 */
#include "cards/KitLoadCard.h"

#include "theme/LegacyColourSet.h"
#include "cards/DialogCardLayout.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

namespace zem::ui
{

namespace
{
using namespace dialogcard;
constexpr int captionWidth = 96;
constexpr int switchHeight = 24;
} // namespace

KitLoadCard::KitLoadCard()
{
    // Needed for keyPressed to receive Return and Escape.
    setWantsKeyboardFocus (true);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &drumCells, &replaceMixer, &ringAssignments, &cancelButton, &loadButton })
        addAndMakeVisible (c);

    // The drum cells always load: shown on, never changeable.
    drumCells.setToggleState (true, juce::dontSendNotification);
    drumCells.setEnabled (false);
    drumCells.setTooltip ("The kit's sounds always load into the pads");
    replaceMixer.setTooltip ("Levels, pans, mute, solo, sends and the FX Bus");
    ringAssignments.setTooltip ("Which pads each ring plays");
    loadButton.setTooltip ("Load the kit with the parts switched on");
    cancelButton.setTooltip ("Keep the pads as they are");
    // Starts the two switches from the defaults of the options struct.
    setOptions (Options {});

    loadButton.onClick = [this] { load(); };
    cancelButton.onClick = [this] { cancel(); };
}

KitLoadCard::~KitLoadCard() = default;

KitLoadCard::Options KitLoadCard::getOptions() const
{
    Options options;
    options.replaceMixer = replaceMixer.getToggleState();
    options.ringAssignments = ringAssignments.getToggleState();
    return options;
}

void KitLoadCard::setOptions (const Options& options)
{
    replaceMixer.setToggleState (options.replaceMixer, juce::dontSendNotification);
    ringAssignments.setToggleState (options.ringAssignments, juce::dontSendNotification);
    repaint();
}

void KitLoadCard::setKitName (const juce::String& name)
{
    kitName = name;
    repaint();
}

void KitLoadCard::load()
{
    // Calling an empty std::function throws, so without a callback the button does nothing.
    if (onLoad)
        onLoad (getOptions());
}

void KitLoadCard::cancel()
{
    if (onCancel)
        onCancel();
}

bool KitLoadCard::keyPressed (const juce::KeyPress& key)
{
    return handleKeys (key, [this] { load(); }, [this] { cancel(); });
}

void KitLoadCard::resized()
{
    ZEM_PROFILE_ZONE ("KitLoadCard::resized");
    auto inner = contentArea (getLocalBounds());
    layoutButtons (inner, loadButton, cancelButton);

    // resized runs again at each new size; without this the captions would pile up.
    captionList.clear();
    // Cuts one row and the gap after it off the top of inner, so the order of the calls is the
    // order on screen. The caption takes the left 96 pixels and the rest goes to the caller: a row
    // 300 wide returns 204. The std::min calls let rows shrink to nothing when the card is too
    // low.
    const auto nextRow = [this, &inner] (const juce::String& caption) {
        auto row = inner.removeFromTop (std::min (rowHeight, inner.getHeight()));
        inner.removeFromTop (std::min (rowGap, inner.getHeight()));
        captionList.push_back ({ row.removeFromLeft (std::min (captionWidth, row.getWidth())), caption });
        return row;
    };
    const auto placeSwitch = [] (SwitchToggle& s, juce::Rectangle<int> row) {
        const auto width = std::min (s.getPreferredWidth(), row.getWidth());
        const auto height = std::min (switchHeight, row.getHeight());
        // Centred in the row: a switch 24 high in a row of 30 starts 3 below its top.
        s.setBounds (row.getX(), row.getY() + (row.getHeight() - height) / 2, width, height);
    };

    // The name has no control; paint draws it in this area.
    kitNameArea = nextRow ("Kit");
    placeSwitch (drumCells, nextRow ("Samples"));
    placeSwitch (ringAssignments, nextRow ("Rhythm"));
    placeSwitch (replaceMixer, nextRow ("Mixer"));
}

void KitLoadCard::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("KitLoadCard::paint");
    const auto bounds = getLocalBounds().toFloat();
    drawCardPanel (g, bounds);
    drawCardHeading (g, "Load Kit",
                     { bounds.getX() + 14.0f, bounds.getY() + 14.0f, bounds.getWidth() - 28.0f,
                       std::min (bounds.getHeight() - 28.0f, 30.0f) });
    for (const auto& caption : captionList)
        drawCardLabel (g, caption.text, caption.area.toFloat());

    // One line: squeezed down to 80 % before it is shortened.
    g.setColour (activeLegacyColours().shellText);
    g.setFont (uiFont (17.0f).boldened());
    g.drawFittedText (kitName, kitNameArea, juce::Justification::centredLeft, 1, 0.8f);
}

} // namespace zem::ui
