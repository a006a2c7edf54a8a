#pragma once

#include "theme/LegacyColourSet.h"
#include "theme/ThemeDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** A grid with one cell per catalogue theme: four colour swatches of the
    theme ("shell.window", "shell.accent", "shell.accentScale", "shell.text")
    and, when the cells are large enough, its name; the current theme's cell
    has a heavier outline. Clicking a cell hands that theme to the owner.

    The swatches do not know the theme catalogue itself: the owner binds a
    Catalogue, whose functions are read at every paint, click and tooltip, so
    catalogue and theme changes show after a repaint. Message thread only. */
class ThemeSwatches : public juce::Component, public juce::TooltipClient
{
public:
    /** One theme as the catalogue lists it: id, name, description, inspiration. */
    using Entry = ThemeDescriptor;

    /** What the swatches read of the theme catalogue. Unset functions count
        as an empty catalogue, the default colours and no current theme. */
    struct Catalogue
    {
        std::function<int()> size;
        std::function<Entry (int index)> entry;
        /** The theme's legacy colours; the reference must stay valid while painting. */
        std::function<const LegacyColourSet& (const juce::String& id)> coloursFor;
        std::function<juce::String()> currentId;
    };

    /** Called with the entry of a clicked cell. */
    std::function<void (const Entry&)> onSelect;

    ThemeSwatches();
    ~ThemeSwatches() override;

    void setCatalogue (Catalogue source);
    [[nodiscard]] int getColumns() const noexcept { return columns; }

    /** The cell of entry i for the current size and catalogue. */
    [[nodiscard]] juce::Rectangle<float> cellBounds (int index) const;
    /** The first cell containing the point, or -1. */
    [[nodiscard]] int cellAt (juce::Point<float> point) const;
    /** Names are drawn when cell 0 is at least 64 x 44. */
    [[nodiscard]] bool cellsAreLabelled() const;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    [[nodiscard]] int entryCount() const;

    Catalogue catalogue;
    int columns = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeSwatches)
};

} // namespace zem::ui
