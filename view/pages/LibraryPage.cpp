/*
 * Connects the sample library panel to the engine, the saved view state and the pads. The
 * constructor installs callbacks that play previews through the engine, send a chosen sound to the
 * selected pad, and copy changes of volume, folder and favourites into the state before saving
 * them. State flows back the other way in refresh and setRoot, which push stored values into the
 * panel. Random Fill and Clear Grid change the pads between commitHistory and recordHistoryStep,
 * then announce the change to the rest of the view. Without an engine, previews, settings files
 * and pad changes are skipped.
 */
#include "view/pages/LibraryPage.h"

#include "documents/LibrarySettingsFile.h"
#include "documents/RegularFiles.h"
#include "documents/ViewServices.h"
#include "engine/DrumEngine.h"
#include "library/AudioFileMono.h"
#include "view/DrumPadWidget.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
    /** Random Fill walks the library folder for at most this many sounds. */
    constexpr int maxLibrarySounds = 50000;
    /** The library's preview reads at most this much of a sound. */
    constexpr double maxPreviewSeconds = 30.0;
    constexpr int commandGap = 8;
} // namespace

LibraryPage::LibraryPage (const ViewContext& context) : ViewPage (context)
{
    addAndMakeVisible (randomFillButton);
    addAndMakeVisible (clearGridButton);
    addAndMakeVisible (library);

    randomFillButton.setTooltip ("Fill all 16 pads with random sounds from the library");
    randomFillButton.onClick = [this] { randomFillWith (juce::Random::getSystemRandom()); };
    clearGridButton.setTooltip ("Clear the sounds from all 16 pads");
    clearGridButton.onClick = [this] { clearGrid(); };

    auto* engine = ctx.engine;
    library.getPreviewPosition = [engine] { return engine != nullptr ? engine->previewPosition() : -1.0f; };
    const auto preview = [engine] (const juce::File& file, bool reversed)
    {
        // The engine is tested first, so without one no file is read. The samples are moved into
        // the engine, so each preview needs a vector of its own.
        std::vector<float> samples;
        double rate = 0.0;
        if (engine == nullptr || ! zem::ui::readAudioFileMono (file, samples, rate, maxPreviewSeconds))
            return;
        // Only the part that was read is reversed, so a sound longer than maxPreviewSeconds plays
        // backwards from where the read stopped.
        if (reversed)
            std::reverse (samples.begin(), samples.end());
        engine->previewSample (std::move (samples), static_cast<float> (rate));
    };
    library.onPreview = [preview] (const juce::File& file) { preview (file, false); };
    library.onPreviewReversed = [preview] (const juce::File& file) { preview (file, true); };
    library.onStopPreview = [engine]
    {
        if (engine != nullptr)
            engine->stopPreview();
    };
    library.onPreviewVolumeChanged = [this] (float db)
    {
        // The state keeps decibels, while the engine is given the gain worked out from them.
        ctx.state.previewVolumeDb = db;
        if (ctx.engine != nullptr)
            ctx.engine->setPreviewGain (previewGainForDb (db));
        saveState();
    };
    library.onLoadToPad = [this] (const juce::File& file) { ctx.actions.loadSampleToPad (ctx.shared.selectedPad, file); };
    library.onChangeFolder = [this] { chooseLibraryFolder(); };
    library.onFolderOpened = [this] (const juce::File& folder)
    {
        ctx.state.libraryOpenFolder = folder;
        saveState();
    };
    library.onFavoritesChanged = [this] (const juce::StringArray& list)
    {
        ctx.state.favourites = list;
        saveState();
    };
}

//==============================================================================
void LibraryPage::layoutCards (juce::Rectangle<int> area)
{
    library.setBounds (area);
}

void LibraryPage::layoutTabCommands (juce::Rectangle<int> row)
{
    // Random Fill must be placed first, because Clear Grid is measured from its left edge. With
    // the row ending at 600 and widths of 90 and 80, they start at 510 and 422.
    const int fillWidth = randomFillButton.getPreferredWidth();
    randomFillButton.setBounds (row.getRight() - fillWidth, row.getY(), fillWidth, row.getHeight());
    const int clearWidth = clearGridButton.getPreferredWidth();
    clearGridButton.setBounds (randomFillButton.getX() - commandGap - clearWidth, row.getY(), clearWidth, row.getHeight());
}

void LibraryPage::paintShadows (ViewShadows& shadows) const
{
    shadows.behindIfShown (library);
}

void LibraryPage::refresh (ViewChanges changes)
{
    if (changes.has (ViewChange::sampleLibrary))
    {
        library.setFavorites (ctx.state.favourites);
        library.setAutoPlay (ctx.state.autoPlay);
        library.setPreviewVolumeDb (ctx.state.previewVolumeDb);
    }
    // Pads count from 0 in the shared state and from 1 in the library, so pad 0 is shown as 1. An
    // index that is no pad leaves the last target standing.
    if (changes.has (ViewChange::selectedPad) && ViewShared::isPad (ctx.shared.selectedPad))
        library.setTargetPad (ctx.shared.selectedPad + 1);
}

//==============================================================================
void LibraryPage::loadState()
{
    if (ctx.engine == nullptr)
        return;
    zem::tovens::loadLibraryState (ctx.documents());

    // "Auto Play" keeps its own toggling; the page only stores the result.
    library.autoPlayButton.onClick = [this, previous = library.autoPlayButton.onClick]
    {
        // The earlier handler has to run first, since it changes the toggle that isAutoPlay reads
        // next. Calling loadState again would wrap this handler once more and save twice for each
        // click.
        if (previous)
            previous();
        ctx.state.autoPlay = library.isAutoPlay();
        saveState();
    };
}

void LibraryPage::saveState()
{
    if (ctx.engine != nullptr)
        zem::tovens::saveLibraryState (ctx.documents());
}

void LibraryPage::setRoot (const juce::File& root, const juce::File& openFolder)
{
    library.setLibraryFolder (root);
    if (openFolder.getFullPathName().isNotEmpty())
        library.openFolder (openFolder);
}

void LibraryPage::chooseLibraryFolder()
{
    const auto root = library.getLibraryFolder();
    const auto start = root.getFullPathName().isNotEmpty() && root.isDirectory() ? root : ctx.state.workspaceFolder;

    // The chooser is modal: a plug-in host may close the editor meanwhile.
    const juce::Component::SafePointer<LibraryPage> safe (this);
    const auto keep = ctx.actions.dialogs();
    const auto folder = keep->chooseFolder ("Choose the sample library folder", start);
    // This test must come before any use of a member, since the page may be gone by now. An empty
    // result leaves the current folder as it is.
    if (safe == nullptr || ! folder)
        return;
    // The state is set first because applyLibraryFolder is handed only the documents, not the
    // folder.
    ctx.state.libraryFolder = *folder;
    applyLibraryFolder (ctx.documents());
    saveState();
}

//==============================================================================
void LibraryPage::randomFillWith (juce::Random& random)
{
    auto files = zem::tovens::walkRegularFiles (library.getLibraryFolder(), true, [] (const juce::File& file)
    {
        return ! file.getFileName().startsWithChar ('.') && DrumPadWidget::isSampleFile (file);
    }, maxLibrarySounds).files;
    // Nothing has been changed yet at this point, so an empty library adds no undo step.
    if (files.isEmpty())
    {
        ctx.actions.dialogs()->showInformation ("Random Fill", "No sounds were found in the library folder.");
        return;
    }
    if (ctx.engine == nullptr)
        return;

    ctx.actions.commitHistory();
    // Walks down from the last entry and swaps each with one at 0 to i, itself included, so every
    // order can come up.
    for (int i = files.size() - 1; i > 0; --i)
        files.swap (i, random.nextInt (i + 1));

    // Fewer sounds than pads are dealt again from the start: with 5 files, pad 5 gets the first
    // one again. A sound that fails to load does not stop the remaining pads.
    for (int p = 0; p < ViewShared::padCount; ++p)
        (void) loadPadSample (ctx.documents(), p, files.getReference (p % files.size()));

    ctx.announce (ViewChange::mixer | ViewChange::selectedPad);
    ctx.announce (ViewChange::status);
    ctx.actions.recordHistoryStep ("Random Fill");
}

void LibraryPage::clearGrid()
{
    if (ctx.engine == nullptr)
        return;
    // Must precede the first clearPad, so that the step recorded at the end covers the 16 pads and
    // nothing edited earlier.
    ctx.actions.commitHistory();
    for (int p = 0; p < ViewShared::padCount; ++p)
        clearPad (ctx.documents(), p);
    ctx.announce (ViewChange::mixer | ViewChange::selectedPad);
    ctx.announce (ViewChange::status);
    ctx.actions.recordHistoryStep ("Clear Grid");
}

} // namespace zem::tovens
