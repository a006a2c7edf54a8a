#pragma once

#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/** The 4 x 4 grid of the sixteen sample pads in the main view.

    Pad p sits in column p mod 4 (left to right) and row p div 4 counted from
    the bottom, so pads 0..3 form the bottom row. Each pad shows its name, its
    number, four ring markers, mute and solo corners, the selection, a hit
    flash and a highlight while a sound is dragged over it.

    The grid holds display state only: every user action goes out through a
    callback, and the owner changes its model and pushes the result back
    through the setters. It never touches the engine or the ring model, and
    reads nothing of a file beyond its name. Each pad, corner and marker has
    a tip of its own. Message thread only. */
class DrumPadWidget : public juce::Component,
                      public zem::ui::PartTooltipClient,
                      public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::Timer
{
public:
    struct Pad
    {
        juce::String name;
        juce::String caption;            // empty: the pad number is shown in its place
        float flash = 0.0f;              // 0..1, decays by 0.14 per timer tick
        juce::Colour flashColour;        // fully transparent: "shell.accent"
        bool loaded = false;             // a sample is loaded
        bool muted = false;
        bool soloed = false;
        std::int32_t ringMask = 0;       // bits 0..3: ring r drives the pad
        std::int32_t invertMask = 0;     // bits 0..3: the pad sounds where ring r is silent
    };

    /** One pad's ring marker row: marker j covers (left0 + j x (size + gap), top, size, size). */
    struct MarkerLayout
    {
        int size = 16;
        int gap = 3;
        int left0 = 0;
        int top = 0;
    };

    static constexpr int numPads = 16;
    static constexpr int numRings = 4;
    static constexpr int flashIntervalMs = 33;
    static constexpr float flashDecayPerTick = 0.14f;
    static constexpr int padDragThresholdPixels = 6;

    DrumPadWidget();
    ~DrumPadWidget() override;

    // Callbacks the owner binds.
    std::function<void (int pad)> onPadPressed;
    std::function<void (int pad)> onPadReleased;
    std::function<void (int pad)> onPadSelected;
    std::function<void (int pad, bool muted)> onPadMuteChanged;
    std::function<void (int pad, bool soloed)> onPadSoloChanged;
    std::function<void (int pad, int ring, int state)> onRingMarkerChanged; // state 0 off, 1 on, 2 inverted
    std::function<void (int pad, const juce::File& file)> onSampleDropped;
    std::function<void (int fromPad, int toPad)> onPadSwap;
    /** The key that plays a pad, as its tip spells it; empty (or unbound) for none. */
    std::function<juce::String (int pad)> padKeyText;
    /** Whether a click on a pad plays it as well as selecting it (unbound: it does). */
    std::function<bool()> clickPlaysPad;

    // Display state; the owner reads it and sets padDragEnabled directly.
    std::array<Pad, numPads> pads;
    std::array<juce::Rectangle<int>, numPads> padBounds; // set by resized
    std::int32_t selectedPad = 0;
    std::int32_t hoverPad = -1;     // pad under a drag in progress
    bool dropsEnabled = false;
    bool padDragEnabled = false;
    std::int32_t pressedPad = -1;   // pad whose body is pressed
    std::int32_t dragSourcePad = -1;
    juce::Point<int> dragPosition;  // last mouse position of a pad drag

    // Setters: each ignores a pad outside 0..15 and never fires a callback.
    void setPadName (int pad, const juce::String& name);
    void setPadLoaded (int pad, bool loaded);
    void setPadMuted (int pad, bool muted);
    void setPadSoloed (int pad, bool soloed);
    /** Keeps bits 0..3 of each mask. */
    void setPadRouting (int pad, int ringMask, int invertMask);
    void setSelectedPad (int pad);
    /** Switching drops off clears a drop highlight at once. */
    void setDropsEnabled (bool enabled);
    /** A hit flash in the accent colour. */
    void flashPad (int pad);
    /** A hit flash in the colour of the ring (or centre pulse) that hit. */
    void flashPadWithColour (int pad, juce::Colour colour);

    /** Whether a file counts as a sound: the shared test of the library scan and the view. */
    [[nodiscard]] static bool isSampleFile (const juce::File& file);
    /** The file of a sample library drag description ("zem-sample:" and a full
        path), or an empty file for any other description. */
    [[nodiscard]] static juce::File libraryFile (const juce::var& description);
    /** The first pad whose rectangle contains the point, else -1. */
    [[nodiscard]] int padAt (juce::Point<int> point) const;
    /** Marker size, gap and row position for a pad rectangle. */
    [[nodiscard]] static MarkerLayout markerLayout (juce::Rectangle<int> pad);
    /** The marker of ring j of a pad rectangle, with the half gaps either side that count as it. */
    [[nodiscard]] static juce::Rectangle<int> markerHitArea (juce::Rectangle<int> pad, int ring);
    /** The pixels pad p draws: its rectangle, or the whole grid for pads too
        small to hold their markers and corners. */
    [[nodiscard]] juce::Rectangle<int> padArea (int pad) const;
    /** The mute and solo corners of a pad rectangle. */
    [[nodiscard]] static juce::Rectangle<int> muteCorner (juce::Rectangle<int> pad);
    [[nodiscard]] static juce::Rectangle<int> soloCorner (juce::Rectangle<int> pad);

    /** Each pad's ring markers, corners and body, with what a click there does. */
    std::vector<Part> tooltipParts() override;

    // juce::Component
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // juce::DragAndDropTarget (sounds dragged from the sample library)
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    // juce::FileDragAndDropTarget (files from the desktop)
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::Timer: the flash decay, running only while some flash is above 0.
    void timerCallback() override;

private:
    static bool isValidPad (int pad) noexcept { return pad >= 0 && pad < numPads; }
    void startFlash (int pad, juce::Colour colour);
    void setHoverPad (int pad);
    /** The colour a pad is filled with, its flash mixed in. */
    [[nodiscard]] juce::Colour padFill (int pad) const;
    /** Repaints only pad p (nothing for a pad outside 0..15). */
    void repaintPad (int pad);
    /** The square ring marker `ring` draws in (inside its marker cell). */
    [[nodiscard]] static juce::Rectangle<int> markerSquare (const MarkerLayout& m, int ring);
    void dropOnPad (int pad, const juce::File& file);
    void paintPad (juce::Graphics& g, int p) const;

    /** How a mute or solo corner or a ring marker looks; its picture is kept per look. */
    struct PartLook
    {
        enum Kind { corner, markerOn, markerInverted, markerOff };
        Kind kind = corner;
        juce::Colour fill; // covers the whole square first
        juce::Colour line; // a corner's border; a marker's ring colour
        juce::Colour text; // a corner's letter; a lit marker's border
        juce::Font font;
        juce::String letter;
        int width = 0, height = 0;
        bool operator== (const PartLook&) const = default;
    };
    struct PartPicture
    {
        PartLook look;
        juce::Image image;
    };
    /** Draws a corner or a marker, from its kept picture where `fromPicture` (one pixel per unit). */
    void drawPart (juce::Graphics& g, juce::Rectangle<int> area, const PartLook& look, bool fromPicture) const;
    mutable std::vector<PartPicture> partPictures; // drawn while painting

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPadWidget)
};
