#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace zem::test
{

/** Writes the picture to build/pictures/<name>.png, replacing an older one, for a look by eye. */
inline void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

} // namespace zem::test
