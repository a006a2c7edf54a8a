#include "ui/DefaultLookAndFeel.h"

#include <algorithm>
#include <vector>

namespace zem::ui
{

namespace
{
/** The look-and-feels of the live scopes, oldest first. */
std::vector<juce::LookAndFeel*>& scopes()
{
    static std::vector<juce::LookAndFeel*> stack;
    return stack;
}
} // namespace

DefaultLookAndFeel::DefaultLookAndFeel (juce::LookAndFeel& lnf) : lookAndFeel (lnf)
{
    JUCE_ASSERT_MESSAGE_THREAD
    scopes().push_back (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Fonts met before are cached with the old default's typefaces (without its fallbacks, say).
    juce::Typeface::clearTypefaceCache();
}

DefaultLookAndFeel::~DefaultLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& stack = scopes();
    if (const auto it = std::find (stack.rbegin(), stack.rend(), &lookAndFeel); it != stack.rend())
        stack.erase (std::next (it).base());
    juce::LookAndFeel::setDefaultLookAndFeel (stack.empty() ? nullptr : stack.back());
    juce::Typeface::clearTypefaceCache();
}

} // namespace zem::ui
