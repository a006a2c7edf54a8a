#pragma once

#include "ui/RuledButton.h"

#include <functional>

namespace zem::ui::dialogcard
{

/** Geometry shared by the cards shown over the view's backdrop (kit load, loop export). */
constexpr int margin = 14;
constexpr int headingRow = 36;
constexpr int buttonHeight = 28;
constexpr int buttonGap = 8;
constexpr int minButtonWidth = 96;
constexpr int rowHeight = 30;
constexpr int rowGap = 8;

/** The card's area below its heading, inside the margin. */
juce::Rectangle<int> contentArea (juce::Rectangle<int> bounds);

/** Takes the bottom button row from `inner`: the confirming button at the right,
    Cancel to its left, each at least minButtonWidth wide where there is room. */
void layoutButtons (juce::Rectangle<int>& inner, RuledButton& confirm, RuledButton& cancel);

/** Escape cancels and Return confirms; both keys are consumed. */
bool handleKeys (const juce::KeyPress& key, const std::function<void()>& confirm, const std::function<void()>& cancel);

} // namespace zem::ui::dialogcard
