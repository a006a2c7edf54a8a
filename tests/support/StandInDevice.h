/*
 * Answers what an audio callback may ask of its device from the two numbers given to the
 * constructor, with two outputs, no inputs and no latency. Nothing changes after construction, and
 * the callback passed to start is dropped, so the test itself has to call it.
 */
#pragma once

// An audio device for tests that drive an audio callback by hand: it reports
// a fixed rate and block size and opens, starts and plays nothing.

#include <juce_audio_devices/juce_audio_devices.h>

namespace zem::test
{

class StandInDevice final : public juce::AudioIODevice
{
public:
    StandInDevice (double rateHz, int blockSize)
        : juce::AudioIODevice ("stand-in", "test"), rate (rateHz), block (blockSize) {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    // An empty string is JUCE's sign of success; the requested channels, rate and block size are
    // ignored.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    // True even before open() and after close(), since no state is kept.
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 is binary 11, channels 0 and 1, in step with the two names above.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int block;
};

} // namespace zem::test
