/*
 * Lists the sounds and subfolders of one folder within a library folder, with favourites and name
 * search as other sources of rows, and shows, previews and hands over the selected sound.
 * Navigation, typing and owner settings change the current folder, the favourites flag or the
 * search text, then call rescan, which rebuilds the rows and selects the remembered path again.
 * The selection is kept as a path because row numbers change meaning with each rebuild. User
 * actions leave through optional callbacks that the owner binds. The nested folder pane keeps no
 * listing of its own and drives the library's navigation.
 */
#include "library/SampleLibrary.h"

#include "documents/FolderPaths.h"
#include "documents/RegularFiles.h"
#include "library/AudioFileMono.h"
#include "library/SampleFiles.h"
#include "ui/Profiling.h"

#include <algorithm>

namespace zem::ui
{

namespace
{

bool naturalLess (const juce::String& a, const juce::String& b)
{
    // The false makes the comparison ignore case, and runs of digits compare by value, so "Kick 2"
    // comes before "kick 10".
    return a.compareNatural (b, false) < 0;
}

/** Path names compared as juce::File compares them (exactly where file names are case-sensitive). */
bool samePath (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

/** True when `path` names something strictly inside the folder whose path plus separator is `prefix`. */
bool isPathInside (const juce::String& path, const juce::String& prefix)
{
    // The separator at the end of the prefix keeps siblings out: with prefix "/lib/drums/", the
    // path "/lib/drums/808" is inside, while "/lib/drums2" and "/lib/drums" itself are not.
    return path.length() > prefix.length()
           && (juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix));
}

} // namespace

// Both lists have to exist before the closing rescan, which uses them without a null check.
SampleLibrary::SampleLibrary()
{
    folderPane = std::make_unique<FolderPane> (*this);
    addAndMakeVisible (*folderPane);

    searchBox.setTitle ("Search Library");
    searchBox.setTooltip ("Search the sounds by name");
    autoPlayButton.setTooltip ("Auto Play: a sound plays as soon as it is selected");
    changeFolderButton.setTooltip ("Choose the folder the library shows");
    playButton.setTooltip ("Play or stop the selected sound");
    volumeBar.setTooltip ("Preview volume: drag or use the wheel; double-click for 0 dB");
    loadButton.setTooltip ("Load the selected sound onto the selected pad");
    searchBox.setIndents (8, 6);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    // Return moves the keyboard focus to the results. The list is created further down, hence the
    // null check.
    searchBox.onReturnKey = [this] {
        if (soundList != nullptr)
            soundList->grabKeyboardFocus();
    };
    addAndMakeVisible (searchBox);

    autoPlayButton.setClickingTogglesState (true);
    autoPlayButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (autoPlayButton);

    changeFolderButton.onClick = [this] {
        if (onChangeFolder)
            onChangeFolder();
    };
    addAndMakeVisible (changeFolderButton);

    soundList = std::make_unique<SoundList> (*this);
    soundList->setModel (this);
    soundList->setRowHeight (rowHeight);
    soundList->setMultipleSelectionEnabled (false);
    soundList->setOutlineThickness (0);
    soundList->setTitle ("Sounds");
    addAndMakeVisible (*soundList);
    applyColours();

    // A position of -1.0 is reported while the owner has bound no position callback.
    preview.getPreviewPosition = [this]() -> double {
        return getPreviewPosition ? (double) getPreviewPosition() : -1.0;
    };
    preview.onPlayingChanged = [this] (bool playing) { playButton.setPlaying (playing); };
    preview.repaintWaveArea = [this] { repaint (waveArea); };
    preview.repaintRowsOf = [this] (const juce::String& path) { repaintRowsOf (path); };
    playButton.onClick = [this] {
        // The owner can bind its callbacks long after construction, so they are copied at the
        // click. The stop branch needs this call, since only the play branch syncs again on its
        // way through startPreview.
        syncPreviewCallbacks();
        if (playButton.isPlaying())
            preview.stop();
        else
            previewSelected (false);
    };
    addAndMakeVisible (playButton);

    volumeBar.setValueDb (preview.volumeDb(), juce::dontSendNotification);
    // The owner is given the volume read back from the preview, so it hears the value in force and
    // not the raw position of the bar.
    volumeBar.onChange = [this] (float db) {
        preview.setVolumeDb (db);
        if (onPreviewVolumeChanged)
            onPreviewVolumeChanged (preview.volumeDb());
    };
    addAndMakeVisible (volumeBar);

    loadButton.onClick = [this] { loadSelected(); };
    addAndMakeVisible (loadButton);

    // A thumbnail can arrive after its row was painted, so the rows of that path are painted
    // again.
    thumbnails.onThumbStored = [this] (const juce::String& path) { repaintRowsOf (path); };

    setWantsKeyboardFocus (false);
    rescan(); // the empty state: no rows, "Up" disabled
}

// The callbacks capture this and the lists hold raw model pointers. Cutting them first keeps
// members that are torn down later from calling into a library that is already partly destroyed.
SampleLibrary::~SampleLibrary()
{
    preview.onPlayingChanged = nullptr;
    preview.repaintWaveArea = nullptr;
    preview.repaintRowsOf = nullptr;
    thumbnails.onThumbStored = nullptr;
    soundList->setModel (nullptr);
    folderPane->folderList.setModel (nullptr);
}

juce::ListBox& SampleLibrary::getSoundList() noexcept
{
    return *soundList;
}

//==============================================================================
// Settings pushed in by the owner

void SampleLibrary::setLibraryFolder (const juce::File& folder)
{
    // The new library opens at its top folder and the favourites view is left. The cache has to go
    // before rescan, or a search still in the box would list files of the previous folder.
    libraryFolder = folder;
    currentFolder = folder;
    showingFavorites = false;
    dropSearchCache();
    rescan();
}

// A folder that does not exist or lies outside the library is ignored, and the view stays as it
// was.
void SampleLibrary::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory() || ! isLibraryFolderUsable() || ! zem::tovens::isFolderOrInside (folder, libraryFolder))
        return;
    // Worked out before the fields below are overwritten. Opening the folder already shown still
    // rescans it, which picks up changes on disk, but does not notify the owner.
    const bool viewChanges = showingFavorites || folder != currentFolder;
    currentFolder = folder;
    showingFavorites = false;
    // Must come before rescan, because leftover search text would list matches from the whole tree
    // instead of the folder's own sounds.
    clearSearchBox();
    dropSearchCache();
    rescan();
    if (viewChanges && onFolderOpened)
        onFolderOpened (currentFolder);
}

// A file inside the library has its folder opened first. For one outside it the view stays, and
// the file is selected if a row already shows it; otherwise selectPath applies its usual fallback.
void SampleLibrary::revealFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    const auto parent = zem::tovens::parentFolderOf (file);
    if (isLibraryFolderUsable() && zem::tovens::isFolderOrInside (parent, libraryFolder))
    {
        currentFolder = parent;
        showingFavorites = false;
        clearSearchBox();
        dropSearchCache();
        selectedPath = file.getFullPathName();
        // The path is set before the rows exist, so the wave of the sound
        // selected before must go too, or showEntry would keep showing it.
        selectedWave = nullptr;
        rescan();
        if (onFolderOpened)
            onFolderOpened (currentFolder);
    }
    selectPath (file.getFullPathName());
}

void SampleLibrary::setAutoPlay (bool shouldAutoPlay)
{
    autoPlayButton.setToggleState (shouldAutoPlay, juce::dontSendNotification);
}

bool SampleLibrary::isAutoPlay() const
{
    return autoPlayButton.getToggleState();
}

void SampleLibrary::setFavorites (const juce::StringArray& paths)
{
    // Outside the favourites view the set of rows does not depend on this list, so a repaint is
    // enough there.
    favorites = paths;
    if (showingFavorites)
    {
        rescan();
        selectPath (selectedPath);
    }
    soundList->repaint();
}

void SampleLibrary::setPreviewVolumeDb (float db)
{
    // The bar shows the value the preview settled on, and is set without notification so that the
    // owner's own setting is not reported back to it.
    preview.setVolumeDb (db);
    volumeBar.setValueDb (preview.volumeDb(), juce::dontSendNotification);
}

void SampleLibrary::setTargetPad (int pad)
{
    // Pads count from 1, so zero and negative numbers become pad 1. The width is still 0 before
    // the first layout, when there is nothing to lay out again.
    targetPad = std::max (pad, 1);
    loadButton.setButtonText ("Load to Pad " + juce::String (targetPad));
    if (loadButton.getWidth() > 0)
        resized(); // the button's preferred width may have changed
}

void SampleLibrary::setChipSize (int size)
{
    chipSize = juce::jlimit (minChipSize, maxChipSize, size);
}

//==============================================================================
// Listing

bool SampleLibrary::isLibraryFolderUsable() const
{
    // The disk is asked on each call, so a library folder that disappears while the program runs
    // stops counting as usable.
    return libraryFolder != juce::File() && libraryFolder.isDirectory();
}

bool SampleLibrary::isInLibrary (const juce::File& folder) const
{
    return zem::tovens::isFolderOrInside (folder, libraryFolder);
}

// Computed once per listing, so that makeEntry needs only string comparisons and no disk access
// for each of what may be thousands of files.
SampleLibrary::LabelContext SampleLibrary::labelContext() const
{
    LabelContext context;
    context.libraryExists = isLibraryFolderUsable();
    context.currentInLibrary = context.libraryExists && isInLibrary (currentFolder);
    context.currentPath = currentFolder.getFullPathName();
    context.currentPrefix = juce::File::addTrailingSeparator (context.currentPath);
    context.libraryPrefix = juce::File::addTrailingSeparator (libraryFolder.getFullPathName());
    return context;
}

// The folder label tells where a sound lies when that is not the current folder. With library
// "/lib" and current folder "/lib/drums", a file in "/lib/drums" gets no label, one in
// "/lib/drums/808" gets "808", one in "/lib/fx/short" gets "fx/short", and one in "/other/takes"
// gets just "takes". A file directly in "/lib" is not strictly inside it and so gets "lib".
SampleLibrary::Entry SampleLibrary::makeEntry (const juce::File& file, const LabelContext& context, juce::String name)
{
    Entry entry;
    entry.file = file;
    entry.name = std::move (name);
    entry.path = file.getFullPathName();

    const auto separator = juce::File::getSeparatorString();
    auto parentPath = entry.path.upToLastOccurrenceOf (separator, false, false);
    if (parentPath.isEmpty())
        parentPath = separator; // a file in the root folder
    if (samePath (parentPath, context.currentPath))
        return entry;
    if (context.libraryExists && isPathInside (parentPath, context.libraryPrefix))
    {
        const bool belowCurrent = context.currentInLibrary && isPathInside (parentPath, context.currentPrefix);
        entry.folderLabel = parentPath.substring ((belowCurrent ? context.currentPrefix : context.libraryPrefix).length())
                                .replaceCharacter ('\\', '/');
    }
    else
    {
        entry.folderLabel = parentPath.fromLastOccurrenceOf (separator, false, false);
    }
    return entry;
}

void SampleLibrary::fillSearchCache()
{
    // Every sound-named file the walk delivers counts towards the cap, the
    // "._" shadows included; the names are matched without regard to case.
    // Regular files only, and each real folder once however links lead back to it.
    juce::Array<juce::File> files;
    // Runs parallel to files: the same index means the same sound in both.
    std::vector<juce::String> names;
    for (const auto& file : zem::tovens::walkRegularFiles (currentFolder, true, hasSampleExtension, maxSearchFiles).files)
    {
        if (isSampleFile (file))
        {
            files.add (file);
            names.push_back (sampleDisplayName (file));
        }
    }

    // Sorted once here, as the list sorts, so that each keystroke's matches
    // come out in order without sorting thousands of names per key.
    std::vector<int> order (names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    // Indices are sorted instead of the names, so files and names stay paired. Names "b", "a", "c"
    // give the order 1, 0, 2.
    std::sort (order.begin(), order.end(), [&names] (int a, int b) { return naturalLess (names[(size_t) a], names[(size_t) b]); });
    searchCache.ensureStorageAllocated ((int) order.size());
    searchNames.reserve (order.size());
    searchMatchNames.reserve (order.size());
    // Fills the three cache arrays in step, since listEntries reads them with one shared index.
    // The lower-case copy is made before the name is moved away, and each index occurs once, so no
    // moved-from name is read.
    for (int i : order)
    {
        searchCache.add (files.getReference (i));
        searchMatchNames.push_back (names[(size_t) i].toLowerCase());
        searchNames.push_back (std::move (names[(size_t) i]));
    }
}

// An empty cache means "not walked yet" to listEntries, which fills it at the next search. The
// three arrays must be cleared together, and whenever the current folder changes.
void SampleLibrary::dropSearchCache()
{
    searchCache.clear();
    searchNames.clear();
    searchMatchNames.clear();
}

// Appends to entries, so rescan has to clear them first. The rows come from the favourites, the
// search cache or the current folder, tried in that order.
void SampleLibrary::listEntries()
{
    const auto context = labelContext();
    if (showingFavorites)
    {
        for (const auto& path : favorites)
        {
            // Paths stored by another system (a drive letter, backslashes) name nothing here.
            if (! juce::File::isAbsolutePath (path))
                continue;
            const juce::File file (path);
            // A favourite whose file is missing gets no row but stays in the stored list, so it
            // shows up again when the file returns, for instance on a reconnected drive.
            if (file.existsAsFile())
                entries.push_back (makeEntry (file, context, sampleDisplayName (file)));
        }
    }
    else if (searchText.isNotEmpty())
    {
        // The first search in a folder pays for the walk through its tree; later keystrokes only
        // filter the names. "KICK" becomes "kick" and so finds "Big Kick 2".
        if (searchCache.isEmpty())
            fillSearchCache();
        const auto needle = searchText.toLowerCase();
        for (int i = 0; i < searchCache.size(); ++i)
            if (searchMatchNames[(size_t) i].contains (needle))
                entries.push_back (makeEntry (searchCache.getReference (i), context, searchNames[(size_t) i]));
        return; // the cache is kept in sorted order
    }
    else
    {
        // Only the folder's own files are listed here, not those of its subfolders.
        for (const auto& file : zem::tovens::walkRegularFiles (currentFolder, false, isSampleFile).files)
            entries.push_back (makeEntry (file, context, sampleDisplayName (file)));
    }
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return naturalLess (a.name, b.name); });
}

// The order matters: the entries come first, then the row table built from them, then
// updateContent, which asks getNumRows for the new count, and only then the selection, which needs
// valid rows.
void SampleLibrary::rescan()
{
    ZEM_PROFILE_ZONE ("SampleLibrary::rescan");
    entries.clear();
    subfolders.clear();
    thumbnails.clearRequests();

    // Kept as a field so that the folder pane's row count matches the subfolders gathered by this
    // scan, even if the disk changes before the next one.
    libraryListed = isLibraryFolderUsable();
    if (libraryListed)
    {
        // A folder that was deleted, or that lies outside a newly set library, gives way to the
        // library's top folder.
        if (! currentFolder.isDirectory() || ! isInLibrary (currentFolder))
        {
            currentFolder = libraryFolder;
            dropSearchCache(); // the cache belongs to the folder it was walked in
        }

        for (const auto& item : juce::RangedDirectoryIterator (currentFolder, false, "*", juce::File::findDirectories,
                                                               juce::File::FollowSymlinks::noCycles))
        {
            const auto& folder = item.getFile();
            // Hidden folders are skipped, and so are names starting with a dot, whether or not the
            // system marks them as hidden.
            if (! item.isHidden() && ! folder.getFileName().startsWithChar ('.'))
                subfolders.add (folder);
        }
        std::sort (subfolders.begin(), subfolders.end(),
                   [] (const juce::File& a, const juce::File& b) { return naturalLess (a.getFileName(), b.getFileName()); });

        listEntries();
    }

    visibleRows.resize (entries.size());
    // Row i shows entry i.
    for (size_t i = 0; i < visibleRows.size(); ++i)
        visibleRows[i] = (int) i;

    soundList->updateContent();
    selectPath (selectedPath);

    auto& folderList = folderPane->folderList;
    folderList.updateContent();
    // Row numbers now stand for other folders, so an old selection would mark the wrong one.
    folderList.deselectAllRows();
    folderList.scrollToEnsureRowIsOnscreen (0);
    folderPane->upButton.setEnabled (canGoUp());
    folderList.repaint();
    folderPane->repaint();
    repaint();
}

void SampleLibrary::clearSearchBox()
{
    // Cleared without a change message, so that searchTextChanged does not rescan while the caller
    // is still changing its state. The search text is therefore emptied by hand below.
    if (searchBox.getText().isNotEmpty())
        searchBox.setText ({}, false);
    searchText.clear();
}

void SampleLibrary::searchTextChanged()
{
    // Blanks around the text do not count, so a box holding only spaces lists the folder as usual.
    // The cache is kept, since the folder has not changed.
    searchText = searchBox.getText().trim();
    rescan();
    selectPath (selectedPath);
}

//==============================================================================
// Navigation

void SampleLibrary::openFavorites()
{
    // The current folder is left untouched, so goUp can return to it from the favourites.
    showingFavorites = true;
    clearSearchBox();
    rescan();
}

bool SampleLibrary::canGoUp() const
{
    if (showingFavorites)
        return true;
    return isLibraryFolderUsable() && zem::tovens::isInsideFolder (currentFolder, libraryFolder);
}

void SampleLibrary::goUp()
{
    if (showingFavorites)
    {
        showingFavorites = false;
        rescan();
        return;
    }
    if (! isLibraryFolderUsable() || ! zem::tovens::isInsideFolder (currentFolder, libraryFolder))
        return;
    // Remembered because openFolder overwrites the current folder. Afterwards the folder just left
    // is scrolled into view: at index 4 of the subfolders it is row 5, since row 0 holds the
    // favourites.
    const auto left = currentFolder;
    openFolder (zem::tovens::parentFolderOf (currentFolder));
    const int index = subfolders.indexOf (left);
    if (index >= 0)
        folderPane->folderList.scrollToEnsureRowIsOnscreen (index + 1);
}

//==============================================================================
// Selection

bool SampleLibrary::isValidRow (int row) const noexcept
{
    return row >= 0 && row < (int) visibleRows.size();
}

int SampleLibrary::firstRowOf (const juce::String& path) const
{
    for (int row = 0; row < (int) visibleRows.size(); ++row)
        if (entryAt (row).path == path)
            return row;
    return -1;
}

// If the path has no row, the first row is taken, except during a search or in an empty list,
// where nothing is selected. The remembered path survives that: with "Snare" selected, typing
// "kick" clears the selection, and emptying the box selects "Snare" again.
void SampleLibrary::selectPath (const juce::String& path)
{
    int row = -1;
    for (int r = (int) visibleRows.size(); --r >= 0;)
        if (entryAt (r).path == path)
        {
            row = r;
            break;
        }

    if (row < 0)
    {
        if (visibleRows.empty() || searchText.isNotEmpty())
        {
            soundList->deselectAllRows();
            soundList->repaint();
            return;
        }
        row = 0;
    }

    // The list calls selectedRowsChanged from within selectRow, and the flag keeps that call from
    // starting a preview. The list does not call it for a row already selected, so showEntry is
    // called here as well.
    selectingInternally = true;
    soundList->selectRow (row, true, true);
    selectingInternally = false;
    revealRow (row);
    showEntry (row, false);
    soundList->repaint();
}

void SampleLibrary::revealRow (int row)
{
    // A list not yet laid out (or lower than a row) would scroll a row too far:
    // JUCE counts no row as wholly visible and scrolls the row's bottom to the
    // top, which stays so once the list gets its height. Done at the layout then.
    if (soundList->getHeight() < soundList->getRowHeight())
    {
        rowToReveal = row;
        return;
    }
    // A reveal that can be done now replaces one still waiting for the layout.
    rowToReveal = -1;
    soundList->scrollToEnsureRowIsOnscreen (row);
}

void SampleLibrary::showEntry (int row, bool withPreview)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::showEntry");
    if (! isValidRow (row))
        return;
    const auto entry = entryAt (row); // a copy: the callbacks below may rescan
    // Decoding is skipped when the sound shown is selected again. A file that gave no wave is
    // tried again each time.
    if (entry.path != selectedPath || selectedWave == nullptr)
    {
        selectedPath = entry.path;
        // Reset before reading, so that a failed read leaves an empty display and not the data of
        // the sound before.
        selectedWave = nullptr;
        selectedRate = 0.0;
        selectedSeconds = 0.0;

        std::vector<float> samples;
        double rate = 0.0;
        if (readAudioFileMono (entry.file, samples, rate, selectedWaveSeconds) && ! samples.empty())
        {
            selectedWave = SampleWave::fromMono (samples.data(), (int) samples.size(), rate);
            selectedRate = rate;
            selectedSeconds = (double) samples.size() / rate;
        }

        // The length stated by the file replaces the one counted from the decoded samples: 132300
        // samples at 44100 Hz give 3 seconds. Without a reader the counted length stays and the
        // channel count is 0.
        if (const auto reader = zem::tovens::openAudioFile (entry.file))
        {
            selectedChannels = (int) reader->numChannels;
            if (reader->sampleRate > 0.0)
                selectedSeconds = (double) reader->lengthInSamples / reader->sampleRate;
        }
        else
        {
            selectedChannels = 0;
        }
    }
    if (withPreview)
        startPreview (entry, false);
    repaint (detailColumn);
}

void SampleLibrary::syncPreviewCallbacks()
{
    // The preview asks exactly what the owner bound: without a reversed
    // preview of its own a reversed request plays forward.
    preview.onPreview = onPreview;
    preview.onPreviewReversed = onPreviewReversed;
    preview.onStopPreview = onStopPreview;
}

void SampleLibrary::startPreview (const Entry& entry, bool reversed)
{
    syncPreviewCallbacks();
    preview.start (entry.file, reversed);
}

// Does nothing when the selected sound has no row, for example while a search filters it out. The
// entry is shown first, so that its wave is loaded before the preview starts.
void SampleLibrary::previewSelected (bool reversed)
{
    const int row = firstRowOf (selectedPath);
    if (row < 0)
        return;
    showEntry (row, false);
    startPreview (entryAt (row), reversed);
    repaint (detailColumn);
}

// Goes through all rows instead of stopping at the first match, as a path may appear more than
// once.
void SampleLibrary::repaintRowsOf (const juce::String& path)
{
    for (int row = 0; row < (int) visibleRows.size(); ++row)
        if (entryAt (row).path == path)
            soundList->repaintRow (row);
}

void SampleLibrary::toggleFavorite (int row)
{
    // A copy, because the owner's callback below may rebuild the entries. For the same reason the
    // row is checked again before it is repainted.
    const auto path = entryAt (row).path;
    if (favorites.contains (path))
        favorites.removeString (path);
    else
        favorites.add (path);
    if (onFavoritesChanged)
        onFavoritesChanged (favorites);
    // The listing itself depends on the favourites here, so it is rebuilt, and a sound just
    // removed loses its row.
    if (showingFavorites && searchText.isEmpty())
    {
        rescan();
        selectPath (selectedPath);
    }
    else if (isValidRow (row))
    {
        soundList->repaintRow (row);
    }
}

// The selected path must still be among the entries and its file still on disk; otherwise nothing
// is loaded.
void SampleLibrary::loadSelected()
{
    for (const auto& entry : entries)
        if (entry.path == selectedPath)
        {
            if (entry.file.existsAsFile() && onLoadToPad)
                onLoadToPad (entry.file);
            return;
        }
}

//==============================================================================
// The sound list's model

int SampleLibrary::getNumRows()
{
    return (int) visibleRows.size();
}

void SampleLibrary::selectedRowsChanged (int lastRow)
{
    // The list reports -1 when the selection has become empty.
    if (lastRow < 0)
        return;
    // Only a selection the user made counts as "this click changed the row":
    // a row the library selected itself still plays on its first click.
    rowChangeSeen = ! selectingInternally;
    // A click on another row arrives here before listBoxItemClicked. With Auto Play on the preview
    // starts here, and the flag left true stops the click from starting it a second time. Moving
    // through the list with the keys also plays, as it comes through here too.
    if (isValidRow (lastRow) && entryAt (lastRow).path != selectedPath)
        showEntry (lastRow, isAutoPlay() && ! selectingInternally);
    else
        rowChangeSeen = false;
}

void SampleLibrary::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Left of the star column's edge a click toggles the favourite. Elsewhere, a click on the row
    // already selected changes no selection, so it is this handler that plays the sound again.
    if (e.x >= starColumnWidth)
    {
        if (! rowChangeSeen && isAutoPlay())
            showEntry (row, true);
    }
    else if (isValidRow (row))
    {
        toggleFavorite (row);
    }
    rowChangeSeen = false;
}

void SampleLibrary::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (e.x >= starColumnWidth && isValidRow (row) && onLoadToPad)
        onLoadToPad (entryAt (row).file);
}

void SampleLibrary::returnKeyPressed (int row)
{
    if (isValidRow (row) && onLoadToPad)
        onLoadToPad (entryAt (row).file);
}

juce::var SampleLibrary::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // An empty value tells the list not to start a drag. Otherwise the prefix lets a drop target
    // recognise a sound and cut the path out behind it.
    if (rows.isEmpty() || ! isValidRow (rows[0]))
        return {};
    return juce::String (dragPrefix) + entryAt (rows[0]).path;
}

//==============================================================================
// Keys

bool SampleLibrary::keyPressed (const juce::KeyPress& key)
{
    // While the user types, the arrows and Backspace belong to the text. Returning false lets the
    // key travel on.
    if (searchBox.hasKeyboardFocus (true))
        return false;
    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        previewSelected (false);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        previewSelected (true);
        return true;
    }
    // At the top of the library Backspace is not consumed and passes on to the parent component.
    if (key.isKeyCode (juce::KeyPress::backspaceKey) && canGoUp())
    {
        goUp();
        return true;
    }
    return false;
}

//==============================================================================
// Folder pane: navigation side (painting and layout are in SampleLibraryPaint.cpp)

SampleLibrary::FolderPane::FolderPane (SampleLibrary& ownerLibrary) : owner (ownerLibrary)
{
    upButton.setTooltip ("Up one folder");
    upButton.onClick = [this] { owner.goUp(); };
    addAndMakeVisible (upButton);

    folderList.setModel (this);
    folderList.setRowHeight (rowHeight);
    folderList.setOutlineThickness (0);
    folderList.setTitle ("Folders");
    folderList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // Row hover frames follow the mouse: the pane hears the list's moves.
    folderList.addMouseListener (this, true);
    addAndMakeVisible (folderList);

    setRepaintsOnMouseActivity (true);
}

SampleLibrary::FolderPane::~FolderPane()
{
    folderList.removeMouseListener (this);
    folderList.setModel (nullptr);
}

// Row 0 is the favourites and row n is subfolder n - 1, so three subfolders make four rows.
int SampleLibrary::FolderPane::getNumRows()
{
    // Without a library there is nothing to list, not even the favourites,
    // and the pane shows "No Library Folder" where the rows would be.
    return owner.libraryListed ? owner.subfolders.size() + 1 : 0;
}

void SampleLibrary::FolderPane::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    postOpenRow (row);
}

void SampleLibrary::FolderPane::returnKeyPressed (int row)
{
    postOpenRow (row);
}

void SampleLibrary::FolderPane::postOpenRow (int row)
{
    // Opening rescans, which rebuilds the very list whose mouse handling is
    // still running: act once it has finished, and only while the pane lives.
    juce::MessageManager::callAsync ([pane = juce::Component::SafePointer<FolderPane> (this), row] {
        if (pane != nullptr)
            pane->openRow (row);
    });
}

void SampleLibrary::FolderPane::openRow (int row)
{
    // The row is checked when the posted call runs, since a rescan in between may have shortened
    // the list. Row 3 opens subfolder 2; a row out of range does nothing.
    if (row == 0)
        owner.openFavorites();
    else if (row > 0 && row - 1 < owner.subfolders.size())
        owner.openFolder (owner.subfolders[row - 1]);
}

std::vector<PartTooltipClient::Part> SampleLibrary::FolderPane::tooltipParts()
{
    // As mouseUp: every crumb but the last (the folder shown) opens its folder.
    std::vector<Part> parts;
    // Written as i + 1 < size because the size is unsigned: with no crumbs, size - 1 would wrap to
    // a huge number. Of three crumbs the first two get a tooltip. Rectangles and folders share
    // their index.
    for (size_t i = 0; i + 1 < crumbRects.size(); ++i)
        parts.push_back ({ crumbRects[i].getSmallestIntegerContainer(), "Open " + crumbFolders[(int) i].getFullPathName() });
    return parts;
}

void SampleLibrary::FolderPane::mouseUp (const juce::MouseEvent& e)
{
    // The pane also hears the mouse events of its list, whose positions are relative to other
    // components, so only its own count. A single crumb is the folder already shown and opens
    // nothing.
    if (e.eventComponent != this || crumbRects.size() < 2)
        return;
    const auto position = e.position;
    for (size_t i = 0; i + 1 < crumbRects.size(); ++i)
        if (crumbRects[i].contains (position))
        {
            owner.openFolder (crumbFolders[(int) i]);
            return;
        }
}

void SampleLibrary::FolderPane::mouseMove (const juce::MouseEvent& e)
{
    // Moves over the pane itself can only change the crumbs' hover look; moves heard from the list
    // change its row frames.
    if (e.eventComponent == this)
        repaint (crumbArea);
    else
        folderList.repaint();
}

void SampleLibrary::FolderPane::mouseExit (const juce::MouseEvent&)
{
    repaint();
    folderList.repaint();
}

int SampleLibrary::FolderPane::hoveredRow() const
{
    // The mouse position is also available when the pointer is elsewhere, so it has to be over the
    // list or one of its children first. The result is -1 as well when it is below the last row.
    if (! folderList.isMouseOver (true))
        return -1;
    const auto mouse = folderList.getMouseXYRelative();
    return folderList.getRowContainingPosition (mouse.x, mouse.y);
}

} // namespace zem::ui
