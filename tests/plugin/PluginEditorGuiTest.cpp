// The built bundle's editor in a window of our own host on the (virtual)
// desktop, driven through the X server with xdotool: it leaves no window of
// its own behind (a chooser is a card inside it), keys it does not use go on
// to the host's window, and the host can make it as small as the
// stand-alone's smallest window, the view scaled down whole; and the editor
// built here, whose tips show inside it.
#include "PluginTestHost.h"

#include "plugin/DrumPluginEditor.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "tests/app/XdoTool.h"
#include "tests/support/Pictures.h"
#include "ui/RingKnob.h"
#include "view/DocumentCommands.h"
#include "view/DrumWindow.h"
#include "view/FileChooserOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

namespace
{
/** A fresh HOME, so the view inside the plug-in reads and writes no real settings. */
class ScopedHome
{
public:
    ScopedHome()
    {
        (void) dir.getFile().createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", dir.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome() { ::setenv ("HOME", previous.toRawUTF8(), 1); }
private:
    juce::TemporaryFile dir { "zem-editor-home" };
    juce::String previous;
};

constexpr double designAspect = 1440.0 / 932.0;

/** The X display's windows as xwininfo lists them (id and name per line):
    the top-level ones (under a window manager: its frames), or all of them. */
juce::StringArray xWindows (bool wholeTree)
{
    juce::ChildProcess xwininfo;
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-root", wholeTree ? "-tree" : "-children" }))
        return { "xwininfo did not start" };
    juce::StringArray windows;
    for (const auto& line : juce::StringArray::fromLines (xwininfo.readAllProcessOutput()))
        if (line.trim().startsWith ("0x"))
            windows.add (line.trim());
    return windows;
}

void runMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The top-level windows once the window manager has caught up (two looks 150 ms apart agree). */
juce::StringArray settledTopLevelWindows()
{
    auto last = xWindows (false);
    for (int tries = 0; tries < 20; ++tries)
    {
        runMessages (150);
        auto now = xWindows (false);
        if (now == last)
            return now;
        last = std::move (now);
    }
    return last;
}
} // namespace

TEST (HostedEditor, OpeningAndClosingItOverAnEmptyWorkspaceLeavesNoWindowBehind)
{
    ScopedHome home; // no pack in its music folder
    zem::test::ScopedPackFolder pack; // an empty workspace: the editor offers the pack
    auto plugin = zem::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray closed; // the windows once the first editor has gone (the plug-in's GUI is set up by then)
    for (int opening = 0; opening < 4; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, true);
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
        runMessages (400); // the posted offer runs

        // The host's window and nothing of the plug-in's own.
        const auto open = settledTopLevelWindows();
        if (! closed.isEmpty())
            EXPECT_EQ (open.size(), closed.size() + 1) << open.joinIntoString ("\n");
        const auto tree = xWindows (true).joinIntoString ("\n");
        EXPECT_FALSE (tree.contains ("ZEM Sprigpack 1")) << "the offer is inside the editor:\n" << tree;

        window->clearContentComponent();
        editor.reset();
        window.reset();
        const auto left = settledTopLevelWindows();
        if (closed.isEmpty())
            closed = left;
        else
            EXPECT_EQ (left.size(), closed.size()) << "closing the editor leaves nothing behind:\n" << left.joinIntoString ("\n");
    }
}
namespace
{
using zem::tovens::test::pumpFor;
using zem::tovens::test::pumpUntil;
using zem::tovens::test::xdotool;

/** A program's standard output (empty when it did not start). */
juce::String output (const juce::StringArray& command)
{
    juce::ChildProcess child;
    return child.start (command) ? child.readAllProcessOutput() : juce::String();
}

/** The ids of a window's children, as xwininfo lists them. */
juce::StringArray childWindows (const juce::String& id)
{
    juce::StringArray children;
    for (const auto& line : juce::StringArray::fromLines (output ({ "xwininfo", "-children", "-id", id })))
        if (line.trim().startsWith ("0x"))
            children.add (line.trim().upToFirstOccurrenceOf (" ", false, false));
    return children;
}

/** A window's size as the X server has it. */
juce::Point<int> windowSize (const juce::String& id)
{
    juce::Point<int> size;
    for (const auto& line : juce::StringArray::fromLines (output ({ "xwininfo", "-id", id })))
    {
        if (line.trim().startsWith ("Width:"))
            size.x = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
        else if (line.trim().startsWith ("Height:"))
            size.y = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
    }
    return size;
}

/** What the X server shows of a window: its picture as xwd dumps it (a
    true-colour Z pixmap of 32-bit pixels). A null image when it cannot. */
juce::Image screenshot (const juce::String& id)
{
    const juce::TemporaryFile dump (".xwd");
    output ({ "xwd", "-silent", "-id", id, "-out", dump.getFile().getFullPathName() });
    juce::MemoryBlock data;
    if (! dump.getFile().loadFileAsData (data) || data.getSize() < 100)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto field = [&] (int index) { return juce::ByteOrder::bigEndianInt (bytes + 4 * index); }; // the header's CARD32s
    const auto headerSize = field (0), width = field (4), height = field (5);
    const auto bitsPerPixel = field (11), bytesPerLine = field (12), colours = field (19);
    const bool zPixmap = field (2) == 2, littleEndian = field (7) == 0;
    const auto masks = std::array<juce::uint32, 3> { field (14), field (15), field (16) };
    const auto start = static_cast<size_t> (headerSize) + 12u * colours;
    if (! zPixmap || bitsPerPixel != 32 || width == 0 || height == 0 || start + (size_t) bytesPerLine * height > data.getSize())
        return {};

    const auto channel = [] (juce::uint32 pixel, juce::uint32 mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0) { mask >>= 1; ++shift; }
        return static_cast<juce::uint8> ((pixel >> shift) & mask);
    };
    juce::Image image (juce::Image::RGB, (int) width, (int) height, false);
    for (int y = 0; y < (int) height; ++y)
        for (int x = 0; x < (int) width; ++x)
        {
            const auto* p = bytes + start + (size_t) y * bytesPerLine + 4u * (size_t) x;
            const auto pixel = littleEndian ? juce::ByteOrder::littleEndianInt (p) : juce::ByteOrder::bigEndianInt (p);
            image.setPixelAt (x, y, juce::Colour (channel (pixel, masks[0]), channel (pixel, masks[1]), channel (pixel, masks[2])));
        }
    return image;
}

/** Mean difference per channel of two pictures of one size, 0..255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.isNull())
        return 255.0;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** What reached the host's own components from the keyboard. */
struct KeysAtTheHost final : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        presses.add (key);
        return true;
    }
    [[nodiscard]] int count (const juce::KeyPress& key) const
    {
        return static_cast<int> (std::count (presses.begin(), presses.end(), key));
    }
    juce::Array<juce::KeyPress> presses;
};

/** The bundle's editor in a window of this host, on screen. */
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin)
    {
        editor.reset (plugin.createEditorIfNeeded());
        sizeBeforeShown = { editor->getWidth(), editor->getHeight() }; // what the plug-in view answered first
        window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, true);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
        window->addKeyListener (&keys);
        editor->addKeyListener (&keys);
        zem::tovens::test::waitUntilPlaced (*window);
        runMessages (400);
    }
    ~HostWindow() { close(); }

    void close()
    {
        if (window == nullptr)
            return;
        editor->removeKeyListener (&keys);
        window->removeKeyListener (&keys);
        window->clearContentComponent();
        editor.reset();
        window.reset();
    }

    /** The plug-in's own X window: the child of the window the host embeds it in. */
    [[nodiscard]] juce::String pluginWindow() const
    {
        const auto peer = "0x" + juce::String::toHexString ((juce::pointer_sized_int) window->getPeer()->getNativeHandle());
        for (const auto& embedding : childWindows (peer))
            for (const auto& child : childWindows (embedding))
                return child;
        return {};
    }

    /** Clicks the editor at a point of its own (real pointer, real button). */
    bool click (juce::Point<int> inEditor) const
    {
        const auto at = editor->localPointToGlobal (inEditor);
        return xdotool ({ "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "1" });
    }

    KeysAtTheHost keys;
    juce::Point<int> sizeBeforeShown;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

/** The same editor built in this process at the same size: where the
    bundle's view puts things, and what it paints. */
struct SameEditorHere
{
    explicit SameEditorHere (juce::Point<int> size)
    {
        editor.reset (processor.createEditorIfNeeded());
        editor->setSize (size.x, size.y);
    }
    [[nodiscard]] zem::tovens::DrumWindow& view() const
    {
        return dynamic_cast<zem::tovens::DrumWindow&> (dynamic_cast<zem::tovens::DrumPluginEditor&> (*editor).getView());
    }
    /** A component's centre in the editor's coordinates. */
    [[nodiscard]] juce::Point<int> centreOf (juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }
    /** A point of the view's own background, clear of every control, in the editor's coordinates. */
    [[nodiscard]] juce::Point<int> backgroundPoint() const
    {
        auto& v = view();
        for (int y = 120; y < v.getHeight() - 20; y += 6)
            for (int x = 20; x < v.getWidth() - 20; x += 6)
                if (v.getComponentAt (x, y) == &v)
                    return editor->getLocalPoint (&v, juce::Point<int> (x, y));
        return {};
    }
    [[nodiscard]] juce::Image paint() const
    {
        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    }

    zem::tovens::ZemTovensAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** The bundle loaded in a fresh HOME over a drum pack of one sound (the
    view fills a pad and offers no pack). */
class EditorInAHostWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (zem::test::writeWav (pack.folder().getChildFile ("kick.wav"), 0.2));
        plugin = zem::test::loadPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    ScopedHome home;
    zem::test::ScopedPackFolder pack;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (EditorInAHostWindow, KeysTheViewDoesNotUseGoOnToTheHostAndItsOwnStayInTheView)
{
    HostWindow host (*plugin);
    const SameEditorHere here ({ host.editor->getWidth(), host.editor->getHeight() });
    const auto window = host.pluginWindow();
    ASSERT_TRUE (window.isNotEmpty());

    // A click into the view: the plug-in's window takes the keyboard, as in a real host.
    ASSERT_TRUE (host.click (here.backgroundPoint()));
    pumpFor (300);
    const auto focused = [] { return output ({ "xdotool", "getwindowfocus", "-f" }).trim().getLargeIntValue(); };
    pumpUntil ([&] { return focused() == window.getHexValue64(); }, 3000); // a loaded X server may take a while
    ASSERT_EQ (focused(), window.getHexValue64()) << "the click did not give the plug-in's window the keyboard";
    const auto before = screenshot (window);
    ASSERT_FALSE (before.isNull());

    // Space (the host's transport) and a key the view has no use for reach the host, once each.
    ASSERT_TRUE (xdotool ({ "key", "space" }));
    EXPECT_TRUE (pumpUntil ([&] { return host.keys.count (juce::KeyPress (juce::KeyPress::spaceKey)) > 0; }))
        << "Space stayed in the editor";
    ASSERT_TRUE (xdotool ({ "key", "x" }));
    EXPECT_TRUE (pumpUntil ([&] { return host.keys.count (juce::KeyPress ('x')) > 0; }));
    pumpFor (300);
    EXPECT_EQ (host.keys.count (juce::KeyPress (juce::KeyPress::spaceKey)), 1);
    EXPECT_EQ (host.keys.count (juce::KeyPress ('x')), 1);

    // "]" is the view's own (the next theme): it stays, and the view changes its colours.
    ASSERT_TRUE (xdotool ({ "key", "bracketright" }));
    pumpFor (800);
    EXPECT_EQ (host.keys.count (juce::KeyPress (']')), 0) << "the view's key went to the host";
    EXPECT_EQ (host.keys.presses.size(), 2);
    const auto after = screenshot (window);
    EXPECT_GT (meanDifference (before, after), 10.0) << "the theme key did not reach the view";
}

TEST_F (EditorInAHostWindow, AChooserIsACardInsideTheEditorAndClosingTheEditorLeavesNoWindow)
{
    {
        HostWindow first (*plugin); // the plug-in's GUI is set up by the first editor
    }
    const auto withoutEditor = settledTopLevelWindows();

    HostWindow host (*plugin);
    const auto window = host.pluginWindow();
    SameEditorHere here ({ host.editor->getWidth(), host.editor->getHeight() });
    auto& commands = here.view().parts().commands;
    auto* exportButton = zem::test::findInTree<juce::TextButton> (here.view(), [] (juce::TextButton& b) { return b.getButtonText() == "Export Audio Loop"; });
    ASSERT_NE (exportButton, nullptr);
    const auto exportAt = here.centreOf (*exportButton);
    commands.showLoopExportCard();
    const auto exportCardAt = here.centreOf (commands.exportCard.exportButton);
    const auto exportCardCorner = here.editor->getLocalPoint (&commands.exportCard, juce::Point<int> (8, 8));
    // The chooser card's left margin: beside the export card, on the chooser's card.
    const auto chooserArea = here.view().getLocalBounds().withSizeKeepingCentre (zem::tovens::FileChooserOverlay::cardWidth, 100);
    const auto chooserMargin = here.editor->getLocalPoint (&here.view(), juce::Point<int> (chooserArea.getX() + 9, chooserArea.getCentreY()));

    ASSERT_TRUE (host.click (exportAt));
    pumpFor (500);
    const auto exportCardShown = screenshot (window);
    ASSERT_FALSE (exportCardShown.isNull());
    const auto cardColour = exportCardShown.getPixelAt (exportCardCorner.x, exportCardCorner.y); // a card's fill in this theme
    ASSERT_FALSE (sameColour (exportCardShown.getPixelAt (chooserMargin.x, chooserMargin.y), cardColour))
        << "the point lies beside the export card";

    ASSERT_TRUE (host.click (exportCardAt));
    pumpFor (1000);
    const auto chooserShown = screenshot (window);
    ASSERT_FALSE (chooserShown.isNull());
    zem::test::savePicture (chooserShown, "plugin-hosted-export-chooser");
    EXPECT_TRUE (sameColour (chooserShown.getPixelAt (chooserMargin.x, chooserMargin.y), cardColour))
        << "no chooser card in the editor";

    // The chooser is no window: the host's is the only one more.
    const auto withChooser = settledTopLevelWindows();
    EXPECT_EQ (withChooser.size(), withoutEditor.size() + 1) << withChooser.joinIntoString ("\n");
    EXPECT_FALSE (xWindows (true).joinIntoString ("\n").contains ("Export Audio Loop"));

    host.close();
    const auto left = settledTopLevelWindows();
    EXPECT_EQ (left.size(), withoutEditor.size()) << "closing the editor leaves nothing behind:\n" << left.joinIntoString ("\n");
    // xdotool also prints its own X errors for windows that go during the
    // search (as the editor's do here): only a line of digits is a window.
    const auto found = juce::StringArray::fromLines (output ({ "xdotool", "search", "--name", "Export Audio Loop" }));
    EXPECT_FALSE (std::any_of (found.begin(), found.end(), [] (const juce::String& line) {
        return line.trim().isNotEmpty() && line.trim().containsOnly ("0123456789");
    })) << found.joinIntoString ("\n");
}

TEST_F (EditorInAHostWindow, TheHostCanMakeItAsSmallAsTheStandalonesSmallestWindowTheViewScaledWhole)
{
    HostWindow host (*plugin);
    const auto window = host.pluginWindow();
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", "1910", "1190" })); // no pointer over it: no hover, no tooltip

    // Before it is on screen the view answers the smallest size (a host such
    // as Ardour keeps its window at least that big); on screen it grows to
    // the design fitted to the display (all of it here).
    EXPECT_EQ (host.sizeBeforeShown, juce::Point<int> (864, 559));
    EXPECT_EQ (juce::Point<int> (host.editor->getWidth(), host.editor->getHeight()), juce::Point<int> (1440, 932));
    ASSERT_EQ (windowSize (window), juce::Point<int> (1440, 932));
    const auto design = screenshot (window);
    ASSERT_FALSE (design.isNull());

    // The host asks for the stand-alone's smallest size and gets exactly it.
    host.editor->setSize (864, 559);
    pumpFor (500);
    EXPECT_EQ (host.editor->getWidth(), 864);
    EXPECT_EQ (host.editor->getHeight(), 559);
    EXPECT_EQ (windowSize (window), juce::Point<int> (864, 559));
    const auto small = screenshot (window);
    zem::test::savePicture (small, "plugin-hosted-smallest");

    // The whole view, scaled: like the design-size picture scaled down, unlike its top-left corner.
    const auto scaled = design.rescaled (864, 559, juce::Graphics::highResamplingQuality);
    const auto corner = design.getClippedImage ({ 0, 0, 864, 559 });
    const auto toScaled = meanDifference (small, scaled);
    EXPECT_LT (toScaled, 12.0);
    EXPECT_GT (meanDifference (small, corner), 3.0 * toScaled);

    // Smaller still, or out of shape: the smallest size again.
    for (const auto asked : { juce::Point<int> (700, 400), juce::Point<int> (864, 300), juce::Point<int> (500, 559) })
    {
        host.editor->setSize (asked.x, asked.y);
        pumpFor (300);
        EXPECT_EQ (juce::Point<int> (host.editor->getWidth(), host.editor->getHeight()), juce::Point<int> (864, 559)) << asked.toString();
    }
}

TEST (PluginEditorTips, ATipShowsInsideTheScaledEditorBesideTheControlItNames)
{
    using zem::tovens::DrumPluginEditor;
    using zem::tovens::ZemTovensAudioProcessor;
    ScopedHome home;
    zem::test::ScopedPackFolder pack;
    {
        // A sound in the workspace, so no pack offer lies over the view.
        (void) pack.folder().createDirectory();
        juce::AudioBuffer<float> click (1, 2400);
        click.clear();
        click.setSample (0, 0, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (pack.folder().getChildFile ("Click.wav")), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (click, 0, click.getNumSamples());
    }
    ZemTovensAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<DrumPluginEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, true);
    window->setContentNonOwned (editor, true);
    editor->setSize (1080, 699); // the view drawn at three quarters
    window->setVisible (true);
    runMessages (400);

    // The plug-in's Swing knob (its host gives the tempo), hovered as the windowing system reports it.
    juce::Component* swing = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* k = dynamic_cast<zem::ui::RingKnob*> (child); k != nullptr && k->getLabel() == "Swing" && k->isShowing())
                swing = k;
            find (*child);
        }
    };
    find (editor->getView());
    ASSERT_NE (swing, nullptr);
    auto& tips = editor->getTooltipWindow();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (swing, swing->getLocalBounds().getCentre()).toFloat();
    // The real pointer goes there too, so no move of it elsewhere takes the hover away.
    juce::Desktop::setMousePosition (swing->localPointToGlobal (swing->getLocalBounds().getCentre()));
    for (int waited = 0; waited < 6000 && ! tips.isVisible(); waited += 50)
    {
        if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != swing)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        runMessages (50);
    }
    ASSERT_TRUE (tips.isVisible()) << "no tip over the Swing knob";
    EXPECT_EQ (tips.getParentComponent(), editor);
    const auto knobInEditor = editor->getLocalArea (swing, swing->getLocalBounds());
    EXPECT_FALSE (tips.getBounds().intersects (knobInEditor)) << tips.getBounds().toString() << " over " << knobInEditor.toString();
    EXPECT_TRUE (editor->getLocalBounds().contains (tips.getBounds()));
    EXPECT_LE (std::abs (tips.getY() - knobInEditor.getBottom()), 8) << "just below the knob";

    window->clearContentComponent();
    made.reset();
    window.reset();
}
