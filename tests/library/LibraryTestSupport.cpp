/*
 * Supplies the library tests with temporary folders, WAV fixtures, input events, a message pump
 * and saved pictures. The two writers report trouble through gtest, so they belong inside a
 * running test. The event and pump helpers use JUCE's desktop and message manager, so the GUI must
 * be initialised first.
 */
#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace zem::test
{

// The random 64-bit suffix keeps test processes that run side by side out of each other's folders.
TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("zem_library_test_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::File writeWav (const juce::File& file, int channels, int frames, double rate,
                     const std::function<float (int, int)>& fill)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    // One frame is allocated even for an empty file; the check on frames below keeps it from being
    // written.
    juce::AudioBuffer<float> buffer (channels, std::max (frames, 1));
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, fill (c, i));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    EXPECT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    // A failed createWriterFor leaves the stream with the caller, so it is lent with get() and
    // released only on success. The writer's destructor completes the file before the caller
    // receives it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
    {
        stream.release(); // the writer owns it now
        if (frames > 0)
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return file;
}

juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods, int clicks,
                          std::optional<juce::Point<float>> down)
{
    const auto now = juce::Time::getCurrentTime();
    // The last argument marks the event as moved when the press point differs, so a release
    // exactly at the press reads as a click.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             down.value_or (position), now, clicks, down.has_value() && *down != position);
}

juce::MouseWheelDetails wheel (float dx, float dy)
{
    juce::MouseWheelDetails details;
    details.deltaX = dx;
    details.deltaY = dy;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    return details;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Dispatching in 5 ms slices lets the condition be tested again between messages. This has
        // to run on the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

} // namespace zem::test
