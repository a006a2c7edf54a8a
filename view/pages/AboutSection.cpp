/*
 * Fills the About section once, in the constructor, with fixed texts and the build stamp; later
 * calls only recolour and place them. Every resize runs layout(), which stacks the caption rows
 * under the product name where the height allows and otherwise sets them in a two-by-two grid
 * below the title band. Captions and values are matched by index, so the caption texts and
 * layout()'s values array have to keep one order: version, build, location, website.
 */
#include "view/pages/AboutSection.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
const char* const makerLocation = "Hamburg, Germany";
const char* const websiteText = "zem.example";
const char* const websiteAddress = "https://zem.example/";

constexpr int panelInset = 14;
constexpr int titleHeight = 40;
constexpr int rowHeight = 28;
constexpr int buttonGap = 10;
constexpr int aboutRow = 24, captionWidth = 72, linkWidth = 110;
} // namespace

juce::String AboutSection::buildStamp()
{
    // Both macros are set when this file is compiled, so the stamp tells when that last happened,
    // not when the program was linked. Five characters of "14:05:09" leave "14:05".
    return juce::String (__DATE__).replace ("  ", " ") + " " + juce::String (__TIME__).substring (0, 5);
}

AboutSection::AboutSection() : SettingsSection ("About")
{
    addAndMakeVisible (aboutLogo);

    productNameLabel.setText (productName, juce::dontSendNotification);
    productNameLabel.setFont (zem::ui::uiFont (16.0f).boldened());
    versionLabel.setText (juce::String ("v") + productVersion, juce::dontSendNotification);
    buildLabel.setText (buildStamp(), juce::dontSendNotification);
    locationLabel.setText (makerLocation, juce::dontSendNotification);
    for (auto* label : { &versionLabel, &buildLabel, &locationLabel })
        label->setFont (zem::ui::uiFont (12.0f));

    const char* captions[] { "Version", "Built", "Made In", "Website" };
    for (size_t i = 0; i < aboutCaptions.size(); ++i)
    {
        aboutCaptions[i].setText (captions[i], juce::dontSendNotification);
        aboutCaptions[i].setFont (zem::ui::uiFont (12.0f).boldened());
    }

    const auto& colours = zem::ui::activeLegacyColours();
    for (auto* label : { &productNameLabel, &versionLabel, &buildLabel, &locationLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, label == &productNameLabel ? colours.shellAccent : colours.shellText);
        addAndMakeVisible (*label);
    }
    for (auto& caption : aboutCaptions)
    {
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setColour (juce::Label::textColourId, colours.shellText);
        addAndMakeVisible (caption);
    }
    websiteLink.setColour (juce::HyperlinkButton::textColourId, colours.shellAccent);

    websiteLink.setButtonText (websiteText);
    websiteLink.setURL (juce::URL (websiteAddress));
    websiteLink.setTooltip ("Open the ZEM website");
    // False keeps the font at size 12; true would scale it to the button's height.
    websiteLink.setFont (zem::ui::uiFont (12.0f), false, juce::Justification::centredLeft);
    addAndMakeVisible (websiteLink);
}

void AboutSection::lookAndFeelChanged()
{
    // setColour stores a copy in each label, so a changed colour set shows only after the colours
    // are set again here.
    SettingsSection::lookAndFeelChanged();
    const auto& colours = zem::ui::activeLegacyColours();
    productNameLabel.setColour (juce::Label::textColourId, colours.shellAccent);
    for (auto* label : { &versionLabel, &buildLabel, &locationLabel })
        label->setColour (juce::Label::textColourId, colours.shellText);
    for (auto& caption : aboutCaptions)
        caption.setColour (juce::Label::textColourId, colours.shellText);
    websiteLink.setColour (juce::HyperlinkButton::textColourId, colours.shellAccent);
}

void AboutSection::layout()
{
    auto inner = getLocalBounds();
    inner.removeFromLeft (panelInset);
    inner.removeFromRight (panelInset);
    inner.removeFromTop (panelInset);
    inner.removeFromTop (std::min (titleHeight, inner.getHeight()));
    const auto content = inner;

    const int iw = content.getWidth();
    juce::Component* values[] { &versionLabel, &buildLabel, &locationLabel, &websiteLink };
    // 28 for the name, a gap of 4 and four rows of 24 make 128. With the inset of 14 and the
    // title's 40 taken off above, the section has to be at least 182 high.
    const int stackedHeight = rowHeight + 4 + 4 * aboutRow;
    if (content.getHeight() >= stackedHeight)
    {
        // A third of the width, at most 120: a content width of 300 gives a logo of 100 by 66 and
        // leaves 186 for the text.
        const int logoWidth = std::max (0, std::min (iw, std::min (iw / 3, 120)));
        aboutLogo.setBounds (content.getX(), content.getY(), logoWidth, logoWidth * 2 / 3);
        const int textX = content.getX() + logoWidth + panelInset;
        const int textWidth = std::max (0, content.getRight() - textX);
        productNameLabel.setBounds (textX, content.getY(), textWidth, rowHeight);
        int y = content.getY() + rowHeight + 4;
        for (size_t i = 0; i < aboutCaptions.size(); ++i)
        {
            aboutCaptions[i].setBounds (textX, y, captionWidth, aboutRow);
            const int valueWidth = std::max (0, textWidth - captionWidth);
            // The link, index 3, is capped at 110 so that the empty rest of its row is not
            // clickable.
            values[i]->setBounds (textX + captionWidth, y, i == 3 ? std::min (valueWidth, linkWidth) : valueWidth, aboutRow);
            y += aboutRow;
        }
    }
    else
    {
        auto band = getLocalBounds().reduced (panelInset).removeFromTop (30);
        // The name shares the band with the title, so it starts after the title's measured width,
        // rounded up, and a gap of 10.
        const int headingWidth = (int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (18.0f).boldened(), getTitle()) + 2.0f);
        band.removeFromLeft (std::min (band.getWidth(), headingWidth + buttonGap));
        productNameLabel.setBounds (band);

        auto rows = getLocalBounds().reduced (panelInset);
        rows.removeFromTop (30);
        // Centres two rows of 24 under the band: a section 110 high leaves 52, so 2 are trimmed
        // and 48 kept. With less than 48 left nothing is trimmed, and the logo shrinks with the
        // height.
        rows = rows.withTrimmedTop (std::max (0, (rows.getHeight() - 2 * aboutRow) / 2)).withHeight (std::min (rows.getHeight(), 2 * aboutRow));
        const int logoHeight = rows.getHeight();
        aboutLogo.setBounds (rows.removeFromLeft (std::min (rows.getWidth(), logoHeight * 3 / 2)).withHeight (logoHeight));
        rows.removeFromLeft (std::min (rows.getWidth(), panelInset));
        const int cellWidth = rows.getWidth() / 2;
        for (size_t i = 0; i < aboutCaptions.size(); ++i)
        {
            const int cx = rows.getX() + (int) (i % 2) * cellWidth;
            const int cy = rows.getY() + (int) (i / 2) * aboutRow;
            aboutCaptions[i].setBounds (cx, cy, captionWidth, aboutRow);
            // The left cells give up 8 to keep their value off the next caption: a cell of 143
            // leaves 63 on the left and 71 on the right.
            const int valueWidth = std::max (0, cellWidth - captionWidth - (i % 2 == 0 ? 8 : 0));
            values[i]->setBounds (cx + captionWidth, cy, i == 3 ? std::min (valueWidth, linkWidth) : valueWidth, aboutRow);
        }
    }
}

} // namespace zem::tovens
