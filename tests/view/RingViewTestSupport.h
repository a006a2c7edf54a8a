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
