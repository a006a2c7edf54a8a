// Page pictures for "--snapshots" and the loop export of "--export-loop":
// the stand-alone's batch jobs, run on the message thread once the view is
// built and ticking.
#include "view/DrumWindow.h"

#include "documents/LoopExportFiles.h"

#include <memory>

namespace zem::tovens
{

namespace
{
/** Fallback kit name for the "kit-load" picture when the workspace has no kit. */
constexpr const char* snapshotKitName = "Snapshot Kit.zkit";
} // namespace

bool DrumWindow::writeSnapshot (const juce::File& folder, const juce::String& name)
{
    syncPageTabs();
    const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    // Through a temporary file renamed over the picture, like every other
    // writer: a full disk or a failed write leaves the earlier picture whole.
    return loop_export::writeThroughTemporaryFile (folder.getChildFile (name + ".png"), [&image] (juce::OutputStream& stream)
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream) ? juce::Result::ok() : juce::Result::fail ("the picture could not be written");
    }).wasOk();
}

juce::Result DrumWindow::saveSnapshots (const juce::File& folder)
{
    juce::StringArray missing;
    const bool folderReady = folder.isDirectory() || folder.createDirectory().wasOk();
    const auto take = [&] (const char* name)
    {
        if (! folderReady || ! writeSnapshot (folder, name))
            missing.add (juce::String (name) + ".png");
    };

    showPage (Page::sampler);
    take ("main");

    showPage (Page::settings);
    take ("settings");

    showPage (Page::sampler);
    commands.showLoopExportCard();
    take ("export");
    commands.hideLoopExportCard();

    commands.openKitLoadCard ((docState.kitFiles.isEmpty() ? docState.workspaceFolder.getChildFile (snapshotKitName) : docState.kitFiles.getFirst()).getFullPathName());
    take ("kit-load");
    commands.kitLoadOverlay.setVisible (false);
    headerBar.captionRow.kitBox.setSelectedId (docState.selectedKit, juce::dontSendNotification);

    showPage (Page::stutter);
    take ("stutter");

    showPage (Page::library);
    take ("library");

    showPage (Page::mixer);
    take ("mixer");

    showPage (Page::fxBus);
    take ("fx-bus");

    showPage (Page::mainOut);
    take ("main-out");

    showPage (Page::sampler);
    syncPageTabs();

    if (! folderReady)
        return juce::Result::fail ("could not create the folder " + folder.getFullPathName());
    if (! missing.isEmpty())
        return juce::Result::fail ("could not write " + missing.joinIntoString (", ") + " in " + folder.getFullPathName());
    return juce::Result::ok();
}

} // namespace zem::tovens
