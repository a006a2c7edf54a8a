#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace zem::ui
{

/** The thumbnail of one sound: 120 peaks 0..1 (the loudest slice 1), or no
    peaks and 0 s when the file could not be decoded. */
struct Thumb
{
    static constexpr int peakCount = 120;
    static constexpr double maxSeconds = 60.0;

    std::vector<float> peaks;
    double seconds = 0.0;

    /** Condenses decoded mono samples; slices overlap for fewer than 120 samples. */
    [[nodiscard]] static Thumb fromSamples (const std::vector<float>& samples, double sampleRate);
};

struct ThumbRequest
{
    juce::File file;
    juce::String path;
};

class SampleThumbnails;

/** The background thread "ZEM Sample Thumbs": serves the newest request
    first, decodes at most 60 s per file and posts each result to the message
    thread, where it lands only while its owner still exists. It touches no
    member of the owner. */
class ThumbWorker final : public juce::Thread
{
public:
    /** Message thread; the weak reference is taken here, never on the worker. */
    explicit ThumbWorker (SampleThumbnails& owner);
    /** Stops the thread without ever killing it: a decode checks for the stop
        between chunks, so the wait is short. */
    ~ThumbWorker() override;

    /** Message thread: queues a request at the back and wakes the worker,
        starting it at low priority on first use. */
    void add (ThumbRequest request);
    /** Message thread: drops all queued (not the one in hand). */
    void clearRequests();
    /** Any thread: the number of queued requests (for tests). */
    [[nodiscard]] size_t pendingRequests() const;

    /** Ends the thread and waits for it, however long the decode in hand takes. */
    void stop();

    void run() override;

    static constexpr int idleWaitMs = 500;
    static constexpr int stopWaitMs = 2000;

private:
    void serveRequests();

    juce::WeakReference<SampleThumbnails> owner;
    juce::CriticalSection lock;
    std::deque<ThumbRequest> requests; // guarded by lock; newest at the back

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbWorker)
};

/** The thumbnails of the sound list and their requests, owned by the library
    browser. Message thread only, except the worker it owns. Neither map is
    trimmed: a thumbnail, even an empty one, is decoded once per owner. */
class SampleThumbnails
{
public:
    SampleThumbnails();
    ~SampleThumbnails();

    /** Queues a sound unless it has a thumbnail or is already queued; called by row paints. */
    void request (const juce::File& file, const juce::String& path);
    /** Keeps a result and tells onThumbStored (to repaint the rows of that path). */
    void store (const juce::String& path, Thumb thumb);
    /** On every rescan: forgets the requests so that rows still without a thumbnail ask again. */
    void clearRequests();

    /** The thumbnail of a path, or nullptr while it has not arrived. */
    [[nodiscard]] const Thumb* find (const juce::String& path) const;
    [[nodiscard]] bool isRequested (const juce::String& path) const { return requestedThumbs.count (path) != 0; }
    [[nodiscard]] const ThumbWorker& worker() const noexcept { return thumbWorker; }

    /** Message thread: a thumbnail arrived for this path. */
    std::function<void (const juce::String& path)> onThumbStored;

private:
    // The weak-reference master comes first: the worker takes a reference to it when built.
    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleThumbnails)

    std::map<juce::String, Thumb> thumbs;
    std::map<juce::String, bool> requestedThumbs;
    ThumbWorker thumbWorker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleThumbnails)
};

} // namespace zem::ui
