// The kit's costly methods open profiling zones under their own names.
#include "ui/OrderHandle.h"
#include "ui/RefreshButton.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"
#include "ui/ToggleChip.h"
#include "ui/ThemeSwatches.h"
#include "ui/ValueEntry.h"
#include "ui/ValueStepper.h"

#include "WidgetTestSupport.h"
#include "ui/Profiling.h"

#include <set>
#include <string>

using namespace zem::ui;

namespace
{
// Takes a snapshot of the zone names known at the moment of the call, so it must run after the
// code under test has executed.
std::set<std::string> registeredZones()
{
    std::set<std::string> names;
    // A slot whose name is still null is skipped, because building a std::string from a null
    // pointer is undefined.
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    return names;
}
} // namespace

using WidgetZones = zem::ui::test::WidgetTest;

TEST_F (WidgetZones, EachInstrumentedMethodRegistersItsZone)
{
    // Sized before any event or painting, since a new component is 0 x 0.
    RingKnob knob ("Zone");
    knob.setSize (72, 92);
    // The press comes first, then a drag that ends 9 pixels higher (y from 29 to 20).
    knob.mouseDown (mouse (knob, { 36.0f, 29.0f }, left()));
    knob.mouseDrag (mouse (knob, { 36.0f, 20.0f }, left(), { 36.0f, 29.0f }, true));
    (void) render (knob);
    // The next line uses currentEditor() unchecked, so this call has to leave an editor open.
    knob.openValueEntry();
    ValueEntry::currentEditor()->close (false);

    SegmentedControl segments ({ "A", "B" }, 0);
    // Going from 0 x 0 to 200 x 28 makes JUCE call resized(), whose zone is expected below.
    segments.setSize (200, 28);
    segments.mouseMove (mouse (segments, { 10.0f, 10.0f }));
    segments.mouseDown (mouse (segments, { 150.0f, 10.0f }, left()));
    (void) render (segments);

    SwitchToggle toggle ("On");
    ToggleChip chip ("M", 0);
    ValueStepper stepper (false);
    OrderHandle handle;
    RefreshButton refresh;
    ThemeSwatches swatches;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &toggle, &chip, &stepper, &handle, &refresh, &swatches })
    {
        c->setSize (124, 26);
        (void) render (*c);
    }
    // Hovered and pressed only after the loop has given the stepper its size.
    stepper.mouseMove (mouse (stepper, { 5.0f, 5.0f }));
    stepper.mouseDown (mouse (stepper, { 5.0f, 5.0f }, left()));

    const auto zones = registeredZones();
    // A set holds a name at most once, so a count of 1 proves that the zone was registered, not
    // how often it ran.
    for (const char* name : { "RingKnob::mouseDown", "RingKnob::mouseDrag", "RingKnob::paint", "ValueEntry::open",
                              "SegmentedControl::layoutSegments", "SegmentedControl::mouseDown",
                              "SegmentedControl::mouseMove", "SegmentedControl::paint", "SegmentedControl::resized",
                              "SwitchToggle::paintButton", "ValueStepper::mouseDown", "ValueStepper::mouseMove",
                              "ValueStepper::paint", "ToggleChip::paintButton", "OrderHandle::paint",
                              "RefreshButton::paint", "ThemeSwatches::paint" })
        EXPECT_EQ (zones.count (name), 1u) << name;
}
