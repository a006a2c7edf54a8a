#pragma once

#include "view/ViewPart.h"

#include "library/SampleLibrary.h"
#include "ui/RuledButton.h"

namespace zem::tovens
{

/** The "Library" page: the sample library (folders, sounds, search,
    favourites, preview and its volume), with "Clear Grid" and "Random Fill"
    at the tab row's right end. The library browses the workspace unless a
    library folder of its own was chosen; its settings are kept in the
    library settings file after every change. Message thread only. */
class LibraryPage final : public ViewPage
{
public:
    explicit LibraryPage (const ViewContext& context);

    void refresh (ViewChanges changes) override;
    void paintShadows (ViewShadows& shadows) const override;

    /** Reads the library settings into the state and the library (the view's start). */
    void loadState();
    /** Keeps the state's library settings in their file. */
    void saveState();
    /** The documents' hook: `root` becomes the library's root, then `openFolder` opens when not empty. */
    void setRoot (const juce::File& root, const juce::File& openFolder);
    /** Fills all 16 pads with sounds of the library folder, shuffled by `random`; one undo step. */
    void randomFillWith (juce::Random& random);
    /** Empties all 16 pads; one undo step. */
    void clearGrid();

    zem::ui::SampleLibrary library;
    zem::ui::RuledButton randomFillButton { "Random Fill" };
    zem::ui::RuledButton clearGridButton { "Clear Grid" };

private:
    void layoutCards (juce::Rectangle<int> area) override;
    void layoutTabCommands (juce::Rectangle<int> row) override;
    void chooseLibraryFolder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPage)
};

} // namespace zem::tovens
