#include "plugin/DrumPluginEditor.h"

#include "plugin/ZemTovensAudioProcessor.h"
#include "theme/studio/ThemeStorage.h"
#include "view/DrumWindow.h"
#include "ui/ScaleToFit.h"

#include <algorithm>
#include <mutex>

namespace zem::tovens
{

juce::Point<int> editorsize::initialSize (std::optional<juce::Rectangle<int>> displayUserArea)
{
    if (! displayUserArea)
        displayUserArea = juce::Rectangle<int> (smallScreenWidth, smallScreenHeight);
    const auto width = std::max (displayUserArea->getWidth() - 48, 0);
    const auto height = std::max (displayUserArea->getHeight() - 96, 0);
    return zem::ui::ScaleToFit::fitSize (designWidth, designHeight, { width, height });
}

juce::AffineTransform editorsize::viewTransform (int width, int height)
{
    const auto s = std::min (static_cast<float> (width) / designWidth, static_cast<float> (height) / designHeight);
    return juce::AffineTransform::scale (s).translated ((static_cast<float> (width) - designWidth * s) / 2.0f,
                                                        (static_cast<float> (height) - designHeight * s) / 2.0f);
}

DrumPluginEditor::DrumPluginEditor (ZemTovensAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      host (processor, transportClock)
{
    view = makeView (processor);

    // The factory set theme storage up; the first editor of the process does it again.
    static std::once_flag themeStorage;
    std::call_once (themeStorage, [] { zem::ui::installThemeStorage(); });

    addAndMakeVisible (*view);
    // The view takes no keyboard focus in a plug-in; a click into it gives the
    // editor the focus (JUCE's X11 peer gives its window the keyboard with
    // every click anyway), and the editor hands the keys to the view.
    setWantsKeyboardFocus (true);
    tooltips = std::make_unique<zem::ui::HoverTooltips> (this);
    tooltips->setLookAndFeel (&view->getLookAndFeel());
    tooltips->watch (*this);
    setResizable (true, false);
    setResizeLimits (editorsize::minWidthLimit, editorsize::minHeight, editorsize::maxWidth, editorsize::maxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (editorsize::aspectRatio);

    std::optional<juce::Rectangle<int>> area;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    openingSize = editorsize::initialSize (area);
    // A host may take the size the editor has before it is on screen as its
    // window's smallest (Ardour's window never gets smaller than that): so
    // far it is the smallest size, and the editor grows to its opening size
    // once on screen (parentHierarchyChanged).
    setSize (editorsize::minWidth, editorsize::minHeight);
}

void DrumPluginEditor::parentHierarchyChanged()
{
    if (grownToOpeningSize || getPeer() == nullptr)
        return;
    grownToOpeningSize = true;
    // After the host's attach call has returned; a size the host set meanwhile stands.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DrumPluginEditor> (this)]
                                     {
                                         if (auto* editor = safe.getComponent();
                                             editor != nullptr && editor->getWidth() == editorsize::minWidth
                                             && editor->getHeight() == editorsize::minHeight)
                                             editor->setSize (editor->openingSize.x, editor->openingSize.y);
                                     });
}

DrumPluginEditor::~DrumPluginEditor()
{
    tooltips.reset();
    view.reset();
}

std::unique_ptr<juce::Component> DrumPluginEditor::makeView (ZemTovensAudioProcessor&)
{
    // The same main view as the stand-alone's, at its design size; resized() scales it.
    auto main = std::make_unique<DrumWindow> (host);
    main->setSize (editorsize::designWidth, editorsize::designHeight);
    return main;
}

bool DrumPluginEditor::keyPressed (const juce::KeyPress& key)
{
    // Here with the editor's own focus (the view offered first), or as the
    // parent of a focused control whose view did not use the key (asked again:
    // a key the view does not use does nothing there).
    if (view != nullptr && view->keyPressed (key))
        return true;
    // Not sent (not on X11): back to JUCE, whose Windows peer posts it to the host's window.
    return hostKeys.passOn (*this, key);
}

bool DrumPluginEditor::keyStateChanged (bool isKeyDown)
{
    const bool used = view != nullptr && view->keyStateChanged (isKeyDown); // held stutter keys let go
    if (! isKeyDown)
        hostKeys.releaseKeysUp();
    return used;
}

void DrumPluginEditor::resized()
{
    if (view == nullptr)
        return;
    view->setTransform ({});
    view->setBounds (0, 0, editorsize::designWidth, editorsize::designHeight);
    view->setTransform (editorsize::viewTransform (getWidth(), getHeight()));
}

} // namespace zem::tovens
