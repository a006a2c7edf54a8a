#pragma once

#include "ui/DefaultLookAndFeel.h"
#include "ui/ZemLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zem::tovens
{

/** A component that owns its own look-and-feel: on construction it makes the
    current theme current again and installs a fresh ZemLookAndFeel, on itself
    and as JUCE's default for what opens without a parent of ours (menus,
    choosers, alerts); both go before the component base. */
class ThemedComponent : public juce::Component
{
public:
    ThemedComponent();
    ~ThemedComponent() override;

protected:
    /** The look-and-feel this component installed on itself. */
    [[nodiscard]] ZemLookAndFeel& themedLookAndFeel() noexcept { return *lookAndFeel; }

private:
    std::unique_ptr<ZemLookAndFeel> lookAndFeel;
    std::unique_ptr<zem::ui::DefaultLookAndFeel> defaultLook;
};

} // namespace zem::tovens
