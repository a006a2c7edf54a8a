// The reverb card's impulse-response analysis and the worker that runs it
// while the card is on screen. The worker shares only the pending request, the
// pending and stop flags and a finished count with the message thread, all under
// requestMutex; results cross back inside posted messages that hold the card
// through a weak reference, so one arriving after the card is gone is dropped.
#include "cards/ReverbCard.h"

#include "ui/Profiling.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zem::ui
{

namespace
{
// Must equal ReverbCard::analysisRate, with which both reverbs are prepared, because the sample
// counts and band edges here are derived from it.
constexpr int rate = 24000;
constexpr int fftSize = ReverbCard::fftSize;
constexpr int bands = ReverbCard::bandCount;
constexpr int columns = ReverbCard::columnCount;
constexpr int rows = ReverbCard::spectrumRows;
constexpr int firstHighBand = 38;   // band 38 begins near 1.7 kHz
constexpr float maximumSeconds = 20.0f;
constexpr double twoPi = 6.283185307179586;

struct Tables
{
    std::array<float, fftSize> window {};
    std::array<int, bands + 1> edges {};
    std::array<int, rows> frameStarts {};

    Tables()
    {
        for (int i = 0; i < fftSize; ++i)
            window[(size_t) i] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * i / fftSize));
        for (int k = 0; k <= bands; ++k)
        {
            // Edge k lies at 40 * 250^(k / 56) Hz, so the bands run from 40 Hz to 10 kHz in equal
            // ratios. In bins that is 3.41, rounded to 3, up to 853.3, rounded to 853, which is
            // below the 1024 of the Nyquist frequency.
            const auto bin = std::pow (250.0, k / static_cast<double> (bands)) * 40.0 * fftSize / rate;
            edges[(size_t) k] = std::max (1, static_cast<int> (std::nearbyint (bin))); // ties to even
        }
        // The first frame starts at 0 and the last at (201 - 1) * 0.1 = 20 s, sample 480000, with
        // the starts packed closely near the onset.
        for (int j = 0; j < rows; ++j)
            frameStarts[(size_t) j] = static_cast<int> (
                std::nearbyint ((std::pow (201.0, j / static_cast<double> (rows - 1)) - 1.0) * 0.1 * rate));
    }
};

const Tables& tables()
{
    static const Tables t; // thread-safe first use from either thread
    return t;
}

/** In-place radix-2 forward FFT of interleaved (re, im) pairs, single precision. */
void forwardFft (float* re, float* im)
{
    // Puts the samples in bit-reversed order, which the in-place butterflies below need. j counts
    // along as the bit reversal of i, and swapping only when i < j exchanges a pair once instead
    // of undoing it. Both this and the passes below need fftSize to be a power of two.
    for (int i = 1, j = 0; i < fftSize; ++i)
    {
        int bit = fftSize >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    for (int size = 2; size <= fftSize; size <<= 1)
    {
        const auto angle = -twoPi / size;
        const auto stepRe = static_cast<float> (std::cos (angle)), stepIm = static_cast<float> (std::sin (angle));
        const int half = size / 2;
        for (int start = 0; start < fftSize; start += size)
        {
            float wRe = 1.0f, wIm = 0.0f;
            for (int j = 0; j < half; ++j)
            {
                const int a = start + j, b = a + half;
                const float vRe = re[b] * wRe - im[b] * wIm;
                const float vIm = re[b] * wIm + im[b] * wRe;
                re[b] = re[a] - vRe;
                im[b] = im[a] - vIm;
                re[a] += vRe;
                im[a] += vIm;
                // Held aside because the new wIm still needs the old wRe.
                const float nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
    }
}

/** Band levels (dB) of the windowed frame of left + right starting at sample `start`. */
std::array<float, bands> bandSpectrum (const std::vector<float>& left, const std::vector<float>& right, int start)
{
    const auto& t = tables();
    std::array<float, fftSize> re {}, im {};
    const int n = static_cast<int> (left.size());
    for (int i = 0; i < fftSize; ++i)
    {
        // Samples outside the response count as silence, so a frame may start before 0 or run past
        // the end. The right side is read with the left side's length and must be at least as
        // long.
        const int s = start + i;
        if (s >= 0 && s < n)
            re[(size_t) i] = (left[(size_t) s] + right[(size_t) s]) * t.window[(size_t) i];
    }
    forwardFft (re.data(), im.data());

    std::array<float, bands> levels {};
    for (int k = 0; k < bands; ++k)
    {
        const int first = t.edges[(size_t) k];
        // Narrow low bands can round to the same edge: edges 1 and 2 are both bin 4, so band 1
        // would be empty and the division below would be by zero. It reads bin 4 instead, as band
        // 2 does too.
        const int end = std::max (first + 1, t.edges[(size_t) k + 1]);
        double sum = 0.0;
        for (int m = first; m < end; ++m)
            sum += static_cast<double> (re[(size_t) m]) * re[(size_t) m] + static_cast<double> (im[(size_t) m]) * im[(size_t) m];
        // The mean over the bins, not their sum, keeps wide high bands comparable with narrow low
        // ones. The added 1e-14 keeps the logarithm finite and puts silence at -140 dB.
        levels[(size_t) k] = static_cast<float> (10.0 * std::log10 (sum / (end - first) + 1e-14));
    }
    return levels;
}
} // namespace

//==============================================================================
class ReverbCard::AnalysisMessage : public juce::MessageManager::MessageBase
{
public:
    AnalysisMessage (juce::WeakReference<ReverbCard> target, Analysis&& result)
        : card (std::move (target)), analysis (std::move (result))
    {
    }

    void messageCallback() override
    {
        // The reference is resolved at delivery on the message thread, where the card also lives,
        // so the card cannot go between the test and the call.
        if (auto* c = card.get())
            c->receiveAnalysis (std::move (analysis));
    }

private:
    juce::WeakReference<ReverbCard> card;
    Analysis analysis;
};

//==============================================================================
ReverbCard::Analysis ReverbCard::analyse (zem::dsp::PlateReverb& reverb, const Params& p, float seconds)
{
    ZEM_PROFILE_ZONE ("ReverbCard::analyse");
    // A NaN would pass through std::clamp, so a non-finite duration is turned into 0 first.
    const auto T = std::isfinite (seconds) ? std::clamp (seconds, 0.0f, maximumSeconds) : 0.0f;

    reverb.setSize (static_cast<float> (p.size / 100.0));
    reverb.setDecay (static_cast<float> (p.decay));
    reverb.setPreDelay (static_cast<float> (p.preDelay));
    reverb.setDamping (static_cast<float> (p.damping));
    reverb.setLowCut (static_cast<float> (p.lowCut));

    // Render length: the response's own tail (1.5 x decay), at most 20 s, or T when that is longer.
    auto tail = p.preDelay / 1000.0 + 1.5 * p.decay;
    if (! std::isfinite (tail))
        tail = maximumSeconds;
    // With a decay of 2.5 s and a pre-delay of 20 ms the tail is 3.77 s, longer than a T of 3.145
    // s, and sets the length. With a decay of 0.3 s the tail is 0.47 s and a T of 1.5 s wins.
    const double length = T > tail ? static_cast<double> (T) : std::clamp (tail, 0.0, static_cast<double> (maximumSeconds));
    const int n = fftSize + static_cast<int> (rate * length);
    std::vector<float> left ((size_t) n), right ((size_t) n);
    reverb.renderImpulse (left.data(), right.data(), n);

    Analysis a;
    a.params = p;
    a.seconds = T;

    // Column energies over the analysed span.
    const int span = static_cast<int> (rate * static_cast<double> (T));
    // The division drops a remainder: a T of 2.125 s gives 51000 samples, 212 to a column, and the
    // last 120 belong to none. The minimum of 1 avoids dividing by zero when the span is shorter
    // than the column count; columns past the span then stay at the floor level.
    const int width = std::max (1, span / columns);
    a.leftDb.resize (columns);
    a.rightDb.resize (columns);
    // Starts below the -160 dB that the 1e-16 floor gives a silent column, so a real level always
    // replaces it.
    float loudest = -200.0f;
    for (int i = 0; i < columns; ++i)
    {
        double sumLeft = 0.0, sumRight = 0.0;
        const int end = std::min ({ (i + 1) * width, span, n });
        for (int j = i * width; j < end; ++j)
        {
            sumLeft += static_cast<double> (left[(size_t) j]) * left[(size_t) j];
            sumRight += static_cast<double> (right[(size_t) j]) * right[(size_t) j];
        }
        a.leftDb[(size_t) i] = static_cast<float> (10.0 * std::log10 (sumLeft / width + 1e-16));
        a.rightDb[(size_t) i] = static_cast<float> (10.0 * std::log10 (sumRight / width + 1e-16));
        loudest = std::max ({ loudest, a.leftDb[(size_t) i], a.rightDb[(size_t) i] });
    }
    for (int i = 0; i < columns; ++i)
    {
        // Both sides are measured against one shared peak, which keeps their balance: the loudest
        // column of either side reads 0 dB. A silent response reads 0 dB throughout.
        a.leftDb[(size_t) i] -= loudest;
        a.rightDb[(size_t) i] -= loudest;
    }

    // Spectra at 24 moments from 0 to 20 s on a logarithmic scale, smoothed across bands.
    const auto& t = tables();
    a.spectra.assign (rows, std::vector<float> (bands));
    float loudestBand = -200.0f;
    for (int j = 0; j < rows; ++j)
    {
        const auto v = bandSpectrum (left, right, t.frameStarts[(size_t) j]);
        auto& row = a.spectra[(size_t) j];
        for (int k = 0; k < bands; ++k)
        {
            // The peak is taken before smoothing, so the smoothed rows may top out below 0 dB.
            loudestBand = std::max (loudestBand, v[(size_t) k]);
            // An edge band stands in for its missing neighbour. Levels of -10, 0 and -30 dB smooth
            // to (0 - 10 - 30) / 4 = -10 dB.
            const auto before = v[(size_t) std::max (0, k - 1)], after = v[(size_t) std::min (bands - 1, k + 1)];
            row[(size_t) k] = (2.0f * v[(size_t) k] + before + after) / 4.0f;
        }
    }
    for (auto& row : a.spectra)
        for (auto& level : row)
            level -= loudestBand;

    // Brightness: the share of energy above band 38, in frames centred on every fourth column.
    std::vector<float> bright (columns);
    // One frame serves four columns, so 60 transforms do instead of 240. The column count must
    // stay a multiple of 4, or the last fill_n would write past the end.
    for (int c = 0; c < columns; c += 4)
    {
        // Starting half a frame early centres the frame on the column; the first one begins at
        // sample -1024, where bandSpectrum reads silence.
        const auto v = bandSpectrum (left, right, (span * c) / columns - fftSize / 2);
        double high = 0.0, low = 0.0;
        for (int k = 0; k < bands; ++k)
            (k >= firstHighBand ? high : low) += std::pow (10.0, v[(size_t) k] / 10.0);
        // Each band enters with its mean power, whatever its width. In a silent frame all bands
        // sit on the same floor, so the share is 18 of 56, about 0.32, not 0.
        const auto share = static_cast<float> (high / (high + low + 1e-20));
        std::fill_n (bright.begin() + c, 4, share);
    }
    std::vector<float> smoothed (columns);
    // Three passes of a 13-column average round off the four-column steps. Near the ends the
    // window shrinks, to 7 columns at column 0, and the sum is divided by the actual count. The
    // swap leaves the newest pass in bright.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int k = 0; k < columns; ++k)
        {
            const int first = std::max (0, k - 6), last = std::min (columns - 1, k + 6);
            double sum = 0.0;
            for (int m = first; m <= last; ++m)
                sum += bright[(size_t) m];
            smoothed[(size_t) k] = static_cast<float> (sum / (last - first + 1));
        }
        std::swap (bright, smoothed);
    }
    a.brightness = std::move (bright);
    return a;
}

void ReverbCard::ensureAnalysis()
{
    // Only the knob values are compared, not the duration, so a change of duration alone has to
    // set dirty.
    if (! dirty && knobParams() == current.params)
        return;
    if (! hasResult || ! isShowing())
    {
        analyseNow();
        return;
    }
    requestAnalysis();
}

void ReverbCard::analyseNow()
{
    // Clearing outstanding lets the next request through even if it equals the last one. A worker
    // result still under way is applied when it arrives, and receiveAnalysis then compares it with
    // the knobs again.
    dirty = false;
    outstanding = false;
    applyAnalysis (analyse (*ownReverb, knobParams(), analysisSeconds()));
}

void ReverbCard::requestAnalysis()
{
    const auto p = knobParams();
    const auto seconds = analysisSeconds();
    // dirty stays set until a result is applied, so repeated calls for the same settings reach
    // this test and stop here.
    if (outstanding && p == lastRequested && seconds == lastRequestedSeconds)
        return; // that result is on its way

    outstanding = true;
    lastRequested = p;
    lastRequestedSeconds = seconds;

    if (! worker.joinable())
    {
        // The reverb is made before the thread starts and afterwards used by the worker alone, so
        // it needs no lock.
        workerReverb = zem::dsp::PlateReverb::create();
        workerReverb->prepare (analysisRate);
        worker = std::thread (&ReverbCard::workerLoop, this);
    }
    {
        // There is one slot and no queue: a newer request overwrites one the worker has not yet
        // taken, so settings passed over during a quick knob move are not rendered.
        const std::lock_guard<std::mutex> lock (requestMutex);
        pendingParams = p;
        pendingSeconds = seconds;
        pending = true;
    }
    requestWake.notify_one();
}

void ReverbCard::applyAnalysis (Analysis&& result)
{
    current.params = result.params;
    current.seconds = result.seconds;
    current.leftDb = std::move (result.leftDb);
    current.rightDb = std::move (result.rightDb);
    current.brightness = std::move (result.brightness);
    current.spectra = std::move (result.spectra);
    hasResult = true;
}

// A result for older settings is still shown, so the picture keeps moving during a drag. Only the
// result that matches the last request clears outstanding, and dirty stays set if the knobs have
// moved on. The durations can be compared exactly because analysisSeconds stays within 1.5..14,
// which the clamp in analyse leaves unchanged.
void ReverbCard::receiveAnalysis (Analysis&& result)
{
    if (outstanding && result.params == lastRequested && result.seconds == lastRequestedSeconds)
        outstanding = false;
    applyAnalysis (std::move (result));
    dirty = knobParams() != current.params;
    repaint (picture);
}

void ReverbCard::workerLoop (ReverbCard* card)
{
    std::unique_lock<std::mutex> lock (card->requestMutex);
    for (;;)
    {
        // Both flags are tested under the lock before each wait, so a wake sent while the worker
        // was busy is not lost and a spurious wake only loops.
        if (card->stopping)
            break;
        if (! card->pending)
        {
            card->requestWake.wait (lock);
            continue;
        }
        const auto p = card->pendingParams;
        const auto seconds = card->pendingSeconds;
        // Cleared before the lock is released, so a request made during the analysis sets it again
        // and is taken on the next round.
        card->pending = false;
        lock.unlock();

        auto result = analyse (*card->workerReverb, p, seconds);

        // Counted before the result is posted, so whoever receives it sees the count.
        lock.lock();
        ++card->finishedAnalyses;
        (new AnalysisMessage (card->self, std::move (result)))->post();
    }
}

void ReverbCard::stopWorker()
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        // Set under the lock, so it cannot slip in between the worker's test and its wait. An
        // analysis already running is not cut short; the join below waits for it to end.
        stopping = true;
        pending = false;
    }
    requestWake.notify_all();
    if (worker.joinable())
        worker.join();
}

// False once the worker has taken the request, whereas outstanding lasts until the result has been
// received.
bool ReverbCard::isRequestPending()
{
    const std::lock_guard<std::mutex> lock (requestMutex);
    return pending;
}

int ReverbCard::workerAnalysisCount()
{
    const std::lock_guard<std::mutex> lock (requestMutex);
    return finishedAnalyses;
}

} // namespace zem::ui
