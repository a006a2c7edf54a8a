#pragma once

#include "documents/PadRecords.h"
#include "ui/SampleWave.h"
#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace zem::ui
{

/** The region editor of the pad panel: one pad's sample with its region
    (start and end tabs), fade-in and fade-out handles, the gain line, the
    playing direction, the play-mode marks and a zoom strip. Every user edit
    is reported once through onChange in forward form; setters never call it.

    While reverse is set everything is drawn, hit-tested and edited on a
    mirrored copy of the params and the zoom view (the sample in playing
    order, its end at the left): start' = rs + re - end, end' = rs + re -
    start. Edits are turned back into forward form when committed; the stored
    params are always forward.

    Message thread only. The wave is shared read-only with the panel and the
    library. */
class SampleInspector final : public juce::Component, public PartTooltipClient
{
public:
    /** A pad's region record, shared with the pad card and the kit document:
        start and end frames (end exclusive), gain in dB, fades in ms, reverse
        and play mode (0 one-shot, 1 loop, 2 ping-pong). */
    using Params = zem::tovens::SampleParams;

    enum Zone : int
    {
        none = 0,
        startZone = 1,
        endZone = 2,
        attackZone = 3,
        gainZone = 4,
        releaseZone = 5,
        directionZone = 6,
        windowZone = 7,
        windowLeftZone = 8,
        windowRightZone = 9,
        stripZone = 10,
        resetZone = 11,
    };

    static constexpr float minGainDb = zem::tovens::padRecordRange::minGainDb;
    static constexpr float maxGainDb = zem::tovens::padRecordRange::maxGainDb;
    static constexpr double maxFadeMs = zem::tovens::padRecordRange::maxFadeMs;
    static constexpr int minRegionFrames = 32;   // what a tab drag leaves between start and end
    static constexpr double minZoomFrames = 64.0; // narrowest zoom view

    /** Where the handles stand, in component coordinates, as drawn (mirrored while reversed). */
    struct HandleLayout
    {
        float startX = 0, endX = 0;                 // region lines
        juce::Rectangle<float> startTab, endTab;    // 18 x 16
        juce::Point<float> attack, release, gain;   // handle centres
        float gainLineY = 0;
        juce::Rectangle<float> direction;           // 18 x 14
    };

    SampleInspector();
    ~SampleInspector() override;

    /** Called after every user edit that changed the params, with the forward params. */
    std::function<void (const Params&)> onChange;

    /** Takes a wave; a different one resets the zoom, and the range becomes the whole wave when needed. */
    void setWave (std::shared_ptr<SampleWave> newWave);
    /** Makes frames [first, end) the editable range (limited to the wave); a new range resets the zoom. */
    void setSampleRange (int first, int end);
    /** Stores clamped params; equal ones change nothing. */
    void setParams (const Params& newParams);
    void setCaption (const juce::String& text);
    /** The playhead in frames, negative for none; repaints its old and new lines. */
    void setPlayPosition (double frame);

    [[nodiscard]] const Params& getParams() const noexcept { return params; }
    [[nodiscard]] const std::shared_ptr<SampleWave>& getWave() const noexcept { return wave; }
    [[nodiscard]] int getRangeStart() const noexcept { return rangeStart; }
    [[nodiscard]] int getRangeEnd() const noexcept { return rangeEnd; }
    [[nodiscard]] double getPlayPosition() const noexcept { return playPosition; }
    [[nodiscard]] const juce::String& getCaption() const noexcept { return caption; }
    /** The zoom view in forward frames. */
    [[nodiscard]] juce::Range<double> getZoomView() const noexcept { return { viewStart, viewEnd }; }
    [[nodiscard]] bool isZoomedIn() const noexcept;
    [[nodiscard]] int getHoverZone() const noexcept { return hoverZone; }
    [[nodiscard]] int getDragZone() const noexcept { return dragZone; }

    /** The params clamped to the editable range and the wave's rate. */
    [[nodiscard]] Params clampParams (Params p) const;
    /** The fade envelope 0..1 of the forward params at a frame. */
    [[nodiscard]] float envelopeAt (double frame) const;
    /** The zone under a point; 0 without a wave or with an empty range. */
    using juce::Component::hitTest;
    [[nodiscard]] int hitTest (juce::Point<float> position) const;
    [[nodiscard]] HandleLayout handleLayout() const;

    /** Sets the zoom view from frames as drawn (mirrored while reversed); never calls onChange. */
    void setZoomView (double from, double to);
    /** Zooms by a factor about a frame as drawn; that frame stays in place. */
    void zoomAbout (double frame, double factor);

    /** The handles, tabs, zoom strip and header chips, then the wave, with what a press there does. */
    std::vector<Part> tooltipParts() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    [[nodiscard]] bool hasContent() const noexcept { return wave != nullptr && rangeEnd > rangeStart; }
    [[nodiscard]] double rate() const noexcept;
    [[nodiscard]] double msToFrames (double ms) const noexcept { return ms * rate() / 1000.0; }
    [[nodiscard]] double framesToMs (double frames) const noexcept { return frames * 1000.0 / rate(); }
    /** True while the display is mirrored (reverse set). */
    [[nodiscard]] bool isMirrored() const noexcept { return params.reverse; }
    [[nodiscard]] double mirrorFrame (double frame) const noexcept { return (double) rangeStart + rangeEnd - frame; }
    /** The params as drawn and edited: mirrored with reverse cleared while reversed. */
    [[nodiscard]] Params seenParams() const noexcept;
    /** The zoom view as drawn. */
    [[nodiscard]] juce::Range<double> seenView() const noexcept;
    /** Takes params as seen, turns them forward, clamps, stores and reports a change. */
    void commitEdit (Params edited);
    void reclamp();

    // Coordinate maps, on frames as drawn.
    [[nodiscard]] float waveAreaWidth() const noexcept { return (float) std::max (getWidth() - 4, 0); }
    [[nodiscard]] float waveAreaHeight() const noexcept { return (float) std::max (getHeight() - 56, 0); }
    [[nodiscard]] juce::Rectangle<float> waveArea() const noexcept { return { 2.0f, 54.0f, waveAreaWidth(), waveAreaHeight() }; }
    [[nodiscard]] float stripWidth() const noexcept { return (float) std::max (getWidth() - 32, 0); }
    [[nodiscard]] float stripInnerWidth() const noexcept { return std::max (stripWidth() - 3.0f, 0.0f); }
    [[nodiscard]] juce::Rectangle<float> resetBox() const noexcept;
    [[nodiscard]] float frameToX (double frame) const noexcept;
    [[nodiscard]] double xToFrame (float x) const noexcept;
    [[nodiscard]] float frameToStripX (double frame) const noexcept;
    [[nodiscard]] double stripXToFrame (float x) const noexcept;
    [[nodiscard]] float gainToY (float gainDb) const noexcept;
    /** The zoom window's left and right x in the strip, at least 8 px apart. */
    [[nodiscard]] juce::Range<float> zoomWindowX() const noexcept;
    [[nodiscard]] float gripOffset() const noexcept;
    [[nodiscard]] bool isOverStripBand (juce::Point<float> p) const noexcept;

    void updateHover (int zone);
    /** Repaints what the playhead covers at playPosition. */
    void repaintPlayhead();
    void applyDrag (const juce::MouseEvent& e);

    // Painting (SampleInspectorPaint.cpp).
    /** The four header chips (fade-in, gain, fade-out, length) with their texts, as painted. */
    struct ChipLayout
    {
        std::array<juce::Rectangle<float>, 4> boxes;
        std::array<juce::String, 4> texts;
        bool compact = false;
    };
    [[nodiscard]] ChipLayout chipLayout() const;
    void paintChips (juce::Graphics&);
    void paintStrip (juce::Graphics&, float scale);
    void paintWave (juce::Graphics&, float scale);
    void paintLoopMarks (juce::Graphics&);
    void paintHandles (juce::Graphics&, const HandleLayout&);
    void rebuildWaveImage (float scale);
    void rebuildZoomImage (float scale);
    /** Draws forward frames [from, to) into an area, mirrored while reversed, shaped by the envelope when asked. */
    void drawFrames (juce::Graphics&, double from, double to, juce::Rectangle<float> area, juce::Colour colour,
                     bool shaped) const;

    std::shared_ptr<SampleWave> wave;
    int rangeStart = 0, rangeEnd = 0;
    Params params; // forward
    juce::String caption;
    double playPosition = -1.0;
    int dragZone = none, hoverZone = none;
    float grabOffsetX = 0.0f, grabOffsetY = 0.0f;
    double viewStart = 0.0, viewEnd = 0.0; // forward frames
    double pressViewStart = 0.0, pressViewEnd = 0.0, pressStripFrame = 0.0;
    juce::Point<float> pressPosition;
    bool movedSincePress = false;
    juce::Image stripImage;
    bool stripImageDirty = true;
    float stripImageScale = 0.0f;
    juce::Image waveImage;
    bool waveImageDirty = true;
    float waveImageScale = 0.0f;
    juce::Path envelopeShape, envelopeStroke; // the envelope last drawn and its outline
    float envelopeStrokeAccuracy = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleInspector)
};

} // namespace zem::ui
