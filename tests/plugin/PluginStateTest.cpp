// The state chunk's framing: what is written and what a reader takes back.
#include "plugin/PluginState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace state = zem::tovens::state;

namespace
{
// Passing the size along with the pointer lets zero bytes inside the string reach parseChunk
// instead of ending the text early.
state::ParsedChunk parse (const std::string& text) { return state::parseChunk (text.data(), text.size()); }
} // namespace

TEST (PluginState, WritesTheRhythmTheMarkerAndALineForEveryPad)
{
    std::array<juce::String, state::padCount> paths;
    std::string emptyPads;
    for (int p = 0; p < state::padCount; ++p)
        emptyPads += std::to_string (p) + "=\n";
    // An empty pad still gets its line, so a pad's number can be seen without counting. With no
    // settings given, nothing may follow the line for pad 15, which the exact comparison checks.
    EXPECT_EQ (state::makeChunk ("{}", paths), "{}\n==ZEM-SAMPLES==\n" + emptyPads);

    paths[0] = "Kick 01.wav";
    // The path holds a second "=" and a two-byte UTF-8 letter. Both must be written unchanged, as
    // only the first "=" of a line divides number from path.
    paths[3] = juce::String::fromUTF8 ("snares/Sn\xc3\xa4re=2.wav");
    const auto chunk = state::makeChunk ("{}", paths, { 0.5f });
    EXPECT_NE (chunk.find ("\n==ZEM-SAMPLES==\n0=Kick 01.wav\n1=\n2=\n3=snares/Sn\xc3\xa4re=2.wav\n4=\n"), std::string::npos) << chunk;
    // Settings come after the last pad line, so the volume directly follows "15=".
    EXPECT_TRUE (chunk.ends_with ("\n15=\nvolume: 0.5\n")) << chunk;
}

TEST (PluginState, ReadsBackWhatItWrites)
{
    std::array<juce::String, state::padCount> paths;
    paths[2] = "a/b.wav";
    paths[15] = "/abs/c.wav";
    // 0.1 and 1/3 have no exact binary value, so the text needs enough digits to give the same
    // float again. 0 must come back as a set value and not as an absent one.
    for (const float gain : { 0.75f, 0.1f, 1.0f / 3.0f, 0.0f })
    {
        const auto parsed = parse (state::makeChunk ("{\n  \"x\": 1\n}", paths, { gain }));
        EXPECT_TRUE (parsed.hasMarker);
        // The newline that separates the rhythm from the marker stays with the rhythm, so text
        // written without a final newline comes back with one.
        EXPECT_EQ (parsed.rhythm, "{\n  \"x\": 1\n}\n");
        // An assertion, because the loop below indexes all 16 entries. Pads with an empty path are
        // counted too.
        ASSERT_EQ (parsed.pads.size(), 16u);
        for (int p = 0; p < state::padCount; ++p)
        {
            EXPECT_EQ (parsed.pads[(size_t) p].pad, p);
            EXPECT_EQ (parsed.pads[(size_t) p].path, paths[(size_t) p]) << p;
        }
        ASSERT_TRUE (parsed.settings.masterGain.has_value());
        EXPECT_EQ (*parsed.settings.masterGain, gain) << "the very same float";
    }
    EXPECT_FALSE (parse (state::makeChunk ("{}", paths)).settings.masterGain.has_value());

    state::Settings settings;
    settings.multiplyValues = std::array<float, 4> { 0.697f, 1.0f / 3.0f, 0.0f, 1.0f };
    const auto parsed = parse (state::makeChunk ("{}", paths, settings));
    EXPECT_EQ (parsed.settings.multiplyValues, settings.multiplyValues) << "the very same floats";
    EXPECT_FALSE (parse (state::makeChunk ("{}", paths)).settings.multiplyValues.has_value());
}

TEST (PluginState, OlderReadersSeeOnlyThePadsThatHoldSamples)
{
    // The rules every earlier version read the lines after the marker by: a
    // line needs an "=", its number comes from the digits at its start (0
    // without digits) and a pad is only set by a non-empty path.
    const auto olderReader = [] (const std::string& chunk)
    {
        std::map<int, std::string> pads;
        // The marker has 15 characters. The 16th step passes its newline, so the rest starts at
        // the first pad line.
        auto rest = chunk.substr (chunk.find ("==ZEM-SAMPLES==") + 16);
        // Only text up to a newline is taken as a line, so a tail without one is dropped.
        for (std::size_t end; (end = rest.find ('\n')) != std::string::npos; rest = rest.substr (end + 1))
        {
            const auto line = rest.substr (0, end);
            const auto equals = line.find ('=');
            if (line.empty() || equals == std::string::npos)
                continue;
            const auto digits = line.find_first_not_of (' ');
            // Text without leading digits gives 0. A setting line that held "/w=1" as it stands
            // would therefore put "1" on pad 0.
            const auto index = std::atoi (line.substr (digits == std::string::npos ? 0 : digits).c_str());
            // For "4=" the "=" is at index 1 and the size is 2, so 1 + 1 < 2 fails and the pad is
            // not set.
            if (index >= 0 && index < 16 && equals + 1 < line.size())
                pads[index] = line.substr (equals + 1);
        }
        return pads;
    };
    std::array<juce::String, state::padCount> paths;
    paths[1] = "one.wav";
    paths[9] = "/x/nine=9.wav";
    // Every setting, with what would read as a pad line if it were written as it is.
    state::Settings settings;
    settings.masterGain = 0.25f;
    settings.workspace = "/w=1";
    settings.multiplyValues = std::array<float, 4> { 0.5f, 0.5f, 0.5f, 0.5f };
    settings.kitName = " 3=Kit ";
    // Written raw, the newline would start a line of its own with "7=c.wav" and set pad 7, so line
    // breaks and "=" must both be hidden from the older rules.
    settings.kit = "{\"pads\": [{\"filterType\": 2}], \"x\": \"5=b.wav\n7=c.wav\r\", \"%\": 1}";
    const auto chunk = state::makeChunk ("{}", paths, settings);
    const auto seen = olderReader (chunk);
    // Comparing whole maps also catches a pad that a setting line set by mistake, not just a lost
    // path.
    EXPECT_EQ (seen, (std::map<int, std::string> { { 1, "one.wav" }, { 9, "/x/nine=9.wav" } })) << chunk;

    // And this reader gets every setting back as it was.
    const auto parsed = parse (chunk);
    EXPECT_EQ (parsed.settings.kit, settings.kit);
    EXPECT_EQ (parsed.settings.kitName, settings.kitName);
    EXPECT_EQ (parsed.settings.workspace, settings.workspace);
}

TEST (PluginState, SkipsLinesItCannotUse)
{
    // A pad of -1 means the line must leave no pad entry at all. Otherwise pad and path are the
    // single entry expected.
    struct Case { const char* line; int pad; const char* path; };
    // "4=" does give an entry, with an empty path, which is how a pad is emptied. The twenty-digit
    // number is too large for an int and must not wrap round to a valid pad, and a path that is
    // not valid UTF-8 drops its line.
    const Case cases[] {
        { "16=x.wav", -1, "" },
        { "-1=x.wav", -1, "" },
        { "4=", 4, "" },
        { "no equals sign", -1, "" },
        { "volume: 0.5", -1, "" },
        { "", -1, "" },
        { "5=a=b.wav", 5, "a=b.wav" },
        { "  7x=y.wav", 7, "y.wav" },
        { "=z.wav", 0, "z.wav" },
        { "99999999999999999999=z.wav", -1, "" },
        { "3=\xff\xfe.wav", -1, "" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parse (std::string ("{}\n==ZEM-SAMPLES==\n") + c.line + "\n");
        if (c.pad < 0)
        {
            EXPECT_TRUE (parsed.pads.empty()) << c.line;
            continue;
        }
        ASSERT_EQ (parsed.pads.size(), 1u) << c.line;
        EXPECT_EQ (parsed.pads[0].pad, c.pad) << c.line;
        EXPECT_EQ (parsed.pads[0].path, c.path) << c.line;
    }

    // Settings that do not read are left unset.
    for (const char* line : { "volume: loud", "volume: nan", "volume:", "volume 0.5", "Volume: 0.5", "volume: 0.5x" })
        EXPECT_FALSE (parse (std::string ("{}\n==ZEM-SAMPLES==\n") + line + "\n").settings.masterGain.has_value()) << line;
    // A volume outside the range is limited, while one multiply value outside it discards the
    // whole line, as 1.5 does below.
    EXPECT_EQ (parse ("{}\n==ZEM-SAMPLES==\nvolume: 7\n").settings.masterGain, 1.0f) << "kept inside 0..1";
    // Exactly four numbers parted by spaces are needed. A partly readable line sets none of them.
    for (const char* line : { "multiply: 0.5 0.5 0.5", "multiply: 0.5 0.5 0.5 0.5 0.5", "multiply: 0.5 0.5 0.5 1.5",
                              "multiply: 0.5 -0 0.5 nan", "multiply: 0.5,0.5,0.5,0.5", "multiply: a b c d" })
        EXPECT_FALSE (parse (std::string ("{}\n==ZEM-SAMPLES==\n") + line + "\n").settings.multiplyValues.has_value()) << line;
}

TEST (PluginState, APadNamedByManyLinesIsNamedOnceByItsLastUsableLine)
{
    // Pad 3 takes b.wav from its second line because the third is not valid UTF-8, pad 9 ends up
    // empty, and 20 is out of range. The result is in pad order, although 9 is named first.
    const auto parsed = parse ("{}\n==ZEM-SAMPLES==\n9=first.wav\n3=a.wav\n5=x.wav\n3=b.wav\n3=\xff.wav\n"
                               "9=\n20=c.wav\n");
    ASSERT_EQ (parsed.pads.size(), 3u);
    EXPECT_EQ (parsed.pads[0].pad, 3);
    EXPECT_EQ (parsed.pads[0].path, "b.wav") << "a line that does not read is no last line";
    EXPECT_EQ (parsed.pads[1].pad, 5);
    EXPECT_EQ (parsed.pads[2].pad, 9);
    EXPECT_EQ (parsed.pads[2].path, "") << "emptied after it was named";
}

TEST (PluginState, ShortOrMarkerlessTextIsAllRhythm)
{
    // The second text is shorter than the marker, so the search must not run past its end. The
    // third contains the marker without its closing "==".
    for (const std::string text : { "{}", "==ZEM-SAMPLE", "{\"a\": \"==ZEM-SAMPLES\"}" })
    {
        const auto parsed = parse (text);
        EXPECT_FALSE (parsed.hasMarker) << text;
        EXPECT_EQ (parsed.rhythm, text);
        EXPECT_TRUE (parsed.pads.empty());
    }
    // The marker counts even with no newline before or after it.
    EXPECT_TRUE (parse ("==ZEM-SAMPLES==").hasMarker);
    EXPECT_TRUE (parse ("==ZEM-SAMPLES==").pads.empty());
}

TEST (PluginState, ALastLineCutShortIsNotRead)
{
    // Without a newline "2=b.w" may be only part of a path, so pad 2 is left out instead of
    // pointing at a wrong file.
    const auto parsed = parse ("{}\n==ZEM-SAMPLES==\n1=a.wav\n2=b.w");
    ASSERT_EQ (parsed.pads.size(), 1u);
    EXPECT_EQ (parsed.pads[0].pad, 1);
}

TEST (PluginState, TextEndsAtTheFirstZeroByte)
{
    std::string chunk = "{}\n==ZEM-SAMPLES==\n1=a.wav\n";
    // The count and character constructor adds real zero bytes. Appending a literal would stop at
    // its first zero.
    chunk += std::string (8, '\0');
    chunk += "\x01\x02 2=b.wav\nJUCEPrivateData";
    const auto parsed = parse (chunk);
    ASSERT_EQ (parsed.pads.size(), 1u);
    EXPECT_EQ (parsed.pads[0].path, "a.wav");
    // A null pointer gives an empty result whatever size comes with it.
    EXPECT_TRUE (state::parseChunk (nullptr, 10).rhythm.empty());
}
