// The built bundle loaded through JUCE's VST3 hosting, as a host sees it.
#include "PluginTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using zem::test::findParameter;
using zem::test::loadPlugin;

TEST (PluginHost, LoadsAsAStereoInstrumentWithMidiInAndOut)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "ZEM Tovens");
    EXPECT_EQ (description.manufacturerName, "ZEM Labs");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

TEST (PluginHost, RendersFiniteSilenceWhileNothingPlays)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (zem::test::renderBlocks (*plugin, 200), 0.0f);
}
