#pragma once

#include "library/PreviewControls.h"
#include "library/SamplePreview.h"
#include "library/SampleThumbnails.h"
#include "ui/RuledButton.h"
#include "ui/Tooltips.h"
#include "ui/SampleWave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zem::ui
{

/** The sound browser of the main view: a folder pane with the folder trail,
    a searchable list of the sounds of the current folder (or of the
    favourites), and the selected sound's title line, waveform, preview
    controls and load button.

    Design: it keeps no settings and never reaches the engine or the pads.
    Everything leaves through the std::function callbacks below and comes in
    through the setters; the owner pushes the stored settings in after
    construction. All of it runs on the message thread, scans and searches
    included: a search walks the current folder once (at most 50000 sounds)
    and then filters that cache on each keystroke. Only thumbnail decoding
    runs elsewhere (SampleThumbnails). Folders compare as juce::File does;
    a sound's path compares exactly. */
class SampleLibrary final : public juce::Component, public juce::ListBoxModel
{
public:
    using PlayButton = zem::ui::PlayButton;
    using VolumeBar = zem::ui::VolumeBar;

    /** One listed sound. */
    struct Entry
    {
        juce::File file;
        juce::String name;        // file name without extension; shown and sorted on
        juce::String folderLabel; // where it lies, "/"-separated; empty for the current folder
        juce::String path;        // full path: the key for selection, preview, favourites, thumbnails
    };

    class FolderPane;
    class SoundList;

    /** Walks stop after this many sounds. */
    static constexpr int maxSearchFiles = 50000;
    /** Clicks left of this x in a sound row toggle the star. */
    static constexpr int starColumnWidth = 24;
    static constexpr int rowHeight = 26;
    /** The selected sound's waveform reaches this deep; its length comes from the header. */
    static constexpr double selectedWaveSeconds = 30.0;
    static constexpr int minChipSize = 24;
    static constexpr int maxChipSize = 240;

    SampleLibrary();
    ~SampleLibrary() override;

    // The owner's callbacks (message thread; each called only when bound).
    /** The running preview's position 0..1, negative when nothing plays. */
    std::function<float()> getPreviewPosition;
    std::function<void (const juce::File&)> onPreview;
    std::function<void (const juce::File&)> onPreviewReversed;
    std::function<void()> onStopPreview;
    /** The user moved the volume bar: the new volume in dB (-60..+6). */
    std::function<void (float)> onPreviewVolumeChanged;
    std::function<void (const juce::File&)> onLoadToPad;
    std::function<void()> onChangeFolder;
    /** The current folder changed (or the favourites view was left) by a user action or revealFile. */
    std::function<void (const juce::File&)> onFolderOpened;
    /** A star was toggled: the whole list. */
    std::function<void (const juce::StringArray&)> onFavoritesChanged;

    /** Makes the folder the library's root and current folder; keeps the search text; no onFolderOpened. */
    void setLibraryFolder (const juce::File& folder);
    /** Opens an existing folder at or inside the library folder; anything else is ignored. */
    void openFolder (const juce::File& folder);
    /** Opens an existing file's folder when it lies in the library, then selects the file. */
    void revealFile (const juce::File& file);
    /** Sets the "Auto Play" toggle without notification. */
    void setAutoPlay (bool shouldAutoPlay);
    [[nodiscard]] bool isAutoPlay() const;
    /** Replaces the favourites (full paths) without notification. */
    void setFavorites (const juce::StringArray& paths);
    [[nodiscard]] juce::StringArray getFavorites() const { return favorites; }
    /** Clamps to -60..+6 dB; the volume bar follows without calling back. */
    void setPreviewVolumeDb (float db);
    [[nodiscard]] float getPreviewVolumeDb() const noexcept { return preview.volumeDb(); }
    /** 1-based pad number shown on the load button; 1 or less gives 1. */
    void setTargetPad (int pad);
    [[nodiscard]] int getTargetPad() const noexcept { return targetPad; }
    /** Side of the drag chip in pixels, clamped to 24..240 (the view passes its pad size). */
    void setChipSize (int size);
    [[nodiscard]] int getChipSize() const noexcept { return chipSize; }
    /** Rebuilds the subfolders and the sound list for the current view. */
    void rescan();

    // Navigation (the folder pane, Backspace and the owner use these).
    void openFavorites();
    [[nodiscard]] bool canGoUp() const;
    void goUp();
    /** Selects the last row of that path, else the first row (none during a search). */
    void selectPath (const juce::String& path);
    /** Scrolls the sound list so the row shows, now or, while the list has no room yet, at its next layout. */
    void revealRow (int row);
    /** Loads a row's waveform and title data once; previews it when asked. */
    void showEntry (int row, bool preview);
    /** Previews the selected sound forward or reversed. */
    void previewSelected (bool reversed);
    void startPreview (const Entry& entry, bool reversed);

    // What the browser shows (for the view's tests and the pictures).
    [[nodiscard]] const juce::File& getLibraryFolder() const noexcept { return libraryFolder; }
    [[nodiscard]] const juce::File& getCurrentFolder() const noexcept { return currentFolder; }
    [[nodiscard]] bool isShowingFavorites() const noexcept { return showingFavorites; }
    [[nodiscard]] const juce::String& getSearchText() const noexcept { return searchText; }
    [[nodiscard]] const std::vector<Entry>& getEntries() const noexcept { return entries; }
    [[nodiscard]] const juce::Array<juce::File>& getSubfolders() const noexcept { return subfolders; }
    [[nodiscard]] int getSearchCacheSize() const noexcept { return searchCache.size(); }
    [[nodiscard]] const juce::String& getSelectedPath() const noexcept { return selectedPath; }
    [[nodiscard]] const std::shared_ptr<SampleWave>& getSelectedWave() const noexcept { return selectedWave; }
    [[nodiscard]] double getSelectedSeconds() const noexcept { return selectedSeconds; }
    [[nodiscard]] int getSelectedChannels() const noexcept { return selectedChannels; }
    [[nodiscard]] const SamplePreview& getPreview() const noexcept { return preview; }
    [[nodiscard]] SampleThumbnails& getThumbnails() noexcept { return thumbnails; }
    [[nodiscard]] juce::ListBox& getSoundList() noexcept;
    [[nodiscard]] FolderPane& getFolderPane() noexcept { return *folderPane; }
    [[nodiscard]] juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    [[nodiscard]] juce::Button& getLoadButton() noexcept { return loadButton; }
    [[nodiscard]] juce::Button& getChangeFolderButton() noexcept { return changeFolderButton; }
    [[nodiscard]] PlayButton& getPlayButton() noexcept { return playButton; }
    [[nodiscard]] VolumeBar& getVolumeBar() noexcept { return volumeBar; }
    [[nodiscard]] juce::Rectangle<int> getWaveArea() const noexcept { return waveArea; }
    [[nodiscard]] juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    [[nodiscard]] juce::Rectangle<int> getDetailColumn() const noexcept { return detailColumn; }
    [[nodiscard]] juce::Rectangle<int> getListColumn() const noexcept { return listColumn; }
    [[nodiscard]] juce::Rectangle<int> getFolderColumn() const noexcept { return folderColumn; }
    [[nodiscard]] juce::Rectangle<int> getSpeakerArea() const noexcept { return speakerArea; }

    /** "1.25 s" from 1 s, "340 ms" below it, empty for 0 s or less. */
    [[nodiscard]] static juce::String formatDuration (double seconds);
    /** A five-point star centred in the box: outer radius half its width, inner 0.22 x width, first point up. */
    [[nodiscard]] static juce::Path makeStarPath (juce::Rectangle<float> box);
    /** The name columns of a sound row: thumbnail column (empty when there is none) and name x and width. */
    struct RowColumns
    {
        int star = 0, nameX = 0, nameWidth = 0, durationX = 0, durationWidth = 0;
        juce::Rectangle<int> thumb;
    };
    [[nodiscard]] static RowColumns rowColumns (int width, int height);

    /** Every "Auto Play" click toggles it; the library binds no handler, the owner may (to save it). */
    RuledButton autoPlayButton { "Auto Play" };

    // juce::Component
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // juce::ListBoxModel (the sound list)
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRow) override;
    void returnKeyPressed (int row) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    /** The text a drag of a sound carries: this prefix, then its full path. */
    static constexpr const char* dragPrefix = "zem-sample:";

private:
    friend class FolderPane;
    friend class SoundList;

    /** What makeEntry needs of the folders, read once per scan. */
    struct LabelContext
    {
        bool libraryExists = false;
        bool currentInLibrary = false;
        juce::String currentPath, currentPrefix, libraryPrefix; // prefixes end in a separator
    };
    [[nodiscard]] LabelContext labelContext() const;
    /** An entry; its folder label from path names alone (a search makes thousands). */
    [[nodiscard]] static Entry makeEntry (const juce::File& file, const LabelContext& context, juce::String name);
    [[nodiscard]] bool isValidRow (int row) const noexcept;
    [[nodiscard]] const Entry& entryAt (int row) const { return entries[(size_t) visibleRows[(size_t) row]]; }
    [[nodiscard]] int firstRowOf (const juce::String& path) const;
    [[nodiscard]] bool isLibraryFolderUsable() const;
    [[nodiscard]] bool isInLibrary (const juce::File& folder) const;
    void fillSearchCache();
    void dropSearchCache();
    void listEntries();
    void clearSearchBox();
    void searchTextChanged();
    void toggleFavorite (int row);
    void loadSelected();
    void repaintRowsOf (const juce::String& path);
    void applyColours();
    void syncPreviewCallbacks();
    void paintTitleLine (juce::Graphics&);
    void paintWave (juce::Graphics&);
    void paintSpeaker (juce::Graphics&);

    juce::File libraryFolder;
    std::vector<Entry> entries;
    std::vector<int> visibleRows;
    juce::File currentFolder;
    bool showingFavorites = false;
    bool libraryListed = false; // the last rescan found the library folder
    juce::Array<juce::File> subfolders;
    juce::Array<juce::File> searchCache;
    std::vector<juce::String> searchNames;      // per cached file: its listed name
    std::vector<juce::String> searchMatchNames; // the same in lower case, for matching
    juce::String searchText;
    juce::StringArray favorites;

    SampleThumbnails thumbnails;

    juce::String selectedPath;
    std::shared_ptr<SampleWave> selectedWave;
    double selectedSeconds = 0.0;
    double selectedRate = 0.0;
    int selectedChannels = 0;

    SamplePreview preview;
    bool rowChangeSeen = false;
    bool selectingInternally = false;
    int rowToReveal = -1; // a row selected before the list had room to show it; scrolled to by the layout
    int targetPad = 1;

    std::unique_ptr<FolderPane> folderPane;
    juce::TextEditor searchBox;
    RuledButton changeFolderButton { "Change Folder" };
    std::unique_ptr<SoundList> soundList;
    int chipSize = 86;
    PlayButton playButton;
    VolumeBar volumeBar;
    RuledButton loadButton { "Load to Pad 1" };

    juce::Rectangle<int> folderColumn, listColumn, detailColumn, waveArea, titleArea, speakerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLibrary)
};

/** The left column: "Up", the folder trail and the folder rows ("Favorites" first). */
class SampleLibrary::FolderPane final : public juce::Component, public PartTooltipClient, public juce::ListBoxModel
{
public:
    /** The trail's folders above the current one, each opened by a click. */
    std::vector<Part> tooltipParts() override;

    explicit FolderPane (SampleLibrary& owner);
    ~FolderPane() override;

    /** Rebuilds the trail for the owner's view and the width of crumbArea. */
    void layoutCrumbs();
    [[nodiscard]] const juce::StringArray& getCrumbLabels() const noexcept { return crumbLabels; }
    [[nodiscard]] const juce::Array<juce::File>& getCrumbFolders() const noexcept { return crumbFolders; }
    [[nodiscard]] const std::vector<juce::Rectangle<float>>& getCrumbRects() const noexcept { return crumbRects; }
    [[nodiscard]] juce::Rectangle<int> getCrumbArea() const noexcept { return crumbArea; }
    [[nodiscard]] juce::ListBox& getFolderList() noexcept { return folderList; }
    [[nodiscard]] juce::Button& getUpButton() noexcept { return upButton; }

    /** What a click on a row does once the list has finished with the mouse. */
    void openRow (int row);

    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

private:
    friend class SampleLibrary;
    void postOpenRow (int row);
    [[nodiscard]] int hoveredRow() const;

    SampleLibrary& owner;
    RuledButton upButton { "Up" };
    juce::ListBox folderList;
    juce::Rectangle<int> crumbArea;
    juce::StringArray crumbLabels;
    juce::Array<juce::File> crumbFolders;
    std::vector<juce::Rectangle<float>> crumbRects;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderPane)
};

/** The sound list; its drag image is the sound's chip. */
class SampleLibrary::SoundList final : public juce::ListBox
{
public:
    explicit SoundList (SampleLibrary& owner);

    /** The chip of the lowest selected row, centred under the mouse; JUCE's own without one. */
    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;
    /** The chip picture alone (side, scale), for the drag and for its picture. */
    [[nodiscard]] juce::ScaledImage makeChipImage (int row) const;

private:
    SampleLibrary& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundList)
};

} // namespace zem::ui
