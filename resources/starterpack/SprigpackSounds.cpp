// The starter pack's drum sounds. Each is classic synthesis in a few lines:
// kicks and toms are sine sweeps, snares and claps filtered noise over a
// tone, hats, tambourine and cowbell clusters of square waves or band-passed
// noise, brushes and the flam short noise bursts. All of it is deterministic:
// a fixed-seed xorshift generator for the noise, double arithmetic, no clock.
//
// Every sound goes through the same finish: a DC blocker, a raised-cosine
// fade over its last 12 % (so it ends on an exact zero, without a click), and
// a gain that puts its peak at -1 dBFS.

#include "resources/starterpack/SprigpackSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace zem::sprigpack
{
namespace
{
    // Synthesises sixteen mono drum hits as arrays of samples. renderSounds calls one maker per
    // sound; the maker sets up its oscillators, noise and filters as locals, render calls its
    // voice once per frame with the time in seconds, and finish cleans and scales the result. The
    // noise, filters and oscillators keep state between calls, so a voice must run exactly once
    // per frame and in time order. That state is built afresh in each maker, so no sound depends
    // on those rendered before it.
    constexpr double pi = 3.14159265358979323846;
    constexpr double rate = sampleRate;

    /** White noise in -1..1 from a 32-bit xorshift with a fixed seed. */
    class Noise
    {
    public:
        // A xorshift state of zero stays zero for good, which next() would turn into a constant
        // -1, so a zero seed is replaced.
        explicit Noise (std::uint32_t seed) noexcept : state (seed != 0 ? seed : 0x9e3779b9u) {}
        double next() noexcept
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The divisor is half of 2^32 - 1, so the largest state, 4294967295, gives 2 - 1 = 1
            // and a state of 1 lands just above -1.
            return static_cast<double> (state) / 2147483647.5 - 1.0;
        }

    private:
        std::uint32_t state;
    };

    /** A second-order filter after the well-known cookbook formulas. */
    class Biquad
    {
    public:
        enum class Shape { lowPass, highPass, bandPass };

        // The coefficients are fixed here for the filter's life. `hz` must lie between 0 and half
        // the sample rate and `q` above 0; past half the rate the sine turns negative, alpha with
        // it, and the filter becomes unstable.
        Biquad (Shape shape, double hz, double q) noexcept
        {
            const double w = 2.0 * pi * hz / rate;
            const double alpha = std::sin (w) / (2.0 * q);
            const double c = std::cos (w);
            double b0 = 0, b1 = 0, b2 = 0;
            switch (shape)
            {
                case Shape::lowPass:  b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; break;
                case Shape::highPass: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; break;
                // With b0 = alpha the gain at the centre frequency is 1 whatever `q` is, so `q`
                // changes only the width of the band.
                case Shape::bandPass: b0 = alpha; b1 = 0; b2 = -alpha; break;
            }
            const double a0 = 1 + alpha;
            // Dividing everything by a0 once spares process() a division per sample.
            nb0 = b0 / a0; nb1 = b1 / a0; nb2 = b2 / a0;
            na1 = -2 * c / a0; na2 = (1 - alpha) / a0;
        }

        double process (double x) noexcept
        {
            const double y = nb0 * x + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
            // The older values must move first: setting x1 before x2 would lose the sample from
            // two frames back.
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }

    private:
        double nb0 = 0, nb1 = 0, nb2 = 0, na1 = 0, na2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    // A `q` of 0.707, about 1/sqrt(2), gives the flattest pass band, without a bump at the
    // cut-off.
    Biquad lowPass (double hz, double q = 0.707) { return { Biquad::Shape::lowPass, hz, q }; }
    Biquad highPass (double hz, double q = 0.707) { return { Biquad::Shape::highPass, hz, q }; }
    Biquad bandPass (double hz, double q) { return { Biquad::Shape::bandPass, hz, q }; }

    /** exp(-t / tau) for t >= 0, else 0: a hit that starts at t = 0. */
    double decay (double t, double tauSeconds) noexcept
    {
        // The zero branch lets callers pass `t - at` for a hit that starts later. Without it the
        // exponential would exceed 1 before the hit: 28.5 ms early with a tau of 0.11 s it would
        // be about 1.3.
        return t < 0.0 ? 0.0 : std::exp (-t / tauSeconds);
    }

    double square (double phase) noexcept
    {
        // The phase counts cycles, not radians, and must not be negative: 3.25 gives 1 and 3.75
        // gives -1.
        return std::fmod (phase, 1.0) < 0.5 ? 1.0 : -1.0;
    }

    /** A sine whose frequency falls from `startHz` to `endHz` with time constant `sweepTau`. */
    class Sweep
    {
    public:
        Sweep (double startHz, double endHz, double sweepTau) noexcept : from (startHz), to (endHz), tau (sweepTau) {}
        double next (double t) noexcept
        {
            const double value = std::sin (phase);
            // The phase adds up the momentary frequency frame by frame, so the pitch glides
            // without jumps. For 175 to 47 Hz with a tau of 0.038 s, the frequency at t = 0.038 is
            // 47 + 128 * 0.368, about 94 Hz. The value is read before the step, so the first
            // sample is 0.
            phase += 2.0 * pi * (to + (from - to) * std::exp (-t / tau)) / rate;
            return value;
        }

    private:
        double from, to, tau, phase = 0.0;
    };

    /** The six detuned squares of the classic analogue hat, as phases in cycles. */
    class MetalCluster
    {
    public:
        explicit MetalCluster (double scale) noexcept
        {
            constexpr std::array<double, 6> base { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
            // Cycles per frame: 205.3 Hz at scale 1 is about 0.0043. The scale moves all six
            // together and keeps their ratios.
            for (std::size_t i = 0; i < base.size(); ++i)
                step[i] = base[i] * scale / rate;
        }
        double next() noexcept
        {
            double sum = 0.0;
            for (std::size_t i = 0; i < phase.size(); ++i)
            {
                sum += square (phase[i]);
                phase[i] += step[i];
            }
            return sum / 6.0;
        }

    private:
        // The phases grow without wrapping, since square() looks only at the fraction. All start
        // at 0, so the first output is 6 / 6 = 1.
        std::array<double, 6> step {}, phase {};
    };

    using Voice = std::function<double (double t)>;

    // Time is computed from the frame index, so no rounding error builds up. The voices capture
    // their maker's locals by reference, which is valid because render has finished with the voice
    // before the maker returns.
    std::vector<double> render (double seconds, const Voice& voice)
    {
        const auto frames = static_cast<std::size_t> (seconds * rate);
        std::vector<double> out (frames);
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = voice (static_cast<double> (i) / rate);
        return out;
    }

    /** DC blocker, end fade to an exact zero, peak at -1 dBFS. */
    std::vector<double> finish (std::vector<double> x)
    {
        // The blocker's corner lies near 12 Hz, which makes r about 0.9984; the closer r is to 1,
        // the lower the corner.
        const double r = 1.0 - 2.0 * pi * 12.0 / rate;
        double prevIn = 0.0, prevOut = 0.0;
        for (auto& s : x)
        {
            const double y = s - prevIn + r * prevOut;
            // `s` refers into the buffer, so the unfiltered value must be saved before the output
            // overwrites it; the next difference needs the raw input.
            prevIn = s;
            prevOut = y;
            s = y;
        }

        const auto n = x.size();
        // A sound of 24000 frames fades over its last 2880.
        const auto fade = std::max<std::size_t> (n * 12 / 100, 2);
        for (std::size_t i = 0; i < fade; ++i)
        {
            const double pos = static_cast<double> (i + 1) / static_cast<double> (fade); // 0 < pos <= 1
            x[n - fade + i] *= 0.5 * (1.0 + std::cos (pi * pos));
        }
        x[n - 1] = 0.0;

        double peak = 0.0;
        for (auto s : x)
            peak = std::max (peak, std::abs (s));
        // A silent sound stays silent instead of being divided by zero.
        if (peak > 0.0)
            for (auto& s : x)
                s *= peakLevel / peak;
        return x;
    }

    // Soft clipping that keeps 0, 1 and -1 in place and lifts what lies between; with a drive of
    // 3, quiet input grows about threefold. Input beyond 1 can slightly exceed 1, but never 1 /
    // tanh(drive). The drive must not be 0, which would give 0 / 0.
    double shape (double x, double drive) noexcept
    {
        return std::tanh (drive * x) / std::tanh (drive);
    }

    //==========================================================================
    // The sounds

    std::vector<double> kick808()
    {
        Sweep body (175.0, 47.0, 0.038);
        Noise noise (0x808u);
        auto click = highPass (2500.0);
        return render (1.3, [&] (double t)
        {
            const double boom = body.next (t) * decay (t, 0.42);
            const double tick = click.process (noise.next()) * decay (t, 0.0015) * 0.35;
            // The tick is added after the clipping, so the loud boom does not squash it.
            return shape (boom, 1.6) + tick;
        });
    }

    /** Tone plus snare wires: the body of every snare here. */
    struct SnareVoice
    {
        // The tone settles on `toneHz` from 1.2 times as high: for 195 Hz it starts at 234 Hz, and
        // the overtone falls from about 341 to 312 Hz.
        SnareVoice (double toneHz, double wiresHz, double wiresTau, std::uint32_t seed)
            : tone (toneHz * 1.2, toneHz, 0.02), overtone (toneHz * 1.75, toneHz * 1.6, 0.02), noise (seed),
              wires (highPass (wiresHz)), wiresTop (lowPass (7500.0)), crack (bandPass (3800.0, 0.9)), tau (wiresTau)
        {
        }
        double next (double t)
        {
            // One noise sample feeds both the wires and the snap; a second call would advance the
            // generator twice per frame and give them unrelated noise.
            const double white = noise.next();
            const double body = tone.next (t) * decay (t, 0.05) * 0.55 + overtone.next (t) * decay (t, 0.03) * 0.25;
            const double snares = wiresTop.process (wires.process (white)) * decay (t, tau) * 0.75;
            const double snap = crack.process (white) * decay (t, 0.008) * 0.9;
            return body + snares + snap;
        }

        Sweep tone, overtone;
        Noise noise;
        Biquad wires, wiresTop, crack;
        double tau;
    };

    std::vector<double> trapSnare()
    {
        SnareVoice snare (195.0, 1200.0, 0.10, 0x51u);
        // Pushed into a soft clip: the crack stays, the body and wires come up.
        return render (0.5, [&] (double t) { return shape (snare.next (t), 3.0); });
    }

    std::vector<double> trapClap()
    {
        Noise noise (0xc1a9u);
        auto band = bandPass (1150.0, 1.1);
        auto band2 = bandPass (1500.0, 0.8);
        auto air = highPass (600.0);
        return render (0.55, [&] (double t)
        {
            // Three quick hands, then the one that rings.
            double env = 0.0;
            // Taking the maximum rather than the sum brings each hand back to 1 without stacking.
            // When the second starts at 9.5 ms, the first has fallen to about 0.1.
            for (double at : { 0.0, 0.0095, 0.019 })
                env = std::max (env, decay (t - at, 0.0042));
            env = std::max (env, decay (t - 0.0285, 0.11));
            return shape (air.process (band2.process (band.process (noise.next()))) * env * 2.0, 2.0);
        });
    }

    // `tau` is the decay time, `metalScale` shifts the cluster's pitch, and the two mix values
    // weigh squares against noise. They need not add up to 1, since finish sets the final level.
    std::vector<double> hat (double seconds, double tau, double metalScale, double metalMix, double noiseMix,
                             double highPassHz, std::uint32_t seed)
    {
        MetalCluster metal (metalScale);
        Noise noise (seed);
        auto band = bandPass (9500.0, 0.9);
        auto high = highPass (highPassHz);
        // The same high-pass twice gives a steeper slope. It takes two objects because each filter
        // keeps its own history.
        auto high2 = highPass (highPassHz);
        return render (seconds, [&] (double t)
        {
            const double source = metal.next() * metalMix + noise.next() * noiseMix;
            return high2.process (high.process (band.process (source) + source * 0.25)) * decay (t, tau);
        });
    }

    std::vector<double> dirtyStick()
    {
        Sweep tone (520.0, 420.0, 0.01);
        Noise noise (0x571cu);
        auto rim = bandPass (2500.0, 1.3);
        auto top = lowPass (9000.0);
        return render (0.35, [&] (double t)
        {
            const double white = noise.next();
            const double click = std::sin (2.0 * pi * 1800.0 * t) * decay (t, 0.004);
            const double body = tone.next (t) * decay (t, 0.03) * 0.6;
            const double rattle = rim.process (white) * decay (t, 0.06) * 1.4;
            // Clipping creates new overtones, so the low-pass follows it to dull them.
            return top.process (shape (click + body + rattle, 3.5));
        });
    }

    std::vector<double> bitSnare()
    {
        SnareVoice snare (240.0, 1000.0, 0.09, 0xb175u);
        // Held for five frames (9.6 kHz) and cut to 5 bits: the crushed sound of an old sampler.
        double held = 0.0;
        int count = 0;
        return render (0.4, [&] (double t)
        {
            // The snare advances on every frame even though only every fifth value is used;
            // otherwise its pitch and noise would run at a fifth of their speed.
            const double x = snare.next (t);
            if (count++ % 5 == 0)
                held = std::round (std::clamp (x * 0.7, -1.0, 1.0) * 15.0) / 15.0;
            return held;
        });
    }

    // `riseHz` is how far above `lowHz` the sweep starts, so 82 and 60 fall from 142 to 82 Hz. The
    // partial sits half as high again and dies away in less than half the time.
    std::vector<double> tom (double seconds, double lowHz, double riseHz, double tau, std::uint32_t seed)
    {
        Sweep body (lowHz + riseHz, lowHz, 0.07);
        Sweep partial ((lowHz + riseHz) * 1.5, lowHz * 1.5, 0.07);
        Noise noise (seed);
        auto skin = lowPass (3000.0);
        return render (seconds, [&] (double t)
        {
            const double hit = skin.process (noise.next()) * decay (t, 0.01) * 0.3;
            return body.next (t) * decay (t, tau) + partial.next (t) * decay (t, tau * 0.45) * 0.2 + hit;
        });
    }

    std::vector<double> dirtyKick()
    {
        Sweep body (250.0, 52.0, 0.025);
        Noise noise (0xd1e7u);
        auto grit = lowPass (4000.0);
        auto top = lowPass (7000.0);
        return render (0.7, [&] (double t)
        {
            const double boom = body.next (t) * decay (t, 0.17);
            const double dirt = grit.process (noise.next()) * decay (t, 0.02) * 0.35;
            // Unlike in kick808, the noise goes through the clipping together with the boom, so
            // the two distort each other.
            return top.process (shape (boom + dirt, 4.5));
        });
    }

    std::vector<double> glassWoodBlock()
    {
        Noise noise (0x610cu);
        auto knock = bandPass (3000.0, 1.5);
        return render (0.3, [&] (double t)
        {
            const double wood = std::sin (2.0 * pi * 1180.0 * t) * decay (t, 0.04)
                                + std::sin (2.0 * pi * 2950.0 * t) * decay (t, 0.025) * 0.45;
            const double glass = std::sin (2.0 * pi * 4630.0 * t) * decay (t, 0.07) * 0.22
                                 + std::sin (2.0 * pi * 6710.0 * t) * decay (t, 0.05) * 0.1;
            return wood + glass + knock.process (noise.next()) * decay (t, 0.002) * 0.6;
        });
    }

    std::vector<double> tambourine()
    {
        Noise noise (0x7a3bu);
        auto band = bandPass (7500.0, 1.2);
        auto high = highPass (5000.0);
        return render (0.4, [&] (double t)
        {
            // The jingles: a few quick collisions on the shaken frame.
            double env = 0.0;
            // The collisions are summed, so each one adds to what is left of those before it,
            // about 0.31 of the first when the second starts.
            for (double at : { 0.0, 0.007, 0.015, 0.024, 0.036 })
                env += decay (t - at, 0.006);
            env = 0.45 * env + decay (t, 0.09);
            const double ring = (std::sin (2.0 * pi * 5300.0 * t) + std::sin (2.0 * pi * 6900.0 * t)
                                 + std::sin (2.0 * pi * 8800.0 * t) + std::sin (2.0 * pi * 10500.0 * t))
                                * decay (t, 0.05) * 0.08;
            // The envelope sits between the two filters, so the high-pass also removes the low
            // thumps its sudden steps cause.
            return high.process (band.process (noise.next()) * env) + ring;
        });
    }

    std::vector<double> warmCowbell()
    {
        auto band = bandPass (700.0, 1.4);
        auto warm = lowPass (3500.0);
        double a = 0.0, b = 0.0;
        return render (0.5, [&] (double t)
        {
            const double tone = square (a) + square (b);
            a += 562.0 / rate;
            b += 845.0 / rate;
            // The weights add up to 1 at the strike; the quick part then falls away and leaves the
            // longer ring.
            const double env = 0.6 * decay (t, 0.012) + 0.4 * decay (t, 0.14);
            return warm.process (band.process (tone)) * env;
        });
    }

    std::vector<double> brushes()
    {
        Noise noise (0xb205u);
        auto band = bandPass (3500.0, 0.6);
        auto soft = lowPass (6000.0);
        return render (0.45, [&] (double t)
        {
            // The bristles land, then sweep on a little.
            const double env = 0.8 * decay (t, 0.012) + 0.35 * decay (t, 0.15) * (1.0 - decay (t, 0.02));
            return soft.process (band.process (noise.next())) * env;
        });
    }

    std::vector<double> hardFlam()
    {
        // Different seeds keep the two strokes from sharing the same noise.
        SnareVoice grace (205.0, 1200.0, 0.06, 0xf1a0u);
        SnareVoice main (205.0, 1200.0, 0.11, 0xf1a1u);
        constexpr double gap = 0.03;
        return render (0.5, [&] (double t)
        {
            const double soft = grace.next (t) * 0.5;
            // The main stroke is not advanced before the gap, so at frame 1440 it begins with
            // fresh state at its own time 0.
            const double hard = t >= gap ? main.next (t - gap) : 0.0;
            return shape (soft + hard, 2.0);
        });
    }
} // namespace

// The order is the pad order: the kit generator looks up levels, reverb sends and mute groups by
// the same index, and the names become the WAV file names. Reordering or renaming here has to be
// matched there.
const std::array<const char*, 16>& soundNames() noexcept
{
    static constexpr std::array<const char*, 16> names {
        "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "HiHat Real Open 1", "Snare Dirty Stick",
        "Bit Snare", "Floor Tom", "High Tom", "Dirty Kick", "Glass Wood Block", "Tambourine Close",
        "HiHat Clean 1", "Warm Cowbell", "Brushes", "Hard Flam"
    };
    return names;
}

std::vector<Sound> renderSounds()
{
    // Entry i must make the sound that soundNames() lists at i; nothing checks this. A missing
    // entry would leave an empty function, which throws when called.
    const std::array<std::function<std::vector<double>()>, 16> makers {
        kick808,
        trapSnare,
        trapClap,
        [] { return hat (0.15, 0.02, 1.0, 1.0, 0.35, 7000.0, 0x4a71u); },
        [] { return hat (0.8, 0.22, 1.0, 0.6, 0.7, 6500.0, 0x09e1u); },
        dirtyStick,
        bitSnare,
        [] { return tom (0.9, 82.0, 60.0, 0.28, 0xf700u); },
        [] { return tom (0.7, 185.0, 90.0, 0.2, 0x4170u); },
        dirtyKick,
        glassWoodBlock,
        tambourine,
        [] { return hat (0.3, 0.05, 1.3, 1.0, 0.1, 8000.0, 0xc1e4u); },
        warmCowbell,
        brushes,
        hardFlam,
    };

    std::vector<Sound> sounds;
    for (std::size_t i = 0; i < makers.size(); ++i)
        sounds.push_back ({ soundNames()[i], finish (makers[i]()) });
    return sounds;
}

} // namespace zem::sprigpack
