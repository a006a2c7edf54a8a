#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** The library browser's preview state and its 30 ms position poll. The
    library never plays audio: a preview is a request to the owner's
    callbacks, and the poll only follows the owner's answers. The browser
    owns one, binds the owner callbacks through to its own and the display
    hooks to its play button, wave area and rows. Message thread only.

    How the browser embeds it (members `preview`, `playButton`, `volumeBar`):
        preview.onPlayingChanged = [this] (bool p) { playButton.setPlaying (p); };
        playButton.onClick = [this] { if (playButton.isPlaying()) preview.stop(); else previewSelected (false); };
        volumeBar.onChange = [this] (float db) { preview.setVolumeDb (db); if (onPreviewVolumeChanged) onPreviewVolumeChanged (db); };
        setPreviewVolumeDb (db): preview.setVolumeDb (db); volumeBar.setValueDb (preview.volumeDb(), juce::dontSendNotification);
    and draws playheads at displayedPosition() for the row and wave of path(). */
class SamplePreview final : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 30;
    /** Negative answers in a row that are still taken as a preview starting up. */
    static constexpr int maxMisses = 3;
    static constexpr float defaultVolumeDb = -6.0f;

    SamplePreview() = default;
    ~SamplePreview() override;

    // The owner's side.
    std::function<void (const juce::File&)> onPreview;
    std::function<void (const juce::File&)> onPreviewReversed;
    /** Fraction 0..1 of the running preview played, negative when none plays. */
    std::function<double()> getPreviewPosition;
    std::function<void()> onStopPreview;
    std::function<void (float)> onPreviewVolumeChanged;

    // The browser's display.
    /** The shown flag changed: the play button follows (updatePlayButton). */
    std::function<void (bool playing)> onPlayingChanged;
    std::function<void()> repaintWaveArea;
    /** Repaints every row showing this path. */
    std::function<void (const juce::String& path)> repaintRowsOf;

    /** Asks the owner for a preview of a file (reversed only when the owner can) and starts the poll. */
    void start (const juce::File& file, bool reversed);
    /** The play button while shown: tells the owner to stop and clears the display; the poll ends on its next tick. */
    void stop();

    /** -1 without a position source; else its answer, mirrored for a reversed preview. */
    [[nodiscard]] double displayedPosition() const;

    /** Clamps to -60..+6 dB and keeps it; the owner is not told (the bar's onChange does that). */
    void setVolumeDb (float db);
    [[nodiscard]] float volumeDb() const noexcept { return previewVolumeDb; }

    [[nodiscard]] bool isShown() const noexcept { return previewPath.isNotEmpty(); }
    [[nodiscard]] const juce::String& path() const noexcept { return previewPath; }
    [[nodiscard]] bool isReversed() const noexcept { return previewReversed; }
    [[nodiscard]] bool isPolling() const noexcept { return isTimerRunning(); }
    [[nodiscard]] int misses() const noexcept { return previewMisses; }

    /** One poll step (the timer's body). */
    void poll();

private:
    void timerCallback() override { poll(); }
    void updatePlayButton();

    juce::String previewPath;
    bool previewReversed = false;
    int previewMisses = 0;
    juce::String lastPlayheadPath;
    float previewVolumeDb = defaultVolumeDb;
    bool playingShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePreview)
};

} // namespace zem::ui
