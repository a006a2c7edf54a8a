#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zem::ui
{

/** A label for texts that hold file paths: its lines break at spaces and
    after "/" (breakLines, lines of even width), so a path wraps between its
    folders, never inside a name; otherwise it paints as a juce::Label does
    (background, text colour, border, justification). Message thread only. */
class PathLabel : public juce::Label
{
public:
    PathLabel();
    ~PathLabel() override;

    /** The lines the text takes in the label's font and text area. */
    [[nodiscard]] juce::StringArray shownLines() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathLabel)
};

} // namespace zem::ui
