// The state chunk's framing: what is written and what a reader takes back.
#include "plugin/PluginState.h"

#include <gtest/gtest.h>

#include <string>

namespace state = zem::tovens::state;

namespace
{
state::ParsedChunk parse (const std::string& text) { return state::parseChunk (text.data(), text.size()); }
} // namespace

TEST (PluginState, WritesTheRhythmTheMarkerAndOneLinePerLoadedPad)
{
    std::array<juce::String, state::padCount> paths;
    EXPECT_EQ (state::makeChunk ("{}", paths), "{}\n==ZEM-SAMPLES==\n");
    paths[0] = "Kick 01.wav";
    paths[3] = juce::String::fromUTF8 ("snares/Sn\xc3\xa4re=2.wav");
    EXPECT_EQ (state::makeChunk ("{}", paths), "{}\n==ZEM-SAMPLES==\n0=Kick 01.wav\n3=snares/Sn\xc3\xa4re=2.wav\n");
}

TEST (PluginState, ReadsBackWhatItWrites)
{
    std::array<juce::String, state::padCount> paths;
    paths[2] = "a/b.wav";
    paths[15] = "/abs/c.wav";
    const auto parsed = parse (state::makeChunk ("{\n  \"x\": 1\n}", paths));
    EXPECT_TRUE (parsed.hasMarker);
    EXPECT_EQ (parsed.rhythm, "{\n  \"x\": 1\n}\n");
    ASSERT_EQ (parsed.pads.size(), 2u);
    EXPECT_EQ (parsed.pads[0].pad, 2);
    EXPECT_EQ (parsed.pads[0].path, "a/b.wav");
    EXPECT_EQ (parsed.pads[1].pad, 15);
    EXPECT_EQ (parsed.pads[1].path, "/abs/c.wav");
}

TEST (PluginState, SkipsLinesItCannotUse)
{
    struct Case { const char* line; int pad; const char* path; };
    const Case cases[] {
        { "16=x.wav", -1, "" },
        { "-1=x.wav", -1, "" },
        { "4=", -1, "" },
        { "no equals sign", -1, "" },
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
}

TEST (PluginState, ShortOrMarkerlessTextIsAllRhythm)
{
    for (const std::string text : { "{}", "==ZEM-SAMPLE", "{\"a\": \"==ZEM-SAMPLES\"}" })
    {
        const auto parsed = parse (text);
        EXPECT_FALSE (parsed.hasMarker) << text;
        EXPECT_EQ (parsed.rhythm, text);
        EXPECT_TRUE (parsed.pads.empty());
    }
    EXPECT_TRUE (parse ("==ZEM-SAMPLES==").hasMarker);
    EXPECT_TRUE (parse ("==ZEM-SAMPLES==").pads.empty());
}

TEST (PluginState, ALastLineCutShortIsNotRead)
{
    const auto parsed = parse ("{}\n==ZEM-SAMPLES==\n1=a.wav\n2=b.w");
    ASSERT_EQ (parsed.pads.size(), 1u);
    EXPECT_EQ (parsed.pads[0].pad, 1);
}

TEST (PluginState, TextEndsAtTheFirstZeroByte)
{
    std::string chunk = "{}\n==ZEM-SAMPLES==\n1=a.wav\n";
    chunk += std::string (8, '\0');
    chunk += "\x01\x02 2=b.wav\nJUCEPrivateData";
    const auto parsed = parse (chunk);
    ASSERT_EQ (parsed.pads.size(), 1u);
    EXPECT_EQ (parsed.pads[0].path, "a.wav");
    EXPECT_TRUE (state::parseChunk (nullptr, 10).rhythm.empty());
}
