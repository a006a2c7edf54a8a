/*
 * Tracks which path is being previewed and follows the owner's position answers with a timer. A
 * non-empty previewPath means shown: start sets it, stop or too many misses in poll clear it, and
 * updatePlayButton reports the change. While a path is set, poll also asks for the repaints that
 * move the playhead.
 */
#include "library/SamplePreview.h"

#include "library/PreviewControls.h"
#include "ui/Profiling.h"

#include <cmath>

namespace zem::ui
{

SamplePreview::~SamplePreview()
{
    stopTimer();
}

void SamplePreview::start (const juce::File& file, bool reversed)
{
    previewPath = file.getFullPathName();
    previewMisses = 0;
    if (reversed && onPreviewReversed)
    {
        previewReversed = true;
        onPreviewReversed (file);
    }
    else
    {
        previewReversed = false;
        if (onPreview)
            onPreview (file);
    }
    updatePlayButton();
    startTimer (pollIntervalMs);
}

void SamplePreview::stop()
{
    if (onStopPreview)
        onStopPreview();
    previewPath.clear();
    updatePlayButton();
}

double SamplePreview::displayedPosition() const
{
    if (! getPreviewPosition)
        return -1.0;
    const double p = getPreviewPosition();
    // NaN is neither below 0 nor at least 0, so poll would neither count a miss nor reset the
    // count.
    if (std::isnan (p))
        return -1.0;
    // A reversed 0.25 shows as 0.75. Negative answers stay unmirrored, since -1 would become 2 and
    // look like a running preview.
    return p >= 0.0 && previewReversed ? 1.0 - p : p;
}

void SamplePreview::setVolumeDb (float db)
{
    if (std::isfinite (db))
        previewVolumeDb = juce::jlimit (VolumeBar::minDb, VolumeBar::maxDb, db);
}

void SamplePreview::updatePlayButton()
{
    const bool playing = previewPath.isNotEmpty();
    if (playing == playingShown)
        return;
    // Set before the callback, so a nested call finds the new state and does not report it twice.
    playingShown = playing;
    if (onPlayingChanged)
        onPlayingChanged (playing);
}

void SamplePreview::poll()
{
    ZEM_PROFILE_ZONE ("SampleLibrary::timerCallback");
    if (previewPath.isEmpty())
    {
        stopTimer();
        return;
    }

    if (displayedPosition() < 0.0 && ++previewMisses > maxMisses)
    {
        // The fourth negative answer in a row: the preview ran out or was stopped elsewhere.
        previewPath.clear();
        previewMisses = 0;
        updatePlayButton();
        stopTimer();
    }
    else if (displayedPosition() >= 0.0)
    {
        previewMisses = 0;
    }

    if (repaintWaveArea)
        repaintWaveArea();
    if (repaintRowsOf)
    {
        if (previewPath.isNotEmpty())
            repaintRowsOf (previewPath);
        // After a switch to another file or a preview that ran out, the old row needs one more
        // repaint to lose its playhead.
        if (lastPlayheadPath.isNotEmpty() && lastPlayheadPath != previewPath)
            repaintRowsOf (lastPlayheadPath);
    }
    lastPlayheadPath = previewPath;
}

} // namespace zem::ui
