/*
 * Plays sample voices: each reads a frame buffer at a fractional position, interpolates between
 * neighbouring frames and adds the result into the output. Both rates and the frames are set
 * first, then start fixes region, fades and step; renderBlock splits a block at a scheduled
 * release, and render uses up the start delay before choosing the one-shot or looped path.
 * renderVoices sums runs of voices in their plain middle part in one pass and sends other active
 * voices through renderBlock. The vector, steady and flat loops are shortcuts for the per-sample
 * code, so a change to the interpolation or gain formula has to be made in them too.
 */
#include "engine/SampleVoice.h"

#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zem::tovens
{
namespace
{
    // Taken off the release level once per output sample, so a release lasts about releaseSamples
    // output samples whatever the pitch.
    constexpr float releaseStep = 1.0f / static_cast<float> (SampleVoice::releaseSamples);

    // The comparison is false for NaN and isfinite turns infinity away, so setPitch divides by a
    // finite rate above zero.
    float positiveRateOr48k (float rate) noexcept
    {
        return rate > 0.0f && std::isfinite (rate) ? rate : SampleVoice::defaultRate;
    }

    // std::clamp hands a NaN back unchanged, so start passes its arguments through here before it
    // limits them.
    float finiteOr (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

#if defined(__SSE2__)
    /** to[j] += (from[j] + (from[j + 1] - from[j]) x frac) x gain, eight at a
        time (AVX2, no fused multiply-add), each lane the scalar sum's own
        operations; returns how many it added (a multiple of eight). */
    __attribute__ ((target ("avx2"))) int addSteadyEights (const float* from, float* to, int count, float frac,
                                                           float gain) noexcept
    {
        const __m256 f = _mm256_set1_ps (frac), g = _mm256_set1_ps (gain);
        int j = 0;
        for (; j + 8 <= count; j += 8)
        {
            // The second load reaches from[j + 8], so count samples need count + 1 readable
            // frames. The steady bound stops short of the sample's last frame, which guarantees
            // that extra one.
            const __m256 a = _mm256_loadu_ps (from + j), b = _mm256_loadu_ps (from + j + 1);
            const __m256 v = _mm256_mul_ps (_mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), f)), g);
            _mm256_storeu_ps (to + j, _mm256_add_ps (_mm256_loadu_ps (to + j), v));
        }
        return j;
    }

    /** addSteadyBlocks eight samples at a time (AVX2); returns where it stopped. */
    __attribute__ ((target ("avx2"))) int addSteadyBlocksEights (float* out, int count, const float* const* from,
                                                                 const float* frac, const float* gain, const bool* whole,
                                                                 int voices) noexcept
    {
        int j = 0;
        for (; j + 8 <= count; j += 8)
        {
            // The sum starts from what the output already holds and adds the voices in array
            // order, so each lane rounds as it would if the voices were rendered one after
            // another.
            __m256 acc = _mm256_loadu_ps (out + j);
            for (int r = 0; r < voices; ++r)
            {
                const __m256 a = _mm256_loadu_ps (from[r] + j);
                // With a fraction of 0 the interpolation gives a back as long as b - a is finite,
                // so the neighbour need not be loaded.
                if (whole[r])
                {
                    acc = _mm256_add_ps (acc, _mm256_mul_ps (a, _mm256_set1_ps (gain[r])));
                    continue;
                }
                const __m256 b = _mm256_loadu_ps (from[r] + j + 1);
                const __m256 v = _mm256_mul_ps (_mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), _mm256_set1_ps (frac[r]))),
                                                _mm256_set1_ps (gain[r]));
                acc = _mm256_add_ps (acc, v);
            }
            _mm256_storeu_ps (out + j, acc);
        }
        return j;
    }
#endif
}

namespace
{
/** The steady blocks of several voices into out in the order given, in one
    pass; a voice on whole frames of bounded data adds from[j] x gain (see
    SampleVoice::steadyBlock). */
void addSteadyBlocks (float* out, int count, const float* const* from, const float* frac, const float* gain,
                      const bool* whole, int voices) noexcept
{
    // j carries on from one loop to the next. With AVX2 and a count of 29, the eights cover 24
    // samples, the fours reach 28 and the scalar loop adds the last one.
    int j = 0;
#if defined(__SSE2__)
    if (zem::dsp::cpu::hasAvx2())
        j = addSteadyBlocksEights (out, count, from, frac, gain, whole, voices);
    for (; j + 4 <= count; j += 4)
    {
        __m128 acc = _mm_loadu_ps (out + j);
        for (int r = 0; r < voices; ++r)
        {
            const __m128 a = _mm_loadu_ps (from[r] + j);
            if (whole[r])
            {
                acc = _mm_add_ps (acc, _mm_mul_ps (a, _mm_set1_ps (gain[r])));
                continue;
            }
            const __m128 b = _mm_loadu_ps (from[r] + j + 1);
            acc = _mm_add_ps (acc, _mm_mul_ps (_mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_set1_ps (frac[r]))),
                                               _mm_set1_ps (gain[r])));
        }
        _mm_storeu_ps (out + j, acc);
    }
#endif
    // Finishes the remainder, or the whole block where SSE2 is not compiled in.
    for (; j < count; ++j)
    {
        float acc = out[j];
        for (int r = 0; r < voices; ++r)
            acc += whole[r] ? from[r][j] * gain[r] : (from[r][j] + (from[r][j + 1] - from[r][j]) * frac[r]) * gain[r];
        out[j] = acc;
    }
}
} // namespace

// Gathers consecutive steady voices into a run and adds the run as soon as another kind of active
// voice comes up. Contributions therefore reach out in voice order, which keeps the float sums
// equal to calling renderBlock on each voice in turn. Inactive voices are skipped without breaking
// a run.
void renderVoices (SampleVoice* voices, int voiceCount, float* out, int count) noexcept
{
    // Capacity of one run: 40 steady voices go out as 32 and then 8. The arrays start
    // uninitialised, and only entries below n hold values.
    constexpr int most = 32;
    std::array<SampleVoice*, most> run;
    std::array<const float*, most> from;
    std::array<float, most> frac, gain;
    std::array<bool, most> whole;
    int n = 0;
    // Empties the run; with n at 0 it does nothing. A lone voice gains nothing from the shared
    // pass and renders itself, which also moves its position, so passSteadyBlock is called only
    // for runs of two or more, after their frames have been summed.
    const auto addRun = [&]
    {
        if (n == 1)
            run[0]->renderBlock (out, count);
        else if (n > 1)
        {
            addSteadyBlocks (out, count, from.data(), frac.data(), gain.data(), whole.data(), n);
            for (int i = 0; i < n; ++i)
                run[(size_t) i]->passSteadyBlock (count);
        }
        n = 0;
    };
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[i];
        if (! v.isActive())
            continue;
        const auto at = (size_t) n;
        // Slot n is claimed only when the answer is true. On false n stays put and the next voice
        // reuses the slot.
        if (v.steadyBlock (count, from[at], frac[at], whole[at]))
        {
            run[at] = &v;
            gain[at] = v.gain;
            if (++n == most)
                addRun();
        }
        else
        {
            // The voices gathered so far come earlier in the order, so they must be added before
            // this one.
            addRun();
            v.renderBlock (out, count);
        }
    }
    // Adds the run still open when the voices run out; without it the last steady voices would be
    // silent for this block.
    addRun();
}

// Stores the rate only. The step of a sounding voice stays as it was until setPitch runs again,
// which start does.
void SampleVoice::setEngineRate (float rate) noexcept
{
    engineRate = positiveRateOr48k (rate);
}

// Keeps the pointer without copying the frames, so they must stay valid while the voice can
// render. A negative count becomes 0, which makes start return early.
void SampleVoice::setSample (const float* frames, std::int32_t frameCount, float rate) noexcept
{
    data = frames;
    length = std::max<std::int32_t> (0, frameCount);
    // The flag describes the frames, so it is dropped with the old buffer. While it is false
    // steadyBlock never reports whole, and the interpolation is carried out in full.
    boundedFrames = false;
    sampleRate = positiveRateOr48k (rate);
    position = 0.0;
    regionStart = 0.0;
    regionEnd = static_cast<double> (length);
    envelope = 0.0f;
    releaseLevel = 1.0f;
    releasing = false;
}

// Limits the region to the sample, resets the envelopes and any scheduled release, then derives
// the step. With a null buffer or no frames it leaves position and region as they are. Both rates
// must be set before this call, because the step is computed here.
void SampleVoice::start (float gainToUse, float pitchSemitones, std::int32_t startFrame, std::int32_t endFrame,
                         float attackFrames, float tailFrames, bool reversed, std::uint8_t mode) noexcept
{
    // Cleared ahead of the early return, so a start without a sample leaves no reversed or looping
    // state behind. The requested values are stored at the end.
    reverse = false;
    loopMode = 0;
    finishLoops = false;
    loopOffset = 0.0;
    direction = 1.0;

    if (data == nullptr || length < 1)
        return;

    // The region keeps at least one frame inside the sample. With 100 frames, a start of 150 and
    // an end of 20, first becomes 99 and the region 99 to 100; a negative or too large end means
    // the sample's end.
    const auto first = std::clamp<std::int32_t> (startFrame, 0, length - 1);
    const auto last = (endFrame < 0 || endFrame > length) ? length : endFrame;
    position = regionStart = static_cast<double> (first);
    regionEnd = static_cast<double> (std::max (first + 1, last));

    // Attack and tail are counted in sample frames, not output samples, so a higher pitch passes
    // through them faster.
    attack = std::max (0.0f, finiteOr (attackFrames, 0.0f));
    tail = std::max (0.0f, finiteOr (tailFrames, 0.0f));
    envelope = attack > 0.0f ? 0.0f : 1.0f;

    // Drops any delay or scheduled release of the previous note, so those of the new note have to
    // be set after start.
    startDelay = 0;
    pendingRelease = -1;
    releaseLevel = 1.0f;
    releasing = false;

    gain = std::clamp (finiteOr (gainToUse, 0.0f), 0.0f, 4.0f);
    // Two octaves either way keep the step between a quarter and four times the ratio of the two
    // rates.
    setPitch (std::clamp (finiteOr (pitchSemitones, 0.0f), -24.0f, 24.0f));

    reverse = reversed;
    loopMode = mode;
    loopOffset = 0.0;
    direction = 1.0;
    // Reverse playback begins on the region's last frame: 19 for a region of 10 to 20. The looped
    // path reads from loopOffset, so this only places the playhead.
    if (reverse && isActive())
        position = regionEnd - 1.0;
}

// Step is sample frames per output sample. A 44100 Hz sample in a 48000 Hz engine has a ratio of
// 0.91875, and 12 semitones up doubles it to 1.8375.
void SampleVoice::setPitch (float semitones) noexcept
{
    const float ratio = sampleRate / engineRate;
    step = static_cast<double> (ratio) * static_cast<double> (std::pow (2.0f, semitones / 12.0f));
    // Written as a negation so that a NaN is caught along with zero; a step of 0 would hold the
    // voice on one frame.
    if (! (step > 0.0))
        step = 1.0;
}

// A voice still waiting on its start delay has made no sound, so it is stopped outright instead of
// faded. A second release during the fade is ignored, which keeps the fade from starting over.
void SampleVoice::release() noexcept
{
    if (startDelay > 0)
    {
        stop();
        return;
    }
    if (isActive() && ! releasing)
    {
        releasing = true;
        releaseLevel = 1.0f;
    }
}

// Offsets count from the start of the next rendered block. A release that falls at or before a
// delayed start is dropped, so it cannot cancel that start. Otherwise the earliest one wins: 200
// followed by 120 leaves 120, and a later 300 changes nothing.
void SampleVoice::scheduleRelease (std::int32_t offset) noexcept
{
    if (startDelay > 0 && startDelay >= offset)
        return;
    if (offset <= 0)
        release();
    else if (pendingRelease < 0 || offset < pendingRelease)
        pendingRelease = offset;
}

// Silences the voice at once, without a fade. The region never ends past length, so at this
// position no frame is left to play.
void SampleVoice::stop() noexcept
{
    position = static_cast<double> (length);
    releasing = false;
    startDelay = 0;
    pendingRelease = -1;
}

void SampleVoice::reset() noexcept
{
    stop();
    envelope = 1.0f;
    releaseLevel = 1.0f;
}

// Makes a scheduled release exact to the sample. With 100 pending and a block of 256, 100 samples
// are rendered, the release begins and 156 follow. With 300 pending the block is rendered whole
// and 44 remain. A release exactly at count becomes 0 and takes effect on the next block's first
// sample.
void SampleVoice::renderBlock (float* out, int count) noexcept
{
    if (pendingRelease >= 0)
    {
        if (pendingRelease < count)
        {
            const int first = pendingRelease;
            render (out, first);
            pendingRelease = -1;
            release();
            render (out + first, count - first);
            return;
        }
        pendingRelease -= count;
    }
    render (out, count);
}

// Tells whether the whole block can be added as plain interpolation at unit step, and if so gives
// the first frame and the fraction shared by its samples. It changes nothing in the voice, and the
// outputs are written only when the answer is true.
bool SampleVoice::steadyBlock (int count, const float*& from, float& frac, bool& whole) const noexcept
{
    // renderBlock's and renderOneShot's own tests for a block taken whole by
    // the steady part's unit-step loop.
    if (count <= 0 || ! isActive() || startDelay > 0 || (pendingRelease >= 0 && pendingRelease < count)
        || reverse || loopMode != 0 || releasing || ! (envelope >= 1.0f) || step != 1.0
        || ! (position >= 0.0 && position < 4.0e15))
        return false;
    // The same bound as in renderOneShot; the two must change together. With 1000 frames, the
    // region ending there and a tail of 100 it is 898.9, so a block of 256 from position 600 (last
    // read 855) is steady, and one from 700 (last read 955) is not.
    const double steadyEnd = std::min (regionEnd - static_cast<double> (tail) * 1.001 - 1.0,
                                       static_cast<double> (length) - 1.0);
    if (! (position + static_cast<double> (count - 1) < steadyEnd))
        return false;
    const auto i0 = static_cast<std::int32_t> (position);
    from = data + i0;
    frac = static_cast<float> (position - static_cast<double> (i0));
    // Needs both conditions: a zero fraction alone would not do, because an infinite or NaN
    // neighbour would still affect the full interpolation.
    whole = frac == 0.0f && boundedFrames;
    return true;
}

// The bookkeeping of renderBlock for a block that addSteadyBlocks has already summed. It relies on
// steadyBlock having returned true for the same count: a pending release is then at least count
// and cannot drop below 0 here.
void SampleVoice::passSteadyBlock (int count) noexcept
{
    if (pendingRelease >= 0)
        pendingRelease -= count;
    position += static_cast<double> (count);
}

void SampleVoice::render (float* out, int count) noexcept
{
    if (! isActive() || count <= 0)
        return;

    // Delayed samples leave the output untouched, since rendering only adds. A delay of 100 in
    // blocks of 64 skips the first block and 36 samples of the second, whose other 28 are
    // rendered.
    if (startDelay > 0)
    {
        const int skip = std::min (startDelay, count);
        startDelay -= skip;
        out += skip;
        count -= skip;
        if (count <= 0)
            return;
    }

    // A reversed one-shot takes the looped path too, with mode 0, where it ends after a single
    // pass.
    if (reverse || loopMode != 0)
        renderLooped (out, count);
    else
        renderOneShot (out, count);
}

// Moves between a steady part and an exact per-sample path. Position, envelope and release level
// are written back on each way out, so the next block resumes from them.
void SampleVoice::renderOneShot (float* out, int count) noexcept
{
    const float* const d = data;
    int k = 0;

    // Steady part: fully attacked, not releasing, clear of the tail fade and
    // of the last frame, so each sample is one interpolation and one gain.
    // The bound keeps a margin so the exact path below takes every sample
    // whose tail factor could round below 1. The exact path hands back here
    // once an attack ends inside the block (at most once a block).
    bool attacking = ! releasing && envelope < 1.0f;
    for (;;)
    {
        if (! releasing && envelope >= 1.0f)
        {
            const double steadyEnd = std::min (regionEnd - static_cast<double> (tail) * 1.001 - 1.0,
                                               static_cast<double> (length) - 1.0);
            double pos = position;
            const double inc = step;
            const float g = gain;
            if (inc == 1.0 && pos >= 0.0 && pos < 4.0e15)
            {
                // At the sample's own rate the position moves by whole frames
                // (exactly, in double), so the frame index counts up by one and the
                // fraction stays: the same sums, as one loop over neighbours.
                const double room = steadyEnd - pos;
                // Estimates how many samples start below steadyEnd: a room of 10.5 gives 11, at
                // distances 0 to 10. Room is compared with the remaining count before the cast, so
                // a huge value never reaches the int conversion.
                int n = room > 0.0 ? (room < static_cast<double> (count - k) ? static_cast<int> (std::ceil (room)) : count - k) : 0;
                // The subtraction behind room may have rounded, so the two loops adjust n until it
                // agrees with the test that the scalar loop below makes.
                while (n > 0 && pos + static_cast<double> (n - 1) >= steadyEnd)
                    --n;
                while (n < count - k && pos + static_cast<double> (n) < steadyEnd)
                    ++n;
                const auto i0 = static_cast<std::int32_t> (pos);
                const auto frac = static_cast<float> (pos - static_cast<double> (i0));
                const float* const from = d + i0;
                float* const to = out + k;
                int j = 0;
    #if defined(__SSE2__)
                if (zem::dsp::cpu::hasAvx2())
                    j = addSteadyEights (from, to, n, frac, g);
                // Four at a time, each lane the scalar sum's own operations.
                const __m128 f = _mm_set1_ps (frac), gain4 = _mm_set1_ps (g);
                for (; j + 4 <= n; j += 4)
                {
                    const __m128 a = _mm_loadu_ps (from + j), b = _mm_loadu_ps (from + j + 1);
                    const __m128 v = _mm_mul_ps (_mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), f)), gain4);
                    _mm_storeu_ps (to + j, _mm_add_ps (_mm_loadu_ps (to + j), v));
                }
    #endif
                for (; j < n; ++j)
                    to[j] += (from[j] + (from[j + 1] - from[j]) * frac) * g;
                k += n;
                pos += static_cast<double> (n);
            }
            // Serves steps other than 1. After the unit-step branch one of its two bounds has
            // already been reached, so it adds nothing twice.
            for (; k < count && pos < steadyEnd; ++k)
            {
                const auto i = static_cast<std::int32_t> (pos);
                const auto frac = static_cast<float> (pos - static_cast<double> (i));
                out[k] += (d[i] + (d[i + 1] - d[i]) * frac) * g;
                pos += inc;
            }
            position = pos;
        }

        // The envelope moves per output sample but the attack is in frames, hence the step in the
        // quotient: 480 frames at step 2 take 240 samples.
        const float attackStep = attack > 0.0f ? static_cast<float> (step / static_cast<double> (attack)) : 0.0f;
        const float tailFactor = tail > 0.0f ? 1.0f / tail : 0.0f;
        bool handBack = false;

        // The recurrences in locals (the output's stores may not touch them), stored on the way out.
        double at = position;
        float level = envelope, declick = releaseLevel;
        const double inc = step, endAt = regionEnd;
        const float g = gain, fadeOut = tail;
        const bool letGo = releasing;
        const auto leave = [&] { position = at; envelope = level; releaseLevel = declick; };
        for (; k < count; ++k)
        {
            const auto remaining = static_cast<float> (endAt - at);
            // The region is used up, and the rest of the block stays as it was. The negated test
            // also stops on NaN.
            if (! (remaining > 0.0f))
            {
                leave();
                return;
            }

            const auto i = static_cast<std::int32_t> (at);
            float value = d[i];
            // The sample's last frame has no neighbour to interpolate towards, so it is held.
            if (i + 1 < length)
                value += (d[i + 1] - d[i]) * static_cast<float> (at - static_cast<double> (i));
            // Linear fade over the last tail frames: with a tail of 100 and 25 frames remaining
            // the factor is 0.25.
            if (fadeOut > 0.0f)
                value *= std::clamp (remaining * tailFactor, 0.0f, 1.0f);

            at += inc;
            // Raised before it is applied, so the first sample of an attack already has one step
            // of level. The release level is lowered after use, so the first released sample still
            // has its full level.
            if (level < 1.0f)
                level = std::min (1.0f, level + attackStep);

            out[k] += value * g * level * (letGo ? declick : 1.0f);

            if (letGo)
            {
                declick = std::max (0.0f, declick - releaseStep);
                if (declick <= 0.0f)
                {
                    // leave has to run first, because it would otherwise write the local position
                    // over whatever end sets there.
                    leave();
                    end();
                    return;
                }
            }
            else if (attacking && level >= 1.0f)
            {
                // The steady part gives the exact path's values from here on.
                attacking = false;
                handBack = true;
                // The break skips the loop's own increment. Without this the sample just written
                // would be added to a second time by the steady part.
                ++k;
                break;
            }
        }
        leave();
        if (! handBack)
            return;
    }
}

// Plays by an offset that counts from the region's first frame, or from its last when reversed.
// Mode 0 ends at span, mode 1 wraps there and mode 2 turns at either end. Both fades are computed
// from the offset rather than from envelope, so they come round again on each pass.
void SampleVoice::renderLooped (float* out, int count) noexcept
{
    const float* const d = data;
    const double span = regionEnd - regionStart;
    // Offset of the last frame: a region of 100 to 200 has a span of 100 and a last offset of 99.
    // A single-frame region gives 0.
    const double lastOffset = std::max (0.0, span - 1.0);
    const float attackFactor = attack > 0.0f ? 1.0f / attack : 0.0f;
    const float tailFactor = tail > 0.0f ? 1.0f / tail : 0.0f;
    const bool fadeIn = attack > 0.0f;
    const bool fadeOut = tail > 0.0f;
    const auto lastFrame = length - 1;
    // Read position = origin + sense x loop offset.
    const double origin = reverse ? regionStart + lastOffset : regionStart;
    const double sense = reverse ? -1.0 : 1.0;
    const bool pingPong = loopMode == 2;
    const bool wraps = loopMode == 1;

    // The playhead (position) is only read between blocks, so it is worked
    // out once on the way out.
    const auto leave = [&]
    {
        // A wrapping loop may rest between lastOffset and span, so the offset is limited to keep
        // the playhead on a frame of the region.
        const double played = std::min (loopOffset, lastOffset);
        position = reverse ? regionStart + lastOffset - played : regionStart + played;
    };

    int k = 0;
    if (! releasing && ! finishLoops)
    {
        // Held and not finishing: the same steps as below without the release
        // and finish branches, each fade in or out only where it is set.
        // Offsets whose fade factors round to exactly 1 (with a margin for the
        // float products) and from which a step of either sign wraps or turns
        // nowhere: the flat part of the region.
        const double reach = std::abs (step) + 2.0;
        // With a step of 1 the reach is 3, so an attack of 100 frames gives a flat part from
        // 104.1.
        const double flatFrom = (fadeIn ? static_cast<double> (attack) * 1.001 + 1.0 : 0.0) + reach;
        // For a span of 1000, a tail of 100 and a reach of 3 this is 895.9. In a short region
        // flatTo can fall below flatFrom; no offset then counts as flat and each sample takes the
        // full steps.
        const double flatTo = std::min (fadeOut ? span - static_cast<double> (tail) * 1.001 - 1.0 : span, lastOffset) - reach;
        // A region within the sample: a flat read lies between its first
        // frame + reach and its end - 1 - reach, clear of the sample's last frame.
        const bool regionInside = regionStart >= 0.0 && regionEnd <= static_cast<double> (length);
        // Samples from offset, moving by inc, that all start inside the flat part.
        const auto flatSamples = [=] (double offset, double inc) noexcept
        {
            // Outside the flat part, or with a step of 0 that would divide by zero, nothing is
            // skipped.
            if (! (offset >= flatFrom && offset <= flatTo && std::abs (inc) > 0.0))
                return 0;
            const double room = inc > 0.0 ? (flatTo - offset) / inc : (offset - flatFrom) / -inc;
            // One sample fewer than fits, as a margin for rounding: a room of 695.9 gives 694. The
            // limit keeps the int conversion in range.
            return room < 1.0e9 ? std::max (0, static_cast<int> (room) - 1) : 0;
        };
        // The two tags settle at compile time which fades are applied, so the inner loop tests
        // neither. Returns true when a voice that neither wraps nor turns has passed its span.
        const auto run = [&] (auto withFadeIn, auto withFadeOut) noexcept
        {
            constexpr bool fadesIn = decltype (withFadeIn)::value, fadesOut = decltype (withFadeOut)::value;
            const float g = gain;
            double offset = loopOffset, sign = direction; // kept in registers through the loop
            bool ends = false;
            while (k < count && ! ends)
            {
                // Fixed for one round of the outer loop, which is why each turn below breaks out
                // after changing the sign.
                const double inc = step * sign;
                // Flat stretch: both fade factors exactly 1 and no wrap or
                // turn within reach, so each sample is the body below with
                // those steps left out (the same values).
                int n = std::min (flatSamples (offset, inc), count - k);
                if (regionInside)
                {
                    // Every frame read lies in the region, short of its last
                    // frame: the clamp and the last-frame check change nothing.
                    for (; n > 0; --n, ++k)
                    {
                        const double readPos = origin + sense * offset;
                        const auto i = static_cast<std::int32_t> (readPos);
                        out[k] += (d[i] + (d[i + 1] - d[i]) * static_cast<float> (readPos - static_cast<double> (i))) * g;
                        offset += inc;
                    }
                }
                // Used for a region that is not wholly inside the sample; otherwise the loop above
                // has already brought n to 0.
                for (; n > 0; --n, ++k)
                {
                    const double readPos = origin + sense * offset;
                    const auto i = std::clamp (static_cast<std::int32_t> (readPos), 0, lastFrame);
                    float value = d[i];
                    if (i < lastFrame)
                        value += (d[i + 1] - d[i]) * static_cast<float> (readPos - static_cast<double> (i));
                    out[k] += value * g;
                    offset += inc;
                }
                for (; k < count; ++k)
                {
                    const double readPos = origin + sense * offset;
                    const auto i = std::clamp (static_cast<std::int32_t> (readPos), 0, lastFrame);
                    float value = d[i];
                    if (i < lastFrame)
                        value += (d[i + 1] - d[i]) * static_cast<float> (readPos - static_cast<double> (i));
                    if constexpr (fadesIn)
                        value *= std::clamp (static_cast<float> (offset) * attackFactor, 0.0f, 1.0f);
                    if constexpr (fadesOut)
                        value *= std::clamp (static_cast<float> (span - offset) * tailFactor, 0.0f, 1.0f);
                    out[k] += value * g;
                    offset += inc;

                    if (! pingPong)
                    {
                        if (offset >= span)
                        {
                            if (! wraps)
                            {
                                ends = true; // the voice ends
                                break;
                            }
                            // Takes off whole spans, so a step longer than the region still lands
                            // inside it: 250.5 with a span of 100 becomes 50.5.
                            offset -= span * std::floor (offset / span);
                        }
                    }
                    else if (offset > lastOffset)
                    {
                        // Folds the overshoot back: with a last offset of 99, 100.5 becomes 97.5.
                        // The floor of 0 covers a step longer than the region.
                        offset = std::max (0.0, 2.0 * lastOffset - offset);
                        sign = -1.0;
                        // Counts the sample just written, since the break passes over the loop's
                        // increment.
                        ++k;
                        break;
                    }
                    else if (offset < 0.0)
                    {
                        offset = std::min (lastOffset, -offset);
                        sign = 1.0;
                        ++k;
                        break;
                    }
                    if (offset >= flatFrom && offset <= flatTo)
                    {
                        ++k; // back into a flat stretch
                        break;
                    }
                }
            }
            // The locals go back to the members before returning, as leave derives the playhead
            // from loopOffset.
            loopOffset = offset;
            direction = sign;
            return ends;
        };
        using yes = std::true_type;
        using no = std::false_type;
        const bool ended = fadeIn ? (fadeOut ? run (yes {}, yes {}) : run (yes {}, no {}))
                                  : (fadeOut ? run (no {}, yes {}) : run (no {}, no {}));
        if (ended)
        {
            end();
            return;
        }
        leave();
        return;
    }

    // The general path, for a voice that is releasing or finishing its loops. It takes the same
    // steps as above, with the release level and the finishing rules added.
    for (; k < count; ++k)
    {
        const double readPos = origin + sense * loopOffset;
        const auto i = std::clamp (static_cast<std::int32_t> (readPos), 0, lastFrame);
        float value = d[i];
        if (i < lastFrame)
            value += (d[i + 1] - d[i]) * static_cast<float> (readPos - static_cast<double> (i));
        if (fadeIn)
            value *= std::clamp (static_cast<float> (loopOffset) * attackFactor, 0.0f, 1.0f);
        if (fadeOut)
            value *= std::clamp (static_cast<float> (span - loopOffset) * tailFactor, 0.0f, 1.0f);

        out[k] += value * gain * (releasing ? releaseLevel : 1.0f);

        loopOffset += step * direction;

        // A finishing voice on its way back ends at the region's start instead of turning again.
        // Only ping-pong makes the direction negative; reversed playback counts its offset upwards
        // too.
        if (finishLoops && direction < 0.0)
        {
            if (loopOffset <= 0.0)
            {
                end();
                return;
            }
        }
        else if (! pingPong || finishLoops)
        {
            if (loopOffset >= span)
            {
                // A finishing loop completes the pass it is in and ends at span instead of
                // wrapping.
                if (wraps && ! finishLoops)
                {
                    loopOffset -= span * std::floor (loopOffset / span);
                }
                else
                {
                    end();
                    return;
                }
            }
        }
        else if (loopOffset > lastOffset)
        {
            // The same fold as in the held path, reached only by a ping-pong voice that is not
            // finishing.
            loopOffset = std::max (0.0, 2.0 * lastOffset - loopOffset);
            direction = -1.0;
        }
        else if (loopOffset < 0.0)
        {
            loopOffset = std::min (lastOffset, -loopOffset);
            direction = 1.0;
        }

        // Runs after the wrap and turn handling, so a released loop goes on repeating under the
        // fade until the level reaches 0.
        if (releasing)
        {
            releaseLevel = std::max (0.0f, releaseLevel - releaseStep);
            if (releaseLevel <= 0.0f)
            {
                end();
                return;
            }
        }
    }
    leave();
}

} // namespace zem::tovens
