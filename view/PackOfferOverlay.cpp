/*
 * Shows a card with a title, a message and a row of answer buttons, and reports the chosen result
 * through a callback. show() stores the content and builds the buttons; a click or Return ends in
 * choose(), which hides the card and then calls back, while dismiss() hides it without an answer.
 * Layout and painting both start from cardArea(), whose height depends on how the message breaks
 * into lines.
 */
#include "view/PackOfferOverlay.h"

#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"
#include "ui/LineBreaks.h"

namespace zem::tovens
{
namespace
{
// cardArea(), resized() and paint() all count on these sizes, so the message, heading and buttons
// fit only while the three agree.
constexpr int margin = 18; // PackOfferOverlay::textMargin
constexpr int headingHeight = 30;
constexpr int gap = 12;
constexpr int buttonHeight = 30;
constexpr int buttonGap = 10;
constexpr float messageFontHeight = 16.0f;

juce::Font messageFont()
{
    return zem::ui::uiFont (messageFontHeight);
}
} // namespace

PackOfferOverlay::PackOfferOverlay()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

PackOfferOverlay::~PackOfferOverlay() = default;

void PackOfferOverlay::show (const juce::String& newTitle, const juce::String& newMessage, std::vector<Choice> newChoices,
                             int cancelResult, std::function<void (int)> onResult)
{
    title = newTitle;
    message = newMessage;
    choices = std::move (newChoices);
    escapeAnswer = cancelResult;
    answer = std::move (onResult);

    // Deleting the old buttons also takes them off this component, as JUCE components leave their
    // parent when destroyed.
    buttons.clear();
    for (const auto& choice : choices)
    {
        auto button = std::make_unique<zem::ui::RuledButton> (choice.text);
        button->setTooltip (choice.tip);
        const auto result = choice.result;
        // The result is captured by value, so the click does not depend on the choices list.
        button->onClick = [this, result] { choose (result); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    showThrough (present);
    // JUCE can give keyboard focus only to a component that is on screen.
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}

void PackOfferOverlay::dismiss()
{
    answer = nullptr;
    setVisible (false);
}

juce::Button* PackOfferOverlay::getButton (int index) const noexcept
{
    return index >= 0 && index < getNumButtons() ? buttons[(size_t) index].get() : nullptr;
}

void PackOfferOverlay::choose (int result)
{
    // The answer may show the next card (a notice) or even end the view's life.
    auto callback = std::move (answer);
    // The callback now lives in a local, so a show() made inside it can store a new answer without
    // replacing the function being run.
    answer = nullptr;
    // Hidden before the call, since hiding afterwards would also hide a card the callback has just
    // shown.
    setVisible (false);
    if (callback)
        callback (result);
}

bool PackOfferOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        escape();
        return true;
    }
    // Return gives the first choice; with no choices the key is left unhandled.
    if (key == juce::KeyPress::returnKey && ! choices.empty())
    {
        choose (choices.front().result);
        return true;
    }
    return false;
}

juce::StringArray PackOfferOverlay::messageLines (int width) const
{
    // Even lines: no word (a lone "1?") stands by itself at the end, and a
    // folder path breaks between its names.
    return zem::ui::breakLines (message, messageFont(), (float) width, zem::ui::LineBalance::even);
}

int PackOfferOverlay::messageHeight (int width) const
{
    // Rounded up so the last line is not cut: 3 lines of 18.4 pixels take 56.
    return (int) std::ceil ((float) messageLines (width).size() * messageFont().getHeight());
}

juce::Rectangle<int> PackOfferOverlay::cardArea() const
{
    const auto width = std::min (cardWidth, getWidth() - 2 * margin);
    // The fixed parts add up to 120, so a message 40 pixels high makes a card of 160.
    const auto height = margin + headingHeight + gap + messageHeight (width - 2 * margin) + gap + buttonHeight + margin;
    // A view narrower than both margins would give a negative width, hence the floor of 0; a long
    // message cannot make the card taller than the view.
    return getLocalBounds().withSizeKeepingCentre (std::max (width, 0), std::min (height, getHeight()));
}

void PackOfferOverlay::resized()
{
    auto row = cardArea().reduced (margin).removeFromBottom (buttonHeight);
    // Buttons from the right, the first (the answer Return gives) rightmost.
    for (auto& button : buttons)
    {
        // A best width of 70 gives 94 and is raised to 110; 100 gives 124.
        const auto width = std::max (110, button->getBestWidthForHeight (buttonHeight) + 24);
        // When the row runs out, later buttons shrink to what is left, down to nothing.
        button->setBounds (row.removeFromRight (std::min (width, row.getWidth())));
        row.removeFromRight (std::min (buttonGap, row.getWidth()));
    }
}

void PackOfferOverlay::paint (juce::Graphics& g)
{
    ViewOverlay::paint (g); // the backdrop

    const auto card = cardArea();
    zem::ui::drawCardPanel (g, card.toFloat());
    auto inner = card.reduced (margin);
    zem::ui::drawCardHeading (g, title, inner.removeFromTop (headingHeight).toFloat());
    inner.removeFromTop (gap);
    // Leaves out the button row and the gap above it, so the message gets the height cardArea()
    // measured for it.
    inner.removeFromBottom (buttonHeight + gap);

    g.setColour (zem::ui::activeLegacyColours().shellText);
    g.setFont (messageFont());
    zem::ui::drawBrokenLines (g, messageLines (inner.getWidth()), inner.toFloat(), juce::Justification::topLeft);
}

} // namespace zem::tovens
