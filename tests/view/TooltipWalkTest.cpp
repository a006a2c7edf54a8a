// Every control of the main view that acts on a click, drag, wheel or key
// names what it does in a tip, in both roles (stand-alone and plug-in): the
// test walks every page of the lower area, the upper regions and the cards
// shown over the view, and asks each control for its tip where the mouse
// would rest on it, as JUCE's tooltip window does.

#include "DocumentsTestAccess.h"
#include "WindowTestSupport.h"

#include "cards/CompMultibandCard.h"
#include "cards/DigitalDelayCard.h"
#include "cards/FilterCard.h"
#include "cards/ReverbCard.h"
#include "cards/SamplePadCard.h"
#include "cards/StutterCard.h"
#include "cards/StutterGraph.h"
#include "library/PreviewControls.h"
#include "library/SampleInspector.h"
#include "library/SampleLibrary.h"
#include "ui/OrderHandle.h"
#include "ui/RefreshButton.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/Tooltips.h"
#include "ui/ValueStepper.h"
#include "ui/Fonts.h"
#include "ui/TextWidth.h"
#include "ui/ValueEntry.h"
#include "ui/ZemLookAndFeel.h"
#include "view/PackOfferOverlay.h"
#include "view/RingStepCard.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cxxabi.h>
#include <map>
#include <set>
#include <type_traits>

using namespace zem::tovens;
using namespace zem::tovens::test;
using Access = DrumWindowDocumentsAccess;

namespace
{

juce::String typeName (const juce::Component& c)
{
    int status = 0;
    char* name = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
    juce::String out (status == 0 && name != nullptr ? name : typeid (c).name());
    std::free (name);
    return out.fromLastOccurrenceOf ("::", false, false);
}

juce::String describe (const juce::Component& c)
{
    auto text = typeName (c);
    if (auto* b = dynamic_cast<const juce::Button*> (&c); b != nullptr && b->getButtonText().isNotEmpty())
        text << " \"" << b->getButtonText() << "\"";
    else if (auto* k = dynamic_cast<const zem::ui::RingKnob*> (&c))
        text << " \"" << k->getLabel() << "\"";
    else if (auto* l = dynamic_cast<const juce::Label*> (&c))
        text << " \"" << l->getText() << "\"";
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* name = dynamic_cast<const juce::Component*> (p); name != nullptr && typeName (*name) != "Component")
        {
            text << " in " << typeName (*name);
            break;
        }
    return text;
}

// The program's own components that act on a click, drag or wheel in areas
// of themselves (a picture, the pads, the slots, the trail of folders) name
// those areas as parts, each with its tip; the walk asks every part.
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, DrumPadWidget>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::RingStepCard>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::FilterCard>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::ReverbCard>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::DigitalDelayCard>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::CompMultibandCard>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::StutterCard>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::SampleInspector>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::SampleLibrary::FolderPane>);
static_assert (std::is_base_of_v<zem::ui::PartTooltipClient, zem::ui::SegmentedControl>);

/** Controls that act on a click, drag, wheel or key. */
bool isInteractive (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->isEditableOnSingleClick() || label->isEditableOnDoubleClick();
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
        || dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr
        || dynamic_cast<zem::ui::PartTooltipClient*> (&c) != nullptr || dynamic_cast<zem::ui::RingKnob*> (&c) != nullptr
        || dynamic_cast<zem::ui::ValueStepper*> (&c) != nullptr || dynamic_cast<zem::ui::RefreshButton*> (&c) != nullptr
        || dynamic_cast<zem::ui::OrderHandle*> (&c) != nullptr || dynamic_cast<DrumPadWidget*> (&c) != nullptr
        || dynamic_cast<zem::ui::StutterGraph*> (&c) != nullptr || dynamic_cast<zem::ui::SampleInspector*> (&c) != nullptr
        || dynamic_cast<zem::ui::VolumeBar*> (&c) != nullptr || dynamic_cast<zem::ui::SamplePadCard::PanBar*> (&c) != nullptr
        || dynamic_cast<juce::ListBox*> (&c) != nullptr || dynamic_cast<juce::ScrollBar*> (&c) != nullptr;
}

/** The controls allowed without a tip of their own, and why. */
juce::String allowedWithoutTip (juce::Component& c)
{
    if (dynamic_cast<juce::ScrollBar*> (&c) != nullptr)
        return "JUCE's scroll bars: dragging one scrolls the list it stands beside";
    if (dynamic_cast<juce::ListBox*> (&c) != nullptr || c.findParentComponentOfClass<juce::ListBox>() != nullptr)
        return "the library's lists: each row shows the name it stands for";
    if (dynamic_cast<zem::ui::ValueEntry::Editor*> (&c) != nullptr)
        return "the value being typed, open only while typing";
    return {};
}

/** Whether c and its parents below the view are visible (the view itself is on no screen). */
bool shownIn (const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (p == &root)
            return true;
        if (! p->isVisible())
            return false;
    }
    return false;
}

void collect (juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
    {
        if (! child->isVisible())
            continue;
        out.push_back (child);
        collect (*child, out);
    }
}

/** What a walk found: controls without a tip, covered by something else, or whose tip covers them. */
struct Walk
{
    juce::StringArray missing, covered, overlapping;
    std::map<juce::String, juce::String> allowed; // control kind -> why
    int checked = 0;

    /** The tip JUCE's tooltip window would show over `point` (view coordinates), and the control asked. */
    static juce::String tipAt (juce::Component& view, juce::Point<int> point, juce::Component*& hit)
    {
        hit = view.getComponentAt (point);
        if (hit == nullptr)
            return {};
        if (auto* parts = dynamic_cast<zem::ui::PartTooltipClient*> (hit))
            return parts->tooltipPartAt (hit->getLocalPoint (&view, point)).tip;
        if (auto* client = dynamic_cast<juce::TooltipClient*> (hit))
            return client->getTooltip();
        return {};
    }

    void checkPoint (juce::Component& view, juce::Component& control, juce::Point<int> localPoint, const juce::String& state,
                     const juce::String& what)
    {
        ++checked;

        const auto point = view.getLocalPoint (&control, localPoint);
        juce::Component* hit = nullptr;
        const auto tip = tipAt (view, point, hit);
        if (hit != &control && (hit == nullptr || ! control.isParentOf (hit)))
        {
            covered.add (state + ": " + what + " under " + (hit != nullptr ? describe (*hit) : juce::String ("nothing")));
            return;
        }
        if (tip.isEmpty())
        {
            missing.add (state + ": " + what + (hit != &control ? " (its " + describe (*hit) + ")" : juce::String()));
            return;
        }
        // The tip beside what it names, never over it.
        const auto size = juce::Point<int> ((int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (11.0f), tip)) + 14, 22);
        const auto placed = zem::ui::tooltipBoundsFor (*hit, hit->getLocalPoint (&view, point), size, view.getLocalBounds());
        const auto named = view.getLocalArea (hit, zem::ui::tooltipNamedArea (*hit, hit->getLocalPoint (&view, point)));
        if (placed.intersects (named))
            overlapping.add (state + ": \"" + tip + "\" over " + what);
    }

    /** Every interactive control shown inside `area` (the view, or a card over it). */
    void walk (juce::Component& view, juce::Component& area, const juce::String& state)
    {
        std::vector<juce::Component*> all;
        collect (area, all);
        for (auto* c : all)
        {
            if (! shownIn (*c, view) || ! isInteractive (*c) || c->getWidth() <= 0 || c->getHeight() <= 0)
                continue;
            if (const auto why = allowedWithoutTip (*c); why.isNotEmpty())
            {
                allowed[typeName (*c)] = why;
                continue;
            }
            if (auto* parts = dynamic_cast<zem::ui::PartTooltipClient*> (c))
            {
                // Only its parts act (a pad, a segment, a card's picture); the rest of it is a frame.
                for (const auto& part : parts->tooltipParts())
                    checkPoint (view, *c, part.area.getCentre(), state, describe (*c) + " part " + part.area.toString());
                continue;
            }
            checkPoint (view, *c, c->getLocalBounds().getCentre(), state, describe (*c));
        }
    }
};

/** A short sound in the pack folder, so the pads and the sampler's card show everything. */
void writeSound (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, 4800);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f) * std::exp (-(float) i / 1200.0f));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

class TooltipWalkTest : public WindowTest
{
protected:
    /** Walks one view in every state a user reaches: pages, views of the cards and the cards over the view. */
    Walk walkEverything (bool standalone, bool withSounds)
    {
        if (withSounds)
            for (const auto* name : { "Kick 01.wav", "Snare 01.wav", "Hat 01.wav" })
                writeSound (home.getChildFile ("pack").getChildFile (name));
        FakeHost h (standalone);
        // Without sounds the view keeps its own dialogs, so the plug-in's offer shows inside it.
        auto w = withSounds ? makeWindow (h) : std::make_unique<DrumWindow> (h);
        w->setSize (DrumWindow::designWidth, DrumWindow::designHeight);
        w->setMessageFunction ([] (const juce::String&, const juce::String&) {});
        w->setVisible (true); // on no screen, but hit-testing asks for it
        drainMessages();
        const juce::String role = standalone ? "stand-alone" : "plug-in";
        Walk walk;

        // A kit file to load, so the kit-load card opens.
        const auto kitFile = home.getChildFile ("Walk.zkit");
        w->setFileChooser ([kitFile] (const DrumWindow::FileRequest& r, std::function<void (const juce::File&)> answer) {
            answer (r.pattern.containsIgnoreCase ("zkit") ? kitFile : juce::File());
        });

        // A card shown over the view is walked alone: what lies under its backdrop is out of reach.
        const auto overlayShown = [&w]() -> juce::Component* {
            for (auto* child : w->getChildren())
                if (child->isVisible() && child->getBounds() == w->getLocalBounds() && dynamic_cast<ViewPart*> (child) == nullptr
                    && child->getNumChildComponents() > 0)
                    return child;
            return nullptr;
        };
        if (auto* offer = overlayShown())
        {
            walk.walk (*w, *offer, role + " start-up offer");
            if (auto* overlay = dynamic_cast<PackOfferOverlay*> (offer))
                overlay->dismiss();
            else
                offer->setVisible (false);
        }

        const char* pageNames[] { "Library", "Sampler", "Stutter", "Mixer", "FX Bus", "Main Out", "Settings" };
        for (const auto page : { Page::library, Page::sampler, Page::stutter, Page::mixer, Page::fxBus, Page::mainOut,
                                 Page::settings })
        {
            w->showPage (page);
            walk.walk (*w, *w, role + " " + pageNames[(int) page]);
        }
        w->showVoicesPage();
        walk.walk (*w, *w, role + " MIDI Channel Output");

        // The views the cards switch between.
        w->showPage (Page::fxBus);
        std::vector<juce::Component*> all;
        collect (*w, all);
        for (auto* c : all)
            if (auto* views = dynamic_cast<zem::ui::SegmentedControl*> (c);
                views != nullptr && shownIn (*c, *w) && c->getParentComponent() != w.get()) // not the page tabs
                for (int i = 0; i < views->getItems().size(); ++i)
                {
                    const auto before = views->getSelectedIndex();
                    views->setSelectedIndex (i, true);
                    walk.walk (*w, *w, role + " FX Bus with " + views->getItems()[i]);
                    views->setSelectedIndex (before, true);
                }

        // The cards over the view: export, then kit load.
        w->showPage (Page::sampler);
        for (auto* c : all)
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == "Export Audio Loop")
                b->triggerClick();
        const auto walkCard = [&] (const juce::String& name) {
            drainMessages();
            auto* card = overlayShown();
            ASSERT_NE (card, nullptr) << "no " << name;
            walk.walk (*w, *card, role + " " + name);
            card->setVisible (false);
        };
        walkCard ("export card");
        Access::saveKit (*w);
        Access::loadKit (*w);
        walkCard ("kit card");
        return walk;
    }

    static void drainMessages()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    static void expectClean (const Walk& walk)
    {
        EXPECT_GT (walk.checked, 200);
        EXPECT_TRUE (walk.missing.isEmpty()) << walk.missing.size() << " controls without a tip:\n" << walk.missing.joinIntoString ("\n");
        EXPECT_TRUE (walk.covered.isEmpty()) << walk.covered.size() << " controls covered:\n" << walk.covered.joinIntoString ("\n");
        EXPECT_TRUE (walk.overlapping.isEmpty()) << walk.overlapping.size() << " tips over their control:\n"
                                                 << walk.overlapping.joinIntoString ("\n");
        // The list of what goes without a tip of its own, and why, stays short and named.
        std::set<juce::String> kinds;
        for (const auto& [kind, why] : walk.allowed)
            kinds.insert (kind);
        for (const auto& kind : kinds)
            EXPECT_TRUE (kind == "ScrollBar" || kind == "SoundList" || kind == "ListBox") << kind << ": " << walk.allowed.at (kind);
    }
};

} // namespace

TEST_F (TooltipWalkTest, EveryControlOfTheStandaloneViewNamesWhatItDoes)
{
    expectClean (walkEverything (true, true));
}

TEST_F (TooltipWalkTest, EveryControlOfThePlugInViewNamesWhatItDoes)
{
    expectClean (walkEverything (false, true));
}

TEST_F (TooltipWalkTest, ThePlugInOfferOverAViewWithoutSoundsNamesWhatItsAnswersDo)
{
    expectClean (walkEverything (false, false));
}

TEST_F (TooltipWalkTest, ShortcutsInTipsAreSpelledAsThisPlatformSpellsThem)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    const auto undo = Access::undoButton (*w).getTooltip(), redo = Access::redoButton (*w).getTooltip();
    // The view's handler reads the Control key on every platform, so every platform spells it so.
    EXPECT_EQ (undo, "Undo (Ctrl+Z)");
    EXPECT_EQ (redo, "Redo (Ctrl+Shift+Z or Ctrl+Y)");
    for (const auto& tip : { undo, redo })
        EXPECT_FALSE (tip.contains ("Cmd/")) << tip;

    // The pads name the key that plays them, where one does.
    auto& grid = Access::padGrid (*w);
    EXPECT_TRUE (grid.tooltipPartAt (grid.padBounds[2].getCentre()).tip.contains ("(key 3)"));
    EXPECT_FALSE (grid.tooltipPartAt (grid.padBounds[12].getCentre()).tip.contains ("(key"));
    w->showPage (Page::stutter); // there keys 1..8 hold the stutter's slots instead
    EXPECT_FALSE (grid.tooltipPartAt (grid.padBounds[2].getCentre()).tip.contains ("(key"));
}

TEST_F (TooltipWalkTest, GetPacksTipLeavesChangeUncovered)
{
    FakeHost h (true);
    auto w = makeWindow (h);
    w->setVisible (true);
    w->showPage (Page::settings);
    std::vector<juce::Component*> all;
    collect (*w, all);
    juce::Button *getPack = nullptr, *change = nullptr;
    for (auto* c : all)
        if (auto* b = dynamic_cast<juce::Button*> (c))
        {
            if (b->getButtonText() == "Get Pack")
                getPack = b;
            else if (b->getButtonText() == "Change")
                change = b;
        }
    ASSERT_TRUE (getPack != nullptr && change != nullptr);
    const auto tip = getPack->getTooltip();
    const auto size = juce::Point<int> ((int) std::ceil (zem::ui::textWidth (zem::ui::uiFont (11.0f), tip)) + 14, 22);
    const auto placed = zem::ui::tooltipBoundsFor (*getPack, getPack->getLocalBounds().getCentre(), size, w->getLocalBounds());
    EXPECT_FALSE (placed.intersects (w->getLocalArea (getPack, getPack->getLocalBounds()))) << placed.toString();
    EXPECT_FALSE (placed.intersects (w->getLocalArea (change, change->getLocalBounds()))) << placed.toString();
}
