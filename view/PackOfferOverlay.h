#pragma once

#include "ui/RuledButton.h"
#include "view/ViewOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zem::tovens
{

/** A question or a notice shown inside the main view instead of in a window
    of its own: a dimmed backdrop over the whole view with a card in its
    middle holding a title, a message and a row of buttons. The plug-in shows
    the starter-pack offer and the installation's notices this way, so they
    belong to the editor and go with it. One at a time: showing another
    replaces what is shown (the replaced question counts as unanswered).
    Return presses the first button, Escape the one marked as cancel (also
    when the key reaches the view). A click beside the card answers nothing.
    Message thread. */
class PackOfferOverlay final : public ViewOverlay
{
public:
    struct Choice
    {
        juce::String text;
        int result = 0;
        juce::String tip; // what the answer does
    };

    PackOfferOverlay();
    ~PackOfferOverlay() override;

    /** Where the card is shown: the view's one place for overlays. Unset, it
        is shown over its parent's whole area by itself. */
    std::function<void (ViewOverlay&)> present;

    /** Shows the card over the view's whole area and takes the keyboard
        focus; `onResult` gets the chosen button's result once, after the card
        has gone. `cancelResult` is what Escape answers. */
    void show (const juce::String& title, const juce::String& message, std::vector<Choice> choices, int cancelResult,
               std::function<void (int)> onResult);
    /** Hides the card without an answer. */
    void dismiss();

    [[nodiscard]] const juce::String& getTitle() const noexcept { return title; }
    [[nodiscard]] const juce::String& getMessage() const noexcept { return message; }
    [[nodiscard]] int getNumButtons() const noexcept { return static_cast<int> (buttons.size()); }
    [[nodiscard]] juce::Button* getButton (int index) const noexcept;
    /** Presses the button as a click would (tests, keys). */
    void choose (int result);
    /** Escape: the button marked as cancel. */
    void escape() override { choose (escapeAnswer); }

    static constexpr int cardWidth = 560;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override {}

    /** The message's lines as the card shows them now. */
    [[nodiscard]] juce::StringArray shownMessageLines() const { return messageLines (cardArea().reduced (textMargin).getWidth()); }

private:
    static constexpr int textMargin = 18;
    /** The message's lines in a text area `width` pixels wide. */
    [[nodiscard]] juce::StringArray messageLines (int width) const;
    [[nodiscard]] juce::Rectangle<int> cardArea() const;
    [[nodiscard]] int messageHeight (int width) const;

    juce::String title, message;
    std::vector<Choice> choices;
    std::vector<std::unique_ptr<zem::ui::RuledButton>> buttons;
    int escapeAnswer = 0;
    std::function<void (int)> answer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackOfferOverlay)
};

} // namespace zem::tovens
