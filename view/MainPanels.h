#pragma once

// The main view's own panel classes: flat filled rectangles with a thick
// border, headings and captions painted in the active theme's colours.

#include "ui/RuledButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zem::tovens
{

/** Runs a function on the message thread after the current event; several
    requests before delivery collapse into one call. */
class AsyncCall : private juce::AsyncUpdater
{
public:
    explicit AsyncCall (std::function<void()> f) : function (std::move (f)) {}
    ~AsyncCall() override { cancelPendingUpdate(); }
    void request() { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override
    {
        if (function)
            function();
    }
    std::function<void()> function;
};

struct TextBox
{
    juce::Rectangle<int> area;
    juce::String text;
};

/** Frame of the ring and pad area: panels, headings and captions. */
class PanelBorder : public juce::Component
{
public:
    explicit PanelBorder (bool plainWindow);
    void paint (juce::Graphics&) override;

    std::vector<juce::Rectangle<int>> panels;
    std::vector<TextBox> headings;
    std::vector<TextBox> captions;

private:
    bool plainWindow = true;
};

/** The header band: title area, transport band and caption band. */
class HeaderPanel : public juce::Component
{
public:
    HeaderPanel();
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> bands[2];

private:
    /** Width of the "ZEM" badge: the text in the bold title font + 14. */
    static int badgeWidth();
};

/** The caption row inside the header. */
class CaptionLayer : public juce::Component
{
public:
    CaptionLayer();
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    std::vector<TextBox> captions;
};

/** One titled section of the Settings page. */
class SettingsSection : public juce::Component
{
public:
    explicit SettingsSection (const juce::String& title);
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    [[nodiscard]] const juce::String& getTitle() const noexcept { return title; }

private:
    juce::String title;
};

/** The product logo of the About section. */
class AboutLogo : public juce::Component
{
public:
    AboutLogo();
    void paint (juce::Graphics&) override;

    [[nodiscard]] const juce::Image& getImage() const noexcept { return image; }
    /** Whether the active theme's card is dark, so the logo goes without its cream backing. */
    [[nodiscard]] static bool isOnDarkCard();

private:
    juce::Image image;
};

/** A previous/next button: a ruled button with a chevron. */
class ChevronButton : public zem::ui::RuledButton
{
public:
    explicit ChevronButton (bool pointsRight);
    void colourChanged() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool pointsRight = false;
};

} // namespace zem::tovens
