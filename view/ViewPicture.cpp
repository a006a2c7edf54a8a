#include "view/ViewPicture.h"

#include "ui/Profiling.h"

namespace zem::tovens
{

ViewPicture::ViewPicture (juce::Component& c) : owner (c) {}

bool ViewPicture::invalidateAll()
{
    dirty = owner.getLocalBounds();
    if (onInvalidated)
        onInvalidated();
    return ! held;
}

bool ViewPicture::invalidate (const juce::Rectangle<int>& area)
{
    dirty.add (area.getIntersection (owner.getLocalBounds()));
    if (onInvalidated)
        onInvalidated();
    return ! held;
}

void ViewPicture::setHeld (bool shouldHold)
{
    if (held == shouldHold)
        return;
    held = shouldHold;
    if (! held)
        for (const auto& r : juce::RectangleList<int> (dirty))
            owner.repaint (r);
}

void ViewPicture::releaseResources()
{
    image = {};
}

void ViewPicture::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("ViewPicture::paint");
    if (held && onPaintedWhileHeld)
        onPaintedWhileHeld();
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto compBounds = owner.getLocalBounds();
    const auto imageBounds = compBounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()),
                             juce::jmax (1, imageBounds.getHeight()), ! owner.isOpaque());
        dirty = compBounds;
    }

    // Drawing into the picture, as JUCE's cache does, under a clip of the
    // repainted areas themselves: JUCE's clip of everything but the areas
    // still valid holds the same pixels, cut into many more rectangles.
    auto repainted = std::exchange (dirty, {});
    repainted.consolidate();
    if (! repainted.isEmpty())
    {
        juce::Graphics imG (image);
        auto& lg = imG.getInternalContext();
        lg.addTransform (juce::AffineTransform::scale (scale));
        if (scale == 1.0f)
        {
            lg.clipToRectangleList (repainted);
        }
        else
        {
            juce::RectangleList<int> valid (compBounds);
            valid.subtract (repainted);
            for (const auto& r : valid)
                lg.excludeClipRectangle (r);
        }
        if (! owner.isOpaque())
        {
            lg.setFill (juce::Colours::transparentBlack);
            lg.fillRect (compBounds, true);
            lg.setFill (juce::Colours::black);
        }
        owner.paintEntireComponent (imG, true);
    }

    // Copying it to the window.
    copies.clear();
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    if (scale != 1.0f || imageBounds != compBounds)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) compBounds.getWidth() / (float) imageBounds.getWidth(),
                                                                     (float) compBounds.getHeight() / (float) imageBounds.getHeight()),
                                false);
        return;
    }
    // The clip may hold more than was repainted (an uncovered part of the
    // window): whatever of the rest it touches is copied as well.
    auto pieces = repainted;
    juce::RectangleList<int> rest (compBounds);
    rest.subtract (repainted);
    for (const auto& r : rest)
        if (g.clipRegionIntersects (r))
            pieces.addWithoutMerging (r);
    for (const auto& r : pieces)
        if (g.clipRegionIntersects (r))
        {
            copies.addWithoutMerging (r);
            g.drawImageAt (image.getClippedImage (r), r.getX(), r.getY());
        }
}

} // namespace zem::tovens
