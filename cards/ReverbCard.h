#pragma once

#include "dsp/PlateReverb.h"
#include "ui/OrderHandle.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"
#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zem::ui
{

/** The editing panel of the plate reverb on the second send bus: an on switch,
    a view selector, a picture of the reverb's response (Waterfall, Bloom or
    Room) and six knobs. The pictures come from an impulse-response analysis
    made with private reverbs at 24 kHz: synchronously while the card is off
    screen or has no result yet, otherwise on one worker thread that posts each
    result back through a weak reference. Everything but the worker runs on the
    message thread; the card never reaches the engine. */
class ReverbCard : public juce::Component, public PartTooltipClient, private juce::Timer
{
public:
    /** The settings an analysis was made for (knob units: percent, s, ms, Hz, Hz). */
    struct Params
    {
        double size = 0.0, decay = 0.0, preDelay = 0.0, damping = 0.0, lowCut = 0.0;
        bool operator== (const Params&) const = default;
    };

    /** One analysis of the impulse response. Levels in dB relative to their loudest. */
    struct Analysis
    {
        Params params;
        float seconds = 0.0f;                   // the analysed duration T
        std::vector<float> leftDb, rightDb;     // columnCount levels per side
        std::vector<float> brightness;          // columnCount values, 0..1
        std::vector<std::vector<float>> spectra; // spectrumRows rows of bandCount levels
    };

    static constexpr int columnCount = 240;
    static constexpr int bandCount = 56;
    static constexpr int spectrumRows = 24;
    static constexpr int fftSize = 2048;
    static constexpr float analysisRate = 24000.0f;

    std::function<void()> onChange;

    SwitchToggle enableSwitch;
    SegmentedControl viewSelector;
    RingKnob sizeKnob { "Size" }, decayKnob { "Decay" }, preDelayKnob { "Pre-Delay" }, dampingKnob { "Damping" },
        lowCutKnob { "Low Cut" }, mixKnob { "Mix" };
    OrderHandle orderHandle;

    ReverbCard();
    /** Stops and joins the worker before anything it uses goes. */
    ~ReverbCard() override;

    /** "20 ms" below 1000, "1.25 s" from 1000. */
    [[nodiscard]] static juce::String formatMilliseconds (double ms);
    /** "2.5 s" below 10 s, JUCE's default number form from 10 s up. */
    [[nodiscard]] static juce::String formatDecay (double seconds);
    /** The Room picture's caption for a Size (percent): "12 x 8 x 4.5 m". */
    [[nodiscard]] static juce::String roomDimensionsText (double sizePercent);

    /** The duration the pictures span, s: frozen while a picture drag runs, else
        pre-delay + 1.25 x decay within 1.5..14. */
    [[nodiscard]] float analysisSeconds() const noexcept;
    /** x of a time (s) on the Bloom axis. */
    [[nodiscard]] float timeToX (float seconds) const noexcept;

    /** The analysis of an impulse through the reverb set to `params`, over `seconds`
        (taken within 0..20). Any thread, with a reverb used by that thread alone. */
    [[nodiscard]] static Analysis analyse (zem::dsp::PlateReverb& reverb, const Params& params, float seconds);

    /** Brings the current analysis up to date before a Waterfall or Bloom paint. */
    void ensureAnalysis();
    /** Analyses the knob values at once on the message thread and applies the result. */
    void analyseNow();
    /** Asks the worker for the knob values (starting it once); a request already on its way is not repeated. */
    void requestAnalysis();

    [[nodiscard]] Params knobParams() const noexcept;
    [[nodiscard]] const Analysis& getAnalysis() const noexcept { return current; }
    [[nodiscard]] bool hasAnalysis() const noexcept { return hasResult; }
    [[nodiscard]] bool isAnalysisDirty() const noexcept { return dirty; }
    [[nodiscard]] bool isRequestOutstanding() const noexcept { return outstanding; }
    [[nodiscard]] bool isWorkerStarted() const noexcept { return worker.joinable(); }
    /** Whether a request waits for the worker to take it. */
    [[nodiscard]] bool isRequestPending();
    /** Analyses the worker has finished. */
    [[nodiscard]] int workerAnalysisCount();

    [[nodiscard]] juce::Rectangle<int> pictureBounds() const noexcept { return picture; }
    [[nodiscard]] bool isDraggingPicture() const noexcept { return dragging; }
    [[nodiscard]] bool isAnimating() const noexcept { return isTimerRunning(); }
    [[nodiscard]] float getRoomScale() const noexcept { return roomScale; }
    [[nodiscard]] double getAnimationPhase() const noexcept { return phase; }

    /** Starts the 30 ms Room animation when the Room view shows, else stops it. */
    void updateAnimationTimer();
    /** Applies the picture gesture of the selected view at x (in card pixels). */
    void applyPictureDrag (float x);

    void paintWaterfall (juce::Graphics& g, juce::Rectangle<float> area);
    void paintBloom (juce::Graphics& g, juce::Rectangle<float> area);
    void paintRoom (juce::Graphics& g, juce::Rectangle<float> area);

    /** The Room picture's edges and markers in `area` (card pixels), and the boxes
        of its "Source" and "You" labels: beside their markers where they stay
        clear of the edges, the markers, the dimensions text and each other, and
        otherwise outside the room's outline (each then joined to its marker by a
        leader line). */
    struct RoomLabels
    {
        std::vector<juce::Line<float>> edges; // the room's twelve edges
        juce::Point<float> source, listener;  // marker centres
        juce::Rectangle<float> sourceLabel, youLabel, dimensions;
        bool sourceLed = false, youLed = false; // placed away from the marker, with a leader line
    };
    [[nodiscard]] RoomLabels roomLabels (juce::Rectangle<float> area) const;

    /** The picture, with what a drag in the shown view sets. */
    std::vector<Part> tooltipParts() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void timerCallback() override;

private:
    class AnalysisMessage;

    void knobChanged();
    void applyAnalysis (Analysis&& result);
    void receiveAnalysis (Analysis&& result);
    static void workerLoop (ReverbCard* card);
    void stopWorker();
    [[nodiscard]] int selectedView() const noexcept;
    [[nodiscard]] juce::Rectangle<int> contentArea() const noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ReverbCard)
    juce::WeakReference<ReverbCard> self;

    // Analysis: message thread, except the reverb the worker owns and the shared request slot.
    std::unique_ptr<zem::dsp::PlateReverb> ownReverb, workerReverb;
    Analysis current;
    bool dirty = true, hasResult = false;
    bool outstanding = false;
    Params lastRequested;
    float lastRequestedSeconds = 0.0f;

    std::mutex requestMutex; // guards the fields up to `worker`
    std::condition_variable requestWake;
    Params pendingParams;
    float pendingSeconds = 0.0f;
    bool pending = false, stopping = false;
    int finishedAnalyses = 0;
    std::thread worker;

    float roomScale = 1.0f;
    double phase = 0.0;          // s
    double lastTimerMs = 0.0;
    static constexpr int orderNumber = 3;

    bool dragging = false;
    float frozenSeconds = 0.0f;
    juce::Point<float> pressPosition;
    float pressDecay = 0.0f;
    juce::Rectangle<int> picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbCard)
};

} // namespace zem::ui
