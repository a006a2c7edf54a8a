// The master-bus cards and the bus strip open profiling zones under their own names.
#include "cards/BusChannel.h"
#include "cards/CompMultibandCard.h"
#include "cards/CompOutputCard.h"
#include "cards/CompSaturationCard.h"
#include "ui/Profiling.h"

#include "tests/ui/WidgetTestSupport.h"

#include <set>
#include <string>

using namespace zem::ui;

namespace
{
std::set<std::string> registeredZones()
{
    std::set<std::string> names;
    for (int i = 0; i < zem::profiling::zoneCount.load(); ++i)
        if (const auto* name = zem::profiling::zoneTable[(size_t) i].name.load())
            names.insert (name);
    return names;
}
} // namespace

using CompCardZones = zem::ui::test::WidgetTest;

TEST_F (CompCardZones, PaintLayoutAndTimerZones)
{
    CompMultibandCard multiband;
    CompOutputCard output;
    CompSaturationCard saturation;
    BusChannel strip ("Aux A");
    strip.setSize (400, 200);
    for (juce::Component* c : { (juce::Component*) &multiband, (juce::Component*) &output,
                                (juce::Component*) &saturation, (juce::Component*) &strip })
        (void) render (*c);

    // (The output and saturation cards' timers run only while the cards show
    // on screen; the window test of the view's pages sees their zones.)
    const auto zones = registeredZones();
    for (const char* name : { "CompMultibandCard::paint", "CompMultibandCard::resized", "CompOutputCard::paint",
                              "CompOutputCard::resized", "CompSaturationCard::paint", "CompSaturationCard::resized",
                              "BusChannel::paint" })
        EXPECT_EQ (zones.count (name), 1u) << name;
    EXPECT_EQ (zones.count ("BusChannel::resized"), 0u);
}
