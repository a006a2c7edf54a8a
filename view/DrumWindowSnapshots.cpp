// Page pictures for "--snapshots" and the loop export of "--export-loop":
// the stand-alone's batch jobs, run on the message thread once the view is
// built and ticking.
#include "view/DrumWindowParts.h"

#include <iostream>
#include <memory>

namespace zem::tovens
{

namespace
{
/** Fallback kit name for the "kit-load" picture when the workspace has no kit. */
constexpr const char* snapshotKitName = "Snapshot Kit.zkit";
/** Write buffer of each picture file, in bytes. */
constexpr size_t snapshotBufferBytes = 16384;

} // namespace

bool DrumWindow::writeSnapshot (const juce::File& folder, const juce::String& name)
{
    syncPageTabs();
    const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    juce::FileOutputStream stream (folder.getChildFile (name + ".png"), snapshotBufferBytes);
    if (! stream.openedOk())
        return false;
    // A second run replaces the picture rather than writing over its start.
    stream.setPosition (0);
    stream.truncate();
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream) && (stream.flush(), stream.getStatus().wasOk());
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
    showLoopExportCard();
    take ("export");
    if (exportBackdrop != nullptr)
        exportBackdrop->setVisible (false);

    openKitLoadCard ((kitFiles.isEmpty() ? workspaceFolder.getChildFile (snapshotKitName) : kitFiles.getFirst()).getFullPathName());
    take ("kit-load");
    if (kitLoadBackdrop != nullptr)
        kitLoadBackdrop->setVisible (false);
    kitBox.setSelectedId (currentKitIndex, juce::dontSendNotification);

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

void DrumWindow::exportLoopForCommandLine (const juce::File& file, std::function<void (bool succeeded)> onFinished)
{
    // The export prints its result line just before it calls this back; an
    // export that cannot even start (another one runs) does not, so that
    // line is printed here.
    bool reported = false;
    exportFinished = [&reported] { reported = true; };
    const auto result = exportLoop (file, exportOptions);
    if (! reported)
    {
        exportFinished = nullptr;
        std::cout << "Export failed: " << file.getFullPathName() << std::endl;
    }
    if (onFinished)
        onFinished (result.wasOk());
}

} // namespace zem::tovens
