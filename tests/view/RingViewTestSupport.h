#pragma once

// Helpers of the ring view and ring step card tests: a repaint probe and
// painting a component into an image.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Records every repaint request of the component it is installed on
    (JUCE hands each one to a cached image before passing it up). */
class RepaintProbe : public juce::CachedComponentImage
{
public:
    std::vector<juce::Rectangle<int>> areas;
    int whole = 0;

    [[nodiscard]] int count() const noexcept { return whole + static_cast<int> (areas.size()); }
    void clear() noexcept { areas.clear(); whole = 0; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++whole; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    void releaseResources() override {}
};

/** Installs a probe (owned by the component) and makes the component visible,
    since only visible components pass repaints on. */
inline RepaintProbe& installRepaintProbe (juce::Component& c)
{
    auto* probe = new RepaintProbe();
    c.setVisible (true);
    c.setCachedComponentImage (probe);
    probe->clear();
    return *probe;
}

inline juce::Image paintToImage (juce::Component& c, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    c.paint (g);
    return image;
}

/** Repaints, as a window does, only the areas the probe recorded (cleared
    first) over an earlier picture of the component, and forgets them. */
inline void repaintRecorded (juce::Component& c, juce::Image& picture, RepaintProbe& probe)
{
    juce::RectangleList<int> areas;
    for (const auto& a : probe.areas)
        areas.add (a);
    if (probe.whole > 0)
        areas = c.getLocalBounds();
    areas.clipTo (c.getLocalBounds());
    probe.clear();
    if (areas.isEmpty())
        return;
    for (const auto& r : areas)
        picture.clear (r);
    juce::LowLevelGraphicsSoftwareRenderer context (picture, {}, areas);
    juce::Graphics g (context);
    c.paint (g);
}

/** The number of pixels in which two pictures of one size differ. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

/** The largest difference of one channel between two ARGB pictures of one
    size, in the premultiplied bytes they store. */
inline int largestDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth() * da.pixelStride; ++x)
            most = std::max (most, std::abs ((int) da.getLinePointer (y)[x] - (int) db.getLinePointer (y)[x]));
    return most;
}

inline juce::File picturesFolder()
{
    auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    return folder;
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = picturesFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Colour channels within tol of each other (alpha included). */
inline bool near (juce::Colour a, juce::Colour b, int tol = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tol && std::abs (a.getGreen() - b.getGreen()) <= tol
        && std::abs (a.getBlue() - b.getBlue()) <= tol && std::abs (a.getAlpha() - b.getAlpha()) <= tol;
}
