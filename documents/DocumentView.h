#pragma once

#include "documents/PadRecords.h"
#include "engine/DrumEngine.h"
#include "engine/RingModel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/** What the kit, ring preset, project and library documents read and write
    of the main view, and the view's refresh calls they make.

    Design: the documents' logic runs against this interface, so it is the
    same code in the main view and in headless tests. The state is plain data
    the view owns and the documents edit in place; every call that only
    brings controls in line with that state goes through a virtual hook, which
    does nothing by default. All of it runs on the message thread. */
namespace zem::tovens
{

/** A kit the pads were loaded from or saved as: its file, and its pads (each
    pad's sample and settings, as a kit of that state writes them) as text. */
struct HeldKit
{
    juce::File file;
    juce::String pads;
};

struct DocumentViewState
{
    static constexpr int padCount = 16;
    static constexpr int ringCount = RingModel::ringCount;

    // pads: the panel's records, their sample files and what was loaded
    std::array<PadRecord, padCount> padRecords {};
    std::array<juce::String, padCount> padPaths;            // full paths; empty for an emptied pad (a missing file keeps its path, no sample)
    std::array<int, padCount> padWorkspaceIndex = filled (-1); // position in workspaceSamples, -1 none
    std::array<std::int32_t, padCount> padFrames {};        // frames of the loaded sample, 0 none
    std::array<double, padCount> padSampleRates {};         // Hz of the loaded sample, 0 none
    std::array<bool, padCount> padLooping {};               // set while the play mode is not one-shot

    // mixer: sends and pans (pans never reach the engine), mute and solo mirrors
    std::array<std::array<float, 2>, padCount> sends {};    // send A, send B, 0..1
    std::array<float, padCount> pans {};                    // -1..1
    std::array<bool, padCount> padMuted {};
    std::array<bool, padCount> padSoloed {};

    // routing of the rings to the pads
    bool multiSource = true;
    bool multiInput = true;
    bool playOnSelect = true;
    std::array<std::uint16_t, ringCount> ringPadMasks {};   // bit p: the ring plays pad p, ring 1 first
    std::array<std::uint16_t, ringCount> ringPadInverts {}; // bit p: pad p on the ring's silent steps
    int centrePad = 0;                                      // 0..15

    // delay tempo sync, kept by the view beside the engine's delay settings
    bool delaySync = false;
    int delayDivision = 0;                                  // 0..7

    // workspace: the drum-pack folder (may be unset or missing) and its files
    juce::File workspaceFolder;
    juce::File chosenWorkspace;                             // chosen by the user ("Change", a pack install); kept in library.json
    juce::Array<juce::File> workspaceSamples;               // found by the last rescan
    juce::StringArray startupFailures;                      // what the start-up fill and default kit could not load, one line each
    juce::Array<juce::File> kitFiles;                       // sorted "*.zkit" of the workspace
    juce::Array<juce::File> ringPresetFiles;                // sorted "*.zrings" of the workspace
    std::vector<juce::var> ringPresetDocuments;             // each file's object as listed (void: unreadable)
    int selectedKit = 0;                                    // kit box id, 0 none
    std::vector<HeldKit> heldKits;                          // kits loaded or saved, newest last (at most maxHeldKits)
    static constexpr std::size_t maxHeldKits = 16;

    // sample library settings
    juce::File libraryFolder;                               // unset: the workspace serves as root
    juce::File libraryOpenFolder;
    juce::StringArray favourites;                           // full paths
    bool autoPlay = true;
    float previewVolumeDb = -6.0f;                          // -60..6; -60 is silent

    bool restoring = false;                                 // set while a state is applied (no undo entry)

private:
    static constexpr std::array<int, padCount> filled (int v) noexcept
    {
        std::array<int, padCount> a {};
        for (auto& x : a)
            x = v;
        return a;
    }
};

/** The main view as the documents see it. */
class DocumentView
{
public:
    virtual ~DocumentView() = default;

    [[nodiscard]] virtual DrumEngine& engine() = 0;
    [[nodiscard]] virtual RingModel& ringModel() = 0;
    [[nodiscard]] virtual DocumentViewState& state() = 0;

    // host ---------------------------------------------------------------------------
    /** The ring model changed on the message thread (the plug-in copies it to its audio side). */
    virtual void publishRingModel() {}
    /** The pad's path in its stored form ("/" separators, workspace-relative when inside). */
    virtual void setHostPadSamplePath (int pad, const juce::String& path) {}

    // refreshes: controls follow the state; nothing here changes the state ----------
    /** A sample was loaded: the view keeps its waveform and shows the pad as loaded. */
    virtual void padSampleLoaded (int pad, const std::vector<float>& mono, double rateHz, const juce::String& name) {}
    /** The pad was emptied: waveform dropped, tile unloaded, empty name. */
    virtual void padSampleCleared (int pad) {}
    /** The pad's file is missing: waveform dropped, tile unloaded, named after the file. */
    virtual void padSampleMissing (int pad, const juce::String& name) {}
    /** Ring knobs, buttons, centre, tempo, swing and MIDI controls from the model. */
    virtual void refreshRingControls() {}
    /** The routing switches' toggle looks. */
    virtual void refreshRoutingSwitches() {}
    virtual void refreshMixer() {}
    virtual void refreshSelectedPad() {}
    virtual void refreshSendModes() {}
    virtual void refreshReverbCard() {}
    virtual void refreshDelayCards() {}
    virtual void refreshMasterCards() {}
    virtual void updateStatusLine() {}
    /** The kit box: clear, add the names with ids 1.., select `selectedId` (0 none), no notification. */
    virtual void refreshKitBox (const juce::StringArray& names, int selectedId) {}
    /** The ring preset box: the built-in entries 1..5 then `presetNames` from id 6, selecting `selectedId`. */
    virtual void refreshRingsPresetBox (const juce::StringArray& presetNames, int selectedId) {}
    /** The sample library's favourites, Auto Play and preview volume from the state, no notification. */
    virtual void refreshSampleLibrary() {}
    /** Makes `root` the library's root folder, then opens `openFolder` when it is not empty. */
    virtual void setLibraryRoot (const juce::File& root, const juce::File& openFolder) {}
    /** The library's current root folder. */
    [[nodiscard]] virtual juce::File libraryRoot() const { return {}; }
};

} // namespace zem::tovens
