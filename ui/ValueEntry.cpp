/*
 * Lets the user type a value over a control and turns the text into a number in the control's
 * range. edit opens an Editor through open; closing it with commit passes the text to readValue,
 * and the clamped result goes to the caller. readValue first compares the text with what the
 * control can display, then parses a number and unit and uses Display to work back from shown
 * value to control value. The one open editor is held in openEditor(), which open, close and the
 * deletion of the target keep up to date.
 */
#include "ui/ValueEntry.h"

#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zem::ui
{

namespace
{
using Kind = ValueEntry::UnitKind;

// The SafePointer turns null by itself if the editor is destroyed, so the shared slot cannot
// dangle.
juce::Component::SafePointer<ValueEntry::Editor>& openEditor()
{
    static juce::Component::SafePointer<ValueEntry::Editor> editor;
    return editor;
}

struct Unit
{
    const char* suffix;
    Kind kind;
    double multiplier;
};

// Multipliers bring time to seconds and frequency to hertz. Suffixes must be lower case and
// without spaces, because parseQuantity normalises the typed unit that way before comparing whole
// strings.
constexpr std::array<Unit, 17> units { {
    { "ms", Kind::time, 0.001 },
    { "s", Kind::time, 1.0 },
    { "sec", Kind::time, 1.0 },
    { "secs", Kind::time, 1.0 },
    { "hz", Kind::frequency, 1.0 },
    { "k", Kind::frequency, 1000.0 },
    { "khz", Kind::frequency, 1000.0 },
    { "%", Kind::percent, 1.0 },
    { "db", Kind::decibels, 1.0 },
    { "c", Kind::cents, 1.0 },
    { "ct", Kind::cents, 1.0 },
    { "cent", Kind::cents, 1.0 },
    { "cents", Kind::cents, 1.0 },
    { "st", Kind::semitones, 1.0 },
    { "semi", Kind::semitones, 1.0 },
    { "semis", Kind::semitones, 1.0 },
    { "", Kind::none, 1.0 }, // sentinel, never matched
} };

juce::String plainText (double x)
{
    return juce::String (x);
}

juce::String key (const juce::String& text)
{
    return text.toLowerCase().removeCharacters (" ");
}

bool isTimeFrequencyPair (Kind a, Kind b) noexcept
{
    return (a == Kind::time && b == Kind::frequency) || (a == Kind::frequency && b == Kind::time);
}

/** A quantity expressed in the display's kind, when it can be. */
std::optional<double> inDisplayKind (double v, Kind kind, Kind displayKind) noexcept
{
    if (kind == displayKind || kind == Kind::none || displayKind == Kind::none)
        return v;
    // Time and frequency are reciprocals: 0.002 s becomes 500 Hz. Zero has no reciprocal and ends
    // up as no value.
    if (isTimeFrequencyPair (kind, displayKind) && v != 0.0)
        return 1.0 / v;
    return std::nullopt;
}

/** How one control shows its values, probed through its format function. */
class Display
{
public:
    // Samples the format function at five positions to learn the unit kind and whether shown and
    // control values differ only by a constant factor. If they do, controlValue can divide out the
    // display without searching.
    Display (double lowIn, double highIn, std::function<juce::String (double)> formatIn)
        : lo (lowIn), hi (highIn), fmt (std::move (formatIn))
    {
        struct Probe
        {
            double u, shown;
        };
        std::vector<Probe> retained;
        for (const double f : { 1.0, 0.75, 0.5, 0.25, 0.0 })
        {
            const auto u = lo + (hi - lo) * f;
            const auto d = ValueEntry::parseQuantity (fmt (u));
            // Zeros are left out because the ratio of control value to shown value needs both to
            // be non-zero.
            if (! d.ok || u == 0.0 || d.value == 0.0)
                continue;
            // A display may change kind along its range; only samples of the kind seen first, from
            // the top down, can be compared.
            if (! retained.empty() && d.kind != kind)
                continue;
            if (retained.empty())
                kind = d.kind;
            retained.push_back ({ u, d.value });
        }
        probed = ! retained.empty();
        if (! probed)
            return;
        ratio = retained.front().u / retained.front().shown;
        proportional = ratio > 0.0;
        // The 3 percent tolerance absorbs rounding in the text: 0.333 shown as "33 %" gives
        // 0.01009 against a ratio of 0.01.
        for (const auto& p : retained)
            proportional = proportional && std::abs (p.u / p.shown - ratio) <= 0.03 * std::abs (ratio);
    }

    /** The shown value at a linear position (0..1) of the range, in the display's kind. */
    double at (double f) const
    {
        const auto d = ValueEntry::parseQuantity (fmt (lo + (hi - lo) * f));
        if (! d.ok)
            return 0.0;
        if (d.kind == kind || d.kind == Kind::none || kind == Kind::none)
            return d.value;
        // Brings a display that switches between time and frequency to one kind, so that bisect
        // compares like with like.
        if (isTimeFrequencyPair (d.kind, kind))
            return d.value == 0.0 ? 0.0 : 1.0 / d.value;
        return 0.0;
    }

    /** The control value whose display shows x; outside lo..hi when x lies past the display's ends. */
    double controlValue (double x) const
    {
        // With no usable sample there is nothing to invert, so the typed number is taken as the
        // control value.
        if (! probed)
            return x;
        if (proportional)
        {
            const auto g = std::log10 (ratio);
            // Snaps a ratio close to a power of ten, which removes rounding picked up from the
            // display text. A ratio of 0.01009 has a log of about -1.996 and becomes 0.01, so 50
            // gives 0.5 instead of 0.5045.
            if (std::abs (g - std::round (g)) < 0.01)
                return std::pow (10.0, std::round (g)) * x;
            return ratio * x;
        }
        const auto a = at (0.0), b = at (1.0);
        const bool increasing = b >= a;
        // Past either end the result is just a marker one unit outside the range. It tells the
        // caller which side was missed, not by how much; a falling display swaps the sides.
        if (x < std::min (a, b))
            return increasing ? lo - 1.0 : hi + 1.0;
        if (x > std::max (a, b))
            return increasing ? hi + 1.0 : lo - 1.0;
        // Rounded text shows the same value over a stretch of positions. The two searches find its
        // edges and the middle is used: a stretch from 0.40 to 0.44 gives 0.42.
        const auto p = bisect (x, increasing, true), q = bisect (x, increasing, false);
        return lo + (hi - lo) * (p + q) / 2.0;
    }

    Kind kind = Kind::none;

private:
    /** The edge of the stretch of positions whose display is at or below (inclusive) or below x. */
    double bisect (double x, bool increasing, bool inclusive) const
    {
        // Relies on a display that only rises or only falls. Each of the 48 halvings formats and
        // parses one value, so the format function should be cheap.
        double low = 0.0, high = 1.0;
        for (int i = 0; i < 48; ++i)
        {
            const auto m = (low + high) / 2.0;
            const auto y = at (m);
            // The comparison is mirrored for a falling display. Inclusive leads to the upper edge
            // of the stretch showing x, exclusive to the lower one.
            const bool below = increasing ? (inclusive ? y <= x : y < x) : (inclusive ? y >= x : y > x);
            (below ? low : high) = m;
        }
        return (low + high) / 2.0;
    }

    double lo, hi;
    std::function<juce::String (double)> fmt;
    bool probed = false, proportional = false;
    double ratio = 0.0;
};
} // namespace

//==============================================================================
ValueEntry::Quantity ValueEntry::parseQuantity (const juce::String& text)
{
    // Lower case lets units match however they are typed.
    const auto s = text.trim().toLowerCase().toStdString();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';

    std::string number;
    bool separatorTaken = false, digitTaken = false;
    // The first point or comma is the decimal separator and a second one ends the number. "2,5
    // kHz" gives the number 2.5 and the rest "khz", hence 2500.
    for (; i < s.size(); ++i)
    {
        const auto ch = s[i];
        if (ch >= '0' && ch <= '9')
        {
            number += ch;
            digitTaken = true;
        }
        else if ((ch == '.' || ch == ',') && ! separatorTaken)
        {
            number += '.';
            separatorTaken = true;
        }
        else
        {
            break;
        }
    }

    Quantity q;
    // A lone sign or separator is not a number; ok stays false.
    if (! digitTaken)
        return q;

    double magnitude = 0.0;
    if (std::from_chars (number.data(), number.data() + number.size(), magnitude).ec == std::errc::result_out_of_range)
    {
        // Too many digits for a double: huge unless every digit before the separator is 0.
        const auto whole = number.substr (0, number.find ('.'));
        magnitude = whole.find_first_not_of ('0') != std::string::npos ? std::numeric_limits<double>::infinity() : 0.0;
    }
    const auto rest = juce::String (s.substr (i)).trim().removeCharacters (" ");
    for (const auto& unit : units)
    {
        // An unknown suffix does not fail the parse: the number stands with no unit and hasUnit
        // false. The empty sentinel is skipped so that a bare number does not count as having a
        // unit.
        if (*unit.suffix != 0 && rest == unit.suffix)
        {
            q.kind = unit.kind;
            q.multiplier = unit.multiplier;
            q.hasUnit = true;
            break;
        }
    }
    q.value = (negative ? -magnitude : magnitude) * q.multiplier;
    q.ok = true;
    return q;
}

namespace
{
    double clampedTo (const ValueEntry::Range& range, double x)
    {
        // The limits may come in either order, so they are sorted before clamping.
        const auto lo = std::min (range.minimum, range.maximum), hi = std::max (range.minimum, range.maximum);
        return x < lo ? lo : std::min (hi, x);
    }
} // namespace

std::optional<double> ValueEntry::parseValue (const juce::String& typed, const Range& range)
{
    const auto v = readValue (typed, range);
    if (! v)
        return std::nullopt;
    return clampedTo (range, *v);
}

// Returns the first reading inside the range. If there is none, or the ten times rule below
// rejects it, the first reading outside is returned unclamped so that edit can report it.
std::optional<double> ValueEntry::readValue (const juce::String& typed, const Range& range)
{
    const auto lo = std::min (range.minimum, range.maximum), hi = std::max (range.minimum, range.maximum);
    const auto fmt = range.format ? range.format : std::function<juce::String (double)> (plainText);
    const auto clamp = [lo, hi] (double x) { return x < lo ? lo : std::min (hi, x); };

    const auto t = typed.trim();
    if (t.isEmpty())
        return std::nullopt;

    // Anything the control can display is taken exactly as shown ("1/16", "Bar", "-inf").
    const auto typedKey = key (t);
    // For a continuous control these three are the only texts matched as shown, which covers an
    // end such as "-inf" that is no number.
    for (const double c : { lo, hi, range.current })
        if (key (fmt (c)) == typedKey)
            return clamp (c);
    if (range.step > 0.0 && (hi - lo) / range.step <= 512.0)
    {
        // At most 513 candidates; a step too small to move a large value ends the walk.
        double c = lo;
        // The half step of slack keeps the last step when repeated adding drifts slightly past hi;
        // clamp then brings the match back inside.
        for (int i = 0; i <= 513 && c <= hi + range.step / 2.0; ++i)
        {
            if (key (fmt (c)) == typedKey)
                return clamp (c);
            const auto next = c + range.step;
            if (next == c)
                break;
            c = next;
        }
    }

    const auto q = parseQuantity (t);
    if (! q.ok)
        return std::nullopt;

    const Display display (lo, hi, fmt);

    // A bare number is read first in the unit the control shows now, then in
    // the other sizes of that unit.
    struct Reading
    {
        double value;
        Kind kind;
    };
    std::vector<Reading> readings { { q.value, q.kind } };
    // With "250 ms" showing, a typed 2 is read as 2 ms and then as 2 s. A typed unit leaves only
    // the one reading.
    if (! q.hasUnit)
    {
        const auto shown = parseQuantity (fmt (range.current));
        if (shown.ok && shown.hasUnit)
        {
            readings = { { q.value * shown.multiplier, shown.kind } };
            if (shown.kind == Kind::time)
                for (const double m : { 0.001, 1.0 })
                    readings.push_back ({ q.value * m, shown.kind });
            else if (shown.kind == Kind::frequency)
                for (const double m : { 1.0, 1000.0 })
                    readings.push_back ({ q.value * m, shown.kind });
        }
    }

    std::optional<double> outOfRange;
    for (const auto& reading : readings)
    {
        const auto x = inDisplayKind (reading.value, reading.kind, display.kind);
        // A unit that cannot be turned into the display's kind, such as decibels on a frequency
        // control, drops the reading.
        if (! x)
            continue;
        const auto d = display.controlValue (*x);
        if (d < lo || d > hi)
        {
            if (! outOfRange)
                outOfRange = d;
            continue;
        }
        if (! outOfRange)
            return d;

        // An earlier reading fell outside: this one wins only when the first
        // reading was far (ten times) beyond what the display can show.
        const auto first = inDisplayKind (readings.front().value, readings.front().kind, display.kind);
        if (! first)
            return d;
        // Take a range of 10 ms to 10 s showing milliseconds. Typing 0.5 means 0.5 ms first, at
        // least ten times below the bottom, so 0.5 s wins. Typing 2 means 2 ms, which is too near
        // the bottom, so it stays out of range instead of jumping to 2 s.
        const auto a = display.at (0.0), b = display.at (1.0);
        const auto top = std::max (a, b), bottom = std::min (a, b);
        const auto i = *first;
        if (i > top && (top <= 0.0 || i >= 10.0 * top))
            return d;
        if (i < bottom && (i <= 0.0 || bottom >= 10.0 * i))
            return d;
    }
    if (outOfRange)
        return *outOfRange;
    return std::nullopt;
}

//==============================================================================
ValueEntry::Editor::Editor (juce::Component& targetComponent, CommitHandler handler)
    : juce::TextEditor ({}, 0), target (&targetComponent), commitHandler (std::move (handler))
{
    const auto& c = activeLegacyColours();
    setJustification (juce::Justification::centred);
    setSelectAllWhenFocused (true);
    setFont (monoFont (13.0f));
    setIndents (2, 1);
    const auto background = ThemeManager::instance().colour ("textEditor.backgroundActive");
    setColour (backgroundColourId, background);
    setColour (textColourId, legibleTextOn (background, c.shellText, textContrast));
    setColour (highlightColourId, c.shellAccent);
    setColour (highlightedTextColourId, legibleTextOn (c.shellAccent, juce::Colours::white, textContrast));
    setColour (outlineColourId, c.shellBorder);
    setColour (focusedOutlineColourId, c.shellAccent);
    // Return and loss of focus commit, Escape discards. Several of these can fire for one closing,
    // which is why close acts only once.
    onReturnKey = [this] { close (true); };
    onEscapeKey = [this] { close (false); };
    onFocusLost = [this] { close (true); };
    // Needed to hear of the target's deletion while the editor is still open.
    targetComponent.addComponentListener (this);
}

ValueEntry::Editor::~Editor()
{
    if (auto* t = target.getComponent())
        t->removeComponentListener (this);
}

void ValueEntry::Editor::deleteLater()
{
    // Deletion waits for the message loop because close runs inside the editor's own callbacks. If
    // the editor is gone by then, the pointer is null and nothing happens.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<Editor> (this)] {
        delete self.getComponent();
    });
}

void ValueEntry::Editor::close (bool commit)
{
    if (closed)
        return;
    // Set before the editor is hidden, since hiding can cause a focus loss that calls close again.
    closed = true;
    if (openEditor().getComponent() == this)
        openEditor() = nullptr;

    const auto text = getText();
    // Moved to a local so that the callback no longer depends on the editor's members when it runs
    // at the end.
    auto handler = std::move (commitHandler);
    commitHandler = nullptr;

    // Focus goes back to the control unless a click elsewhere has already
    // given it to another component (which keeps it).
    const bool focusStillHere = hasKeyboardFocus (true);
    // Focus had to be sampled before this, as a hidden component does not keep it.
    setVisible (false);
    if (auto* t = target.getComponent())
    {
        t->removeComponentListener (this);
        t->removeChildComponent (this);
        const bool focusFree = focusStillHere || juce::Component::getCurrentlyFocusedComponent() == nullptr
                            || juce::Component::getCurrentlyFocusedComponent() == t;
        if (focusFree && t->getWantsKeyboardFocus() && t->isEnabled() && t->isShowing())
            t->grabKeyboardFocus();
    }
    deleteLater();

    // Comes last because the handler runs the caller's code, which may open another editor; by now
    // this one is detached and out of the shared slot.
    if (commit && handler)
        handler (text);
}

// The control is going away, so the typed text is dropped: the handler may refer to the control.
// The editor is detached, not owned by the control, and still has to delete itself.
void ValueEntry::Editor::componentBeingDeleted (juce::Component& dying)
{
    commitHandler = nullptr;
    closed = true;
    if (openEditor().getComponent() == this)
        openEditor() = nullptr;
    dying.removeComponentListener (this);
    dying.removeChildComponent (this);
    target = nullptr;
    deleteLater();
}

//==============================================================================
ValueEntry::Editor* ValueEntry::currentEditor() noexcept
{
    return openEditor().getComponent();
}

juce::Rectangle<int> ValueEntry::editorBounds (juce::Rectangle<int> area, int targetWidth, int targetHeight) noexcept
{
    // An area of 30 x 16 at (10, 4) in a 100 x 24 target grows to 48 x 20 and, centred, lands at
    // (1, 2).
    auto w = std::max (area.getWidth(), 48), h = std::max (area.getHeight(), 20);
    auto x = area.getX() + (area.getWidth() - w) / 2, y = area.getY() + (area.getHeight() - h) / 2;
    // The inner max keeps the clamp limits in order when the target is smaller than the editor;
    // the size is then cut to the target.
    x = std::clamp (x, 0, std::max (targetWidth - w, 0));
    y = std::clamp (y, 0, std::max (targetHeight - h, 0));
    return { x, y, std::min (w, targetWidth), std::min (h, targetHeight) };
}

void ValueEntry::open (juce::Component& target, juce::Rectangle<int> area, const juce::String& initialText,
                       Editor::CommitHandler handler)
{
    ZEM_PROFILE_ZONE ("ValueEntry::open");
    // The previous text is committed before the new editor exists, so its handler cannot disturb
    // the new one.
    if (auto* previous = currentEditor())
        previous->close (true);

    auto* editor = new Editor (target, std::move (handler));
    openEditor() = editor;
    editor->setText (initialText, false);
    editor->setBounds (editorBounds (area, target.getWidth(), target.getHeight()));
    target.addAndMakeVisible (editor);
    // Only a showing component can take the focus, so this follows addAndMakeVisible.
    editor->grabKeyboardFocus();
    editor->selectAll();
}

void ValueEntry::edit (juce::Component& target, juce::Rectangle<int> area, Range range,
                       std::function<void (double)> commit, std::function<void (double)> outOfRange)
{
    // Must be formatted before range is moved into the handler.
    const auto initial = range.format ? range.format (range.current) : plainText (range.current);
    open (target, area, initial,
          [range = std::move (range), commit = std::move (commit), outOfRange = std::move (outOfRange)] (const juce::String& text) {
              const auto read = readValue (text, range);
              // Unreadable text leaves the control as it was, with no callback.
              if (! read)
                  return;
              const auto v = clampedTo (range, *read);
              // Differs only when clamping changed the reading. The caller hears of the typed
              // value first, then still gets the clamped one.
              if (v != *read && outOfRange)
                  outOfRange (*read);
              if (commit)
                  commit (v);
          });
}

} // namespace zem::ui
