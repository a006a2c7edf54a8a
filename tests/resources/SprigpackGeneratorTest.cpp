// The starter pack as the build makes it: the generator run twice writes the
// same bytes, the embedded archive is exactly its archive, and the sixteen
// sounds read back by libsndfile are what a drum pack needs (named for the
// pads, 48 kHz 24-bit, loud but not clipping, no DC, hit at once, ending on
// an exact zero). libebur128 checks that the default kit's levels balance.
#include "resources/starterpack/EmbeddedStarterPack.h"

#include <juce_core/juce_core.h>

#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// The path is compiled in by the build; the fixture checks that the program is there before it
// runs it.
const juce::File generator { ZEM_SPRIGPACK_GENERATOR };

// The order matters: the index is the pad number, and the archive's entries and the kit's pads are
// both checked against it.
const char* const padNames[] {
    "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "HiHat Real Open 1", "Snare Dirty Stick",
    "Bit Snare", "Floor Tom", "High Tom", "Dirty Kick", "Glass Wood Block", "Tambourine Close",
    "HiHat Clean 1", "Warm Cowbell", "Brushes", "Hard Flam"
};

struct Mono
{
    // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
    SF_INFO info {};
    std::vector<float> samples;
};

// A file that cannot be opened gives empty samples and not a failure here, so callers check for
// that before they measure anything.
Mono readWav (const juce::File& file)
{
    Mono m;
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &m.info);
    if (sf == nullptr)
        return m;
    m.samples.resize ((size_t) (m.info.frames * m.info.channels));
    sf_readf_float (sf, m.samples.data(), m.info.frames);
    sf_close (sf);
    return m;
}

/** Crossings per second over [from, to) seconds: a rough pitch or brightness. */
double crossingsPerSecond (const Mono& m, double from, double to)
{
    const auto a = (size_t) (from * m.info.samplerate);
    // The window is cut at the end of the sound. A window wholly past the end counts nothing and
    // gives a rate of 0.
    const auto b = std::min (m.samples.size(), (size_t) (to * m.info.samplerate));
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        crossings += (m.samples[i - 1] < 0.0f) != (m.samples[i] < 0.0f) ? 1 : 0;
    // A steady tone crosses zero twice per cycle, so 50 Hz comes out near 100.
    return crossings / (to - from);
}

/** The loudest 400 ms (EBU R128 momentary loudness) of one hit at `gain`. */
double loudestMomentary (const Mono& m, double gain)
{
    auto* st = ebur128_init (1, (unsigned long) m.info.samplerate, EBUR128_MODE_M);
    // Counts the single channel as if both speakers played it, which is how a mono hit is heard;
    // that reads 3 LU higher than one speaker alone.
    ebur128_set_channel (st, 0, EBUR128_DUAL_MONO);
    // Half a second of silence follows the hit, so the 400 ms window can also slide over sounds
    // shorter than itself.
    std::vector<float> scaled (m.samples.size() + (size_t) m.info.samplerate / 2, 0.0f);
    for (size_t i = 0; i < m.samples.size(); ++i)
        scaled[i] = (float) (m.samples[i] * gain);
    double loudest = -200.0;
    // Frames go in 480 at a time, 10 ms at 48 kHz, and the loudness is read after each step so the
    // loudest position is not missed. The last step may be shorter.
    for (size_t i = 0; i < scaled.size(); i += 480)
    {
        ebur128_add_frames_float (st, scaled.data() + i, std::min<size_t> (480, scaled.size() - i));
        double now = -200.0;
        // Silence has a loudness of minus infinity; such readings are left out and the -200 start
        // value stands.
        if (ebur128_loudness_momentary (st, &now) == EBUR128_SUCCESS && std::isfinite (now))
            loudest = std::max (loudest, now);
    }
    ebur128_destroy (&st);
    return loudest;
}

// The generator takes three targets: the pack folder, the archive and the C++ source that embeds
// it.
bool runGenerator (const juce::File& into)
{
    juce::ChildProcess child;
    const juce::StringArray args { generator.getFullPathName(), into.getChildFile ("Sprigpack 1").getFullPathName(),
                                   into.getChildFile ("pack.zip").getFullPathName(),
                                   into.getChildFile ("pack.cpp").getFullPathName() };
    // The order counts: the exit code means something only once the process has started and ended.
    // Taking longer than 60 seconds is a failure.
    return child.start (args) && child.waitForProcessToFinish (60000) && child.getExitCode() == 0;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

/** A folder only this process uses (the tests run as parallel processes). */
class ScratchFolder
{
public:
    ScratchFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("zem-sprigpack-XXXXXX").getFullPathName().toStdString();
        // mkdtemp replaces the X characters in the string itself, so the folder's name is read
        // from it afterwards.
        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    [[nodiscard]] const juce::File& getFile() const noexcept { return folder; }

private:
    juce::File folder;
};

// The generator runs anew for each test into that test's own folder, so no test depends on files
// another one left behind.
class SprigpackGenerator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (generator.existsAsFile()) << generator.getFullPathName();
        ASSERT_TRUE (runGenerator (first.getFile())) << "first run";
    }
    // The name has to match the folder that runGenerator passes to the generator.
    juce::File pack() const { return first.getFile().getChildFile ("Sprigpack 1"); }

    ScratchFolder first;
};

TEST_F (SprigpackGenerator, WritesTheSameBytesEveryTimeAndTheProgramEmbedsThem)
{
    const ScratchFolder second;
    ASSERT_TRUE (runGenerator (second.getFile())) << "second run";
    // Only the top level is listed: sixteen WAV files and the .zkit file.
    const auto files = pack().findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (files.size(), 17) << "sixteen sounds and the kit";
    // Files are paired by name, so one missing from the second run compares as empty and fails.
    for (const auto& f : files)
        EXPECT_EQ (bytesOf (f), bytesOf (second.getFile().getChildFile ("Sprigpack 1").getChildFile (f.getFileName())))
            << f.getFileName();

    const auto archive = bytesOf (first.getFile().getChildFile ("pack.zip"));
    EXPECT_EQ (archive, bytesOf (second.getFile().getChildFile ("pack.zip")));
    EXPECT_EQ (bytesOf (first.getFile().getChildFile ("pack.cpp")), bytesOf (second.getFile().getChildFile ("pack.cpp")));

    const auto embedded = zem::resources::starterPackArchive();
    EXPECT_EQ (juce::MemoryBlock (embedded.data(), embedded.size()), archive) << "the build embeds what the generator writes";
    // One sound stands for the whole folder here.
    EXPECT_EQ (bytesOf (juce::File (ZEM_STARTER_PACK_DIR).getChildFile ("808 Kick.wav")), bytesOf (pack().getChildFile ("808 Kick.wav")))
        << "the build's pack folder is the same pack";

    // The archive holds the pack below one top folder, sounds first in pad order, then the kit.
    juce::MemoryInputStream in (embedded.data(), embedded.size(), false);
    juce::ZipFile zip (in);
    // One entry for the folder, sixteen sounds and the kit make 18. The folder is entry 0, so pad
    // p is entry p + 1.
    ASSERT_EQ (zip.getNumEntries(), 18);
    EXPECT_EQ (zip.getEntry (0)->filename, "Sprigpack 1/");
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ (zip.getEntry (p + 1)->filename, juce::String ("Sprigpack 1/") + padNames[p] + ".wav");
    EXPECT_EQ (zip.getEntry (17)->filename, "Sprigpack 1/Sprigpack 1.zkit");
}

TEST_F (SprigpackGenerator, EverySoundIsAShortLoudCleanHitNamedForItsPad)
{
    for (const auto* name : padNames)
    {
        SCOPED_TRACE (name);
        const auto m = readWav (pack().getChildFile (juce::String (name) + ".wav"));
        ASSERT_FALSE (m.samples.empty());
        EXPECT_EQ (m.info.samplerate, 48000);
        EXPECT_EQ (m.info.channels, 1);
        EXPECT_EQ (m.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        EXPECT_LE (m.info.frames, 48000 * 3 / 2) << "at most 1.5 s";

        double peak = 0.0, sum = 0.0, firstMs = 0.0;
        for (size_t i = 0; i < m.samples.size(); ++i)
        {
            const double a = std::abs (m.samples[i]);
            peak = std::max (peak, a);
            sum += m.samples[i];
            // 96 frames are 2 ms at the 48 kHz checked above.
            if (i < 96)
                firstMs = std::max (firstMs, a);
        }
        const double peakDb = 20.0 * std::log10 (peak);
        // The peak has to lie between about 0.84 and 0.94 of full scale: loud, with a little room
        // left.
        EXPECT_LT (peakDb, -0.5);
        EXPECT_GT (peakDb, -1.5);
        // The mean of all the samples shows a constant offset, which would click when a sample
        // starts or is cut off.
        EXPECT_LT (std::abs (sum / (double) m.samples.size()), 1.0e-3) << "no DC";
        EXPECT_GT (firstMs, 0.3 * peak) << "the hit starts at the first frame (within 2 ms)";
        EXPECT_EQ (m.samples.back(), 0.0f) << "fades to an exact zero";
        // The last frame alone could be a forced zero after a jump, so the one before it has to be
        // near zero already.
        EXPECT_LT (std::abs (m.samples[m.samples.size() - 2]), 1.0e-4f) << "and gets there smoothly";
    }
}

TEST_F (SprigpackGenerator, SoundsHaveTheirKindsPitchAndBrightness)
{
    // Crossings per second: low and falling for kicks and toms, high for
    // metal and noise, in between for snares, clap and wood.
    struct Case
    {
        const char* name;
        // A late band from 0 to 1e9 accepts anything. It serves sounds that may have faded or
        // ended by then, where the rate says little.
        double earlyFrom, earlyTo, lateFrom, lateTo; // crossing rate bands (per second)
    };
    // The bands are crossings, not hertz: 80 to 130 for the late 808 Kick means 40 to 65 Hz, and
    // the Floor Tom's 90 Hz should give about 180.
    const Case cases[] = {
        { "808 Kick", 200, 600, 80, 130 },      // sweeps down to about 50 Hz
        { "Dirty Kick", 300, 2000, 80, 160 },
        { "Floor Tom", 200, 800, 150, 220 },    // about 90 Hz
        { "High Tom", 400, 1400, 340, 450 },    // about 190 Hz
        { "HiHat Tight 1", 14000, 30000, 0, 1e9 },
        { "HiHat Real Open 1", 14000, 30000, 14000, 30000 },
        { "HiHat Clean 1", 14000, 30000, 0, 1e9 },
        { "Tambourine Close", 10000, 30000, 0, 1e9 },
        { "Trap Snare", 3000, 14000, 0, 1e9 },
        { "Trap Clap", 2000, 9000, 2000, 9000 },
        { "Warm Cowbell", 1200, 3000, 1200, 3000 }, // 562 and 845 Hz under a warm low-pass
        { "Glass Wood Block", 2000, 6000, 0, 1e9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = readWav (pack().getChildFile (juce::String (c.name) + ".wav"));
        ASSERT_FALSE (m.samples.empty());
        // In a window of 20 ms one crossing counts as 50 per second, and in the later 40 ms window
        // as 25, so the bands have to be wider than that.
        const auto early = crossingsPerSecond (m, 0.0, 0.02);
        const auto late = crossingsPerSecond (m, 0.08, 0.12);
        EXPECT_GE (early, c.earlyFrom);
        EXPECT_LE (early, c.earlyTo);
        EXPECT_GE (late, c.lateFrom);
        EXPECT_LE (late, c.lateTo);
    }
}

TEST_F (SprigpackGenerator, TheDefaultKitPlaysEverySoundAtBalancedLevels)
{
    const auto kit = juce::JSON::parse (pack().getChildFile ("Sprigpack 1.zkit"));
    // getArray() gives null when "pads" is missing or is no array, which also covers a kit file
    // that did not parse.
    const auto* pads = kit["pads"].getArray();
    ASSERT_NE (pads, nullptr);
    ASSERT_EQ (pads->size(), 16);

    std::map<juce::String, double> loudness;
    for (int p = 0; p < 16; ++p)
    {
        const auto& pad = pads->getReference (p);
        EXPECT_EQ (pad["file"].toString(), juce::String (padNames[p]) + ".wav");
        const auto m = readWav (pack().getChildFile (pad["file"].toString()));
        // The kit's gain is a linear factor on the samples, so the loudness measured is the one
        // heard in the kit and not that of the raw file.
        loudness[padNames[p]] = loudestMomentary (m, (double) pad["gain"]);
    }

    // The groove's main voices meet; the busy metal sits below them.
    const auto kick = loudness["808 Kick"];
    EXPECT_NEAR (loudness["Trap Snare"], kick, 2.0);
    EXPECT_NEAR (loudness["Trap Clap"], kick, 3.0);
    // These have to sit between 4 and 12 LU below the kick: out of the way, but not lost.
    for (const auto* quieter : { "HiHat Tight 1", "Tambourine Close", "Dirty Kick" })
    {
        EXPECT_LT (loudness[quieter], kick - 4.0) << quieter;
        EXPECT_GT (loudness[quieter], kick - 12.0) << quieter;
    }
    // The absolute limits catch what the comparisons cannot, such as a whole kit that is too loud
    // or too quiet.
    for (const auto& [name, lufs] : loudness)
    {
        EXPECT_LT (lufs, -10.0) << name << ": headroom for the mix";
        EXPECT_GT (lufs, -26.0) << name << ": still heard";
    }
}
} // namespace
