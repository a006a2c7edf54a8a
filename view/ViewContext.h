#pragma once

// The small world a part of the main view reaches: the host with its engine
// and ring model, the documents' state, the view's own shared state (the
// selection, the pads' waveforms), the view's role, and one way back: the
// actions that cross parts and the announcement of what a part changed.
//
// Design: a page or region never holds another one. It edits the model or
// the engine, then announces what it changed; the shell (DrumWindow) fans the
// announcement out to every part, each of which brings in line what it shows
// of that state. Message thread only.

#include "documents/DocumentView.h"
#include "library/StarterPack.h"
#include "view/DrumUiHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zem::ui
{
struct SampleWave;
}

namespace zem::tovens
{

class DrumEngine;
struct RingModel;

/** The pages of the lower area, in tab order ("Library" is tab 0); the
    "MIDI Channel Output" page has no tab: the "Channels" button opens it. */
enum class Page { library, sampler, stutter, mixer, fxBus, mainOut, settings, voices };

/** One kind of state a part changed, so the parts that show it follow. */
enum class ViewChange : std::uint32_t
{
    ringControls = 1u << 0,    // the ring rows, centre lane, tempo, swing and flags, from the model
    routing = 1u << 1,         // the rings' pad routing and the centre pad
    routingSwitches = 1u << 2, // Multi-Source, Multi-Input, Play on Select
    selectedPad = 1u << 3,     // the pad card, its effects rack and the library's target pad
    padEffects = 1u << 4,      // a pad's filter or drive (rack and mixer)
    padMuteSolo = 1u << 5,     // a pad's mute or solo (grid and mixer)
    mixer = 1u << 6,           // gains, sends, pans, filters, mutes of every pad
    sendModes = 1u << 7,       // pre or post fader of the two sends
    reverb = 1u << 8,
    delay = 1u << 9,
    master = 1u << 10,         // the master filter and the master-bus cards
    status = 1u << 11,         // the status line
    sampleLibrary = 1u << 12,  // favourites, Auto Play, preview volume
    padNames = 1u << 13,       // names from the pads' paths, and the base note
    voices = 1u << 14,         // the MIDI voices' channels, gates, velocities and badges
    stutter = 1u << 15,        // the stutter card from the model
    history = 1u << 16,        // what can be undone or redone
    kitSelection = 1u << 17,   // the kit box names the kit last loaded or saved that the pads still hold
    exportState = 1u << 18,    // a loop export started or ended
    accent = 1u << 19,         // the accent switch (the ring step card's levels)
    ringPattern = 1u << 20,    // the rings' steps, hits, rotation or multipliers (the preset box follows)
};

/** A set of changes; empty by default. */
class ViewChanges
{
public:
    constexpr ViewChanges() noexcept = default;
    constexpr ViewChanges (ViewChange c) noexcept : bits (static_cast<std::uint32_t> (c)) {}

    [[nodiscard]] constexpr bool has (ViewChange c) const noexcept { return (bits & static_cast<std::uint32_t> (c)) != 0; }
    /** Whether any of `other` is in the set. */
    [[nodiscard]] constexpr bool hasAny (ViewChanges other) const noexcept { return (bits & other.bits) != 0; }
    [[nodiscard]] constexpr bool isEmpty() const noexcept { return bits == 0; }
    constexpr ViewChanges operator| (ViewChanges other) const noexcept { return fromBits (bits | other.bits); }
    constexpr ViewChanges& operator|= (ViewChanges other) noexcept
    {
        bits |= other.bits;
        return *this;
    }
    constexpr bool operator== (const ViewChanges&) const noexcept = default;

private:
    static constexpr ViewChanges fromBits (std::uint32_t b) noexcept
    {
        ViewChanges c;
        c.bits = b;
        return c;
    }
    std::uint32_t bits = 0;
};

constexpr ViewChanges operator| (ViewChange a, ViewChange b) noexcept { return ViewChanges (a) | ViewChanges (b); }

/** The view's own state that several parts read, beside the documents' state. */
struct ViewShared
{
    static constexpr int padCount = DocumentViewState::padCount;

    int selectedPad = 0;
    std::array<std::shared_ptr<zem::ui::SampleWave>, padCount> padWaves;
    juce::String deviceError; // the audio output's last error, shown in the status line

    [[nodiscard]] static bool isPad (int pad) noexcept { return pad >= 0 && pad < padCount; }
};

/** The dialogs of the pads and the workspace: the starter-pack offer, the
    folder choosers (the stand-alone's modal, the plug-in's a card answering
    later) and the information boxes (asynchronous). The view starts with
    JUCE's own in the stand-alone; tests put scripted ones in. */
class ViewDialogs : public PackPrompt
{
public:
    /** An asynchronous message box with the information icon and one button. */
    virtual void showInformation (const juce::String& title, const juce::String& text) = 0;
};

/** What a part asks of the view as a whole: the actions that reach beyond it. */
class ViewActions
{
public:
    virtual ~ViewActions() = default;

    /** Every part that shows some of the changed state brings it in line. */
    virtual void announce (ViewChanges changes) = 0;
    /** The documents' view of the whole view, for loads, saves and pad edits. */
    [[nodiscard]] virtual DocumentView& documents() = 0;

    /** Runs the page's tab action, as a click on its tab does. */
    virtual void showPage (Page page) = 0;
    [[nodiscard]] virtual Page currentPage() const noexcept = 0;

    /** Edits not yet recorded become their own undo step. */
    virtual void commitHistory() = 0;
    /** After a bulk change (preceded by commitHistory): one undo step named `label`; true when recorded. */
    virtual bool recordHistoryStep (const juce::String& label) = 0;

    /** A sound dropped or chosen for a pad: loaded, selected and played (a file that is not a sound does nothing). */
    virtual void loadSampleToPad (int pad, const juce::File& file) = 0;

    /** The Library page with the file selected in its folder (none: the page as it was). */
    virtual void revealInLibrary (const juce::File& file) = 0;

    /** A failure shown to the user (an alert, or the tests' stand-in). */
    virtual void showFailure (const juce::String& title, const juce::String& message) = 0;
    /** A notice to the user; in the plug-in on a card inside the view, so it belongs to the editor. */
    virtual void showNotice (const juce::String& title, const juce::String& text) = 0;
    /** The dialogs, shared: a modal chooser keeps them while the view may go. */
    [[nodiscard]] virtual std::shared_ptr<ViewDialogs> dialogs() = 0;
};

/** What a part reaches; built once by the shell and handed to every part. */
struct ViewContext
{
    DrumUiHost& host;
    RingModel& ringModel;
    DrumEngine* engine; // null only when the plug-in could not allocate one
    DocumentViewState& state;
    ViewShared& shared;
    ViewActions& actions;
    bool standalone; // the host's role, read once when the view is built

    void announce (ViewChanges changes) const { actions.announce (changes); }
    [[nodiscard]] DocumentView& documents() const { return actions.documents(); }
};

} // namespace zem::tovens
