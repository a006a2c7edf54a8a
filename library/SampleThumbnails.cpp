#include "library/SampleThumbnails.h"

#include "library/AudioFileMono.h"

#include <algorithm>
#include <cmath>

namespace zem::ui
{

namespace
{

/** The result of one decode, applied on the message thread only while its owner lives. */
class ThumbResultMessage final : public juce::CallbackMessage
{
public:
    ThumbResultMessage (juce::WeakReference<SampleThumbnails> target, juce::String thumbPath, Thumb result)
        : owner (std::move (target)), path (std::move (thumbPath)), thumb (std::move (result))
    {
    }

    void messageCallback() override
    {
        if (auto* library = owner.get())
            library->store (path, std::move (thumb));
    }

private:
    juce::WeakReference<SampleThumbnails> owner;
    juce::String path;
    Thumb thumb;
};

} // namespace

Thumb Thumb::fromSamples (const std::vector<float>& samples, double sampleRate)
{
    Thumb thumb;
    const auto n = samples.size();
    if (n == 0)
        return thumb;

    thumb.peaks.assign (peakCount, 0.0f);
    const double s = (double) n / peakCount;
    float loudest = 0.0f;
    for (int i = 0; i < peakCount; ++i)
    {
        const auto first = (size_t) std::floor (i * s);
        const auto last = std::min (n, std::max (first + 1, (size_t) std::floor ((i + 1) * s)));
        float peak = 0.0f;
        for (size_t k = first; k < last; ++k)
            peak = std::max (peak, std::abs (samples[k]));
        thumb.peaks[(size_t) i] = peak;
        loudest = std::max (loudest, peak);
    }
    if (loudest > 0.0f)
        for (auto& p : thumb.peaks)
            p /= loudest;
    thumb.seconds = sampleRate > 0.0 ? (double) n / sampleRate : 0.0;
    return thumb;
}

ThumbWorker::ThumbWorker (SampleThumbnails& ownerToTell) : juce::Thread ("ZEM Sample Thumbs"), owner (&ownerToTell) {}

ThumbWorker::~ThumbWorker()
{
    stop();
}

void ThumbWorker::stop()
{
    signalThreadShouldExit();
    notify();
    // A decode polls the stop flag between chunks, so this returns within one
    // chunk's read; should a read block longer, keep waiting: a killed thread
    // would leave the decoder's file and locks in an unknown state.
    if (! waitForThreadToExit (stopWaitMs))
        waitForThreadToExit (-1);
    // The worker's last act is to take the lock; taking it here orders all of
    // its work before what the owner frees next, for tools that cannot see
    // inside JUCE's thread bookkeeping as well as for the code itself.
    const juce::ScopedLock sl (lock);
    requests.clear();
}

void ThumbWorker::add (ThumbRequest request)
{
    {
        const juce::ScopedLock sl (lock);
        requests.push_back (std::move (request));
    }
    if (! isThreadRunning() && ! threadShouldExit())
        startThread (juce::Thread::Priority::low);
    notify();
}

void ThumbWorker::clearRequests()
{
    const juce::ScopedLock sl (lock);
    requests.clear();
}

size_t ThumbWorker::pendingRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests.size();
}

void ThumbWorker::run()
{
    serveRequests();
    const juce::ScopedLock sl (lock); // pairs with the lock taken in stop()
}

void ThumbWorker::serveRequests()
{
    while (! threadShouldExit())
    {
        ThumbRequest job;
        bool found = false;
        {
            const juce::ScopedLock sl (lock);
            if (! requests.empty())
            {
                job = std::move (requests.back());
                requests.pop_back();
                found = true;
            }
        }
        if (! found)
        {
            wait (idleWaitMs);
            continue;
        }

        std::vector<float> samples;
        double rate = 0.0;
        const bool decoded = readAudioFileMono (job.file, samples, rate, Thumb::maxSeconds,
                                                [this] { return threadShouldExit(); });
        if (threadShouldExit())
            break;
        auto thumb = decoded ? Thumb::fromSamples (samples, rate) : Thumb {};
        (new ThumbResultMessage (owner, std::move (job.path), std::move (thumb)))->post();
    }
}

SampleThumbnails::SampleThumbnails() = default;

SampleThumbnails::~SampleThumbnails()
{
    thumbWorker.stop();
    masterReference.clear(); // results still in the message queue now find nobody
}

void SampleThumbnails::request (const juce::File& file, const juce::String& path)
{
    if (thumbs.count (path) != 0 || requestedThumbs.count (path) != 0)
        return;
    requestedThumbs[path] = true;
    thumbWorker.add ({ file, path });
}

void SampleThumbnails::store (const juce::String& path, Thumb thumb)
{
    thumbs[path] = std::move (thumb);
    if (onThumbStored)
        onThumbStored (path);
}

void SampleThumbnails::clearRequests()
{
    requestedThumbs.clear();
    thumbWorker.clearRequests();
}

const Thumb* SampleThumbnails::find (const juce::String& path) const
{
    const auto it = thumbs.find (path);
    return it != thumbs.end() ? &it->second : nullptr;
}

} // namespace zem::ui
