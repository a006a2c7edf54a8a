#pragma once

#include "view/MainPanels.h"

#include <array>

namespace zem::tovens
{

/** The Settings page's "About" section: the logo, the product's name and
    four caption rows (version, build date, where it is made, the website).
    Where the section is too short for that (the column it shares with the
    update row), the name follows the title and the rows stand two by two
    beside a smaller logo. Message thread. */
class AboutSection final : public SettingsSection
{
public:
    AboutSection();

    void layout();
    void resized() override { layout(); }
    void lookAndFeelChanged() override;

    /** "Dec 21 2026 14:05": the build date with a one-digit day's doubled blank made single, then hours and minutes. */
    [[nodiscard]] static juce::String buildStamp();

    static constexpr const char* productName = "ZEM Tovens";
    static constexpr const char* productVersion = "1.0.0";

    AboutLogo aboutLogo;
    juce::Label productNameLabel, versionLabel, buildLabel, locationLabel;
    std::array<juce::Label, 4> aboutCaptions;
    juce::HyperlinkButton websiteLink;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSection)
};

} // namespace zem::tovens
