/*
 * Draws and drives two preview controls: a button that shows a play or stop glyph, and a level bar
 * worked by mouse, wheel and keys. The button's state comes from setPlaying; a click does not flip
 * it here. In the bar, all gestures end in setValueDb, which clamps, drops repeats and notifies.
 * dbToX and setFromX are inverses over the same two-piece scale, so a change to one must be made
 * in the other.
 */
#include "library/PreviewControls.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

PlayButton::PlayButton() : juce::Button ("Play")
{
    setTitle ("Play");
}

void PlayButton::setPlaying (bool isPlaying)
{
    // Repeated calls with the same state cost no repaint and leave the title alone.
    if (playing == isPlaying)
        return;
    playing = isPlaying;
    setTitle (playing ? "Stop" : "Play");
    repaint();
}

void PlayButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::PlayButton::paintButton");
    const auto& colours = activeLegacyColours();
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> box (bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max (0.0f, bounds.getWidth() - 2.0f),
                                      std::max (0.0f, bounds.getHeight() - 2.0f));
    // The playing colour wins over hover and press.
    g.setColour (playing ? colours.shellControlActive : (highlighted || down) ? colours.shellElevated : colours.shellCard);
    g.fillRect (box);
    g.setColour (colours.shellBorder);
    g.drawRect (box, 2.0f);

    const float gx = box.getX() + (box.getWidth() - 12.0f) / 2.0f;
    const float gy = box.getY() + (box.getHeight() - 12.0f) / 2.0f;
    g.setColour (playing ? ThemeManager::instance().colour ("text.onActive") : colours.shellText);
    if (playing)
    {
        g.fillRect (juce::Rectangle<float> (gx + 1.0f, gy + 1.0f, 10.0f, 10.0f));
    }
    else
    {
        juce::Path triangle;
        triangle.addTriangle (gx + 1.0f, gy, gx + 1.0f, gy + 12.0f, gx + 12.0f, gy + 6.0f);
        g.fillPath (triangle);
    }
}

VolumeBar::VolumeBar()
{
    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
    setTitle ("Preview Volume");
}

juce::Rectangle<float> VolumeBar::track() const noexcept
{
    // The 6 px above and below leave room for the handle, which paint draws 4 px taller than the
    // track on both sides.
    return { 0.0f, 6.0f, (float) std::max (0, getWidth() - textWidth), (float) std::max (0, getHeight() - 12) };
}

float VolumeBar::dbToX (float db) const noexcept
{
    const float usable = std::max (0.0f, track().getWidth() - 6.0f);
    // The lower 36 dB fill the first third and the upper 30 dB the rest: -42 gives 18 / 36 / 3 =
    // 1/6, and 0 gives 1/3 + 24/30 x 2/3, about 0.87. The 3 px inset is half the handle's width,
    // so the handle stays on the track at both ends.
    const float f = db >= -24.0f ? 1.0f / 3.0f + (db + 24.0f) / 30.0f * 2.0f / 3.0f
                                 : std::max (0.0f, (db + 60.0f) / 36.0f) / 3.0f;
    return 3.0f + usable * f;
}

void VolumeBar::setFromX (float x)
{
    const float usable = std::max (0.0f, track().getWidth() - 6.0f);
    // The divisor is at least 1, so a bar too narrow for a track does not divide by zero.
    const float t = (x - 3.0f) / std::max (usable, 1.0f);
    float v = minDb;
    if (t >= 0.0f)
    {
        const float u = std::min (t, 1.0f);
        // Halfway along, u = 0.5 gives 1/6 x 1.5 x 30 - 24 = -16.5 dB.
        v = u >= 1.0f / 3.0f ? (u - 1.0f / 3.0f) * 1.5f * 30.0f - 24.0f : u * 3.0f * 36.0f - 60.0f;
        // The snap comes before the rounding: 0.6 becomes 0, while 0.7 is rounded to 0.5.
        if (std::abs (v) <= 0.6f)
            v = 0.0f;
        v = std::round (v * 2.0f) / 2.0f;
    }
    setValueDb (v);
}

void VolumeBar::setValueDb (float db, juce::NotificationType notification)
{
    // A NaN or infinite value keeps the current one, and so ends at the equality test below
    // without a callback.
    const float clamped = std::isfinite (db) ? juce::jlimit (minDb, maxDb, db) : valueDb;
    if (clamped == valueDb)
        return;
    valueDb = clamped;
    repaint();
    // The value is stored first, so a callback that reads getValueDb sees the new one.
    if (notification != juce::dontSendNotification && onChange)
        onChange (valueDb);
}

juce::String VolumeBar::formatDb (float db)
{
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    if (db <= minDb)
        return minus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e dB"));
    // The threshold matches the one decimal shown: -0.04 prints as "0.0 dB" without a minus.
    const juce::String sign = db > 0.05f ? "+" : db < -0.05f ? minus : juce::String();
    return sign + juce::String (std::abs (db), 1) + " dB";
}

void VolumeBar::mouseDown (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::VolumeBar::mouseDown");
    setFromX (e.position.x);
}

void VolumeBar::mouseDrag (const juce::MouseEvent& e)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::VolumeBar::mouseDrag");
    setFromX (e.position.x);
}

void VolumeBar::mouseDoubleClick (const juce::MouseEvent&)
{
    setValueDb (0.0f);
}

void VolumeBar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    setValueDb (valueDb + (wheel.deltaY > 0.0f ? 1.0f : -1.0f));
}

bool VolumeBar::keyPressed (const juce::KeyPress& key)
{
    // Arrow keys count as handled even at the end of the scale, where setValueDb changes nothing.
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
    {
        setValueDb (valueDb + 1.0f);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
    {
        setValueDb (valueDb - 1.0f);
        return true;
    }
    return false;
}

void VolumeBar::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::VolumeBar::paint");
    const auto& colours = activeLegacyColours();
    const auto t = track();
    g.setColour (colours.shellElevated);
    g.fillRect (t);
    g.setColour (colours.shellBorder);
    g.drawRect (t, 2.0f);

    const float valueX = dbToX (valueDb);
    g.setColour (colours.shellControlActive);
    g.fillRect (juce::Rectangle<float> (t.getX() + 2.0f, t.getY() + 2.0f, std::max (0.0f, valueX - t.getX() - 2.0f),
                                        std::max (0.0f, t.getHeight() - 4.0f)));
    g.setColour (colours.shellText.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (dbToX (0.0f) - 0.75f, t.getY(), 1.5f, t.getHeight()));

    const bool active = isMouseButtonDown() || hasKeyboardFocus (false);
    g.setColour (active ? colours.shellAccent : colours.shellText);
    g.fillRect (juce::Rectangle<float> (valueX - 3.0f, t.getY() - 4.0f, 6.0f, t.getHeight() + 8.0f));

    g.setColour (colours.shellText);
    g.setFont (monoFont (11.0f).boldened());
    // A bar narrower than the text column gives its whole width to the text.
    const int w = std::min (getWidth(), textWidth);
    g.drawText (formatDb (valueDb), juce::Rectangle<int> (getWidth() - w, 0, w, getHeight()),
                juce::Justification::centredRight, false);
}

} // namespace zem::ui
