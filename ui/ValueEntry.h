#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace zem::ui
{

/** The inline editor in which knob and stepper values are typed. It sits
    over the control, starts with the control's display text selected, and
    reads the typed text in the control's own display language (units,
    percent, decibels, time against frequency, non-linear displays) before
    handing a value inside the control's range back. At most one is open in
    the process; opening another commits the open one first. Message thread only. */
class ValueEntry
{
public:
    /** The control the value is typed for. */
    struct Range
    {
        double minimum = 0.0, maximum = 1.0; // either order
        double step = 0.0;                   // 0 or less: continuous
        double current = 0.0;
        std::function<juce::String (double)> format; // display text; may be empty
    };

    enum class UnitKind
    {
        none = 0,
        time = 1,
        frequency = 2,
        percent = 3,
        decibels = 4,
        cents = 5,
        semitones = 6
    };

    /** A number with an optional unit; value is number x multiplier (seconds, hertz, ...). */
    struct Quantity
    {
        double value = 0.0;
        UnitKind kind = UnitKind::none;
        double multiplier = 1.0;
        bool hasUnit = false;
        bool ok = false;
    };

    /** The text editor placed over the control; deleted through the message queue once closed. */
    class Editor : public juce::TextEditor, private juce::ComponentListener
    {
    public:
        using CommitHandler = std::function<void (const juce::String&)>;

        Editor (juce::Component& target, CommitHandler handler);
        ~Editor() override;

        /** Hides and detaches the editor, hands focus back to the control and,
            with commit, passes the text on. Later calls do nothing. */
        void close (bool commit);
        [[nodiscard]] bool isClosed() const noexcept { return closed; }

    private:
        void componentBeingDeleted (juce::Component&) override;
        void deleteLater();

        juce::Component::SafePointer<juce::Component> target;
        CommitHandler commitHandler;
        bool closed = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
    };

    /** Opens an editor over `area` of the target showing the current value;
        a readable text is committed as a value inside the range. A reading
        outside the range is first handed, as read, to `outOfRange` (when set). */
    static void edit (juce::Component& target, juce::Rectangle<int> area, Range range,
                      std::function<void (double)> commit, std::function<void (double typed)> outOfRange = {});

    /** Closes (with commit) any open editor, then opens one with the text,
        at least 48 x 20, centred on the area and kept inside the target. */
    static void open (juce::Component& target, juce::Rectangle<int> area, const juce::String& initialText,
                      Editor::CommitHandler handler);

    /** The editor open now, or null. */
    [[nodiscard]] static Editor* currentEditor() noexcept;

    /** Where open places an editor for the area inside a target of that size. */
    [[nodiscard]] static juce::Rectangle<int> editorBounds (juce::Rectangle<int> area, int targetWidth,
                                                            int targetHeight) noexcept;

    /** Reads "2,5 kHz", "-.5", "40 %", "1.2.3" (1.2, no unit). */
    [[nodiscard]] static Quantity parseQuantity (const juce::String& text);

    /** The control value a typed text stands for, clamped into the range;
        empty when the text cannot be read for that control. */
    [[nodiscard]] static std::optional<double> parseValue (const juce::String& typed, const Range& range);
    /** As parseValue, but a reading outside the range is handed back as read. */
    [[nodiscard]] static std::optional<double> readValue (const juce::String& typed, const Range& range);

    ValueEntry() = delete;
};

} // namespace zem::ui
