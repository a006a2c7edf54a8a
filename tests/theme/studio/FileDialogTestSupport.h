#pragma once

#include "theme/ColourMath.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zem::ui::test
{

/** Text in one colour on a fill, and the contrast it must reach. */
struct TextOnFill
{
    std::string what;
    juce::Colour text, fill;
    float minimumRatio = textContrast;
};

/** Every text/fill pair of JUCE's file chooser as the look-and-feel colours
    it: the dialog's title, the file name field (as shown, as typed, focused,
    selected, and its caret), the "file:" label, the path box and its menu,
    the file list and its selection, and the buttons. */
inline std::vector<TextOnFill> fileDialogPairs (const ZemLookAndFeel& lnf)
{
    using namespace juce;
    auto id = [&lnf] (int colourId) { return lnf.findColour (colourId); };
    const auto dialog = id (AlertWindow::backgroundColourId); // the chooser box's own fill
    const auto field = id (FileBrowserComponent::filenameBoxBackgroundColourId);
    const auto focused = ThemeManager::instance().colour ("textEditor.backgroundActive"); // what the look fills a focused field with
    const auto pathBox = id (FileBrowserComponent::currentPathBoxBackgroundColourId);
    return {
        { "title", id (FileChooserDialogBox::titleTextColourId), dialog },
        { "file name", id (FileBrowserComponent::filenameBoxTextColourId), field },
        { "file name, focused", id (FileBrowserComponent::filenameBoxTextColourId), focused },
        { "typed file name", id (TextEditor::textColourId), field },
        { "typed file name, focused", id (TextEditor::textColourId), focused },
        { "selected file name", id (TextEditor::highlightedTextColourId), focused.overlaidWith (id (TextEditor::highlightColourId)) },
        { "caret", id (CaretComponent::caretColourId), focused, largeTextContrast },
        { "file label", id (Label::textColourId), dialog },
        { "path box", id (FileBrowserComponent::currentPathBoxTextColourId), pathBox },
        { "path box arrow", id (FileBrowserComponent::currentPathBoxArrowColourId), pathBox, largeTextContrast },
        { "path menu", id (PopupMenu::textColourId), id (PopupMenu::backgroundColourId) },
        { "path menu, highlighted", id (PopupMenu::highlightedTextColourId), id (PopupMenu::highlightedBackgroundColourId) },
        { "file list", id (DirectoryContentsDisplayComponent::textColourId), id (ListBox::backgroundColourId) },
        { "file list selection", id (DirectoryContentsDisplayComponent::highlightedTextColourId),
          id (DirectoryContentsDisplayComponent::highlightColourId) },
        { "buttons", id (TextButton::textColourOffId), id (TextButton::buttonColourId) },
    };
}

/** The highest contrast ratio of any pixel in the area against the fill:
    for text large enough to have solid strokes, the contrast of its colour. */
inline float strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
{
    float best = 1.0f;
    const auto inside = area.getIntersection (image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            best = std::max (best, contrastRatio (image.getPixelAt (x, y), fill));
    return best;
}

/** The colour most pixels of the area have: the fill behind text. */
inline juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    const auto inside = area.getIntersection (image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 commonest = 0;
    int most = -1;
    for (const auto& [argb, n] : counts)
        if (n > most)
        {
            most = n;
            commonest = argb;
        }
    return juce::Colour (commonest);
}

} // namespace zem::ui::test
