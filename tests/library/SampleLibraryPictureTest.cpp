// Paints the sample browser in its four list states (no library folder, a
// folder, a search, the favourites) and a drag chip into build/pictures/ so
// that they can be looked at.
#include "library/SampleLibrary.h"

#include "LibraryTestSupport.h"
#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "ui/ZemLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using zem::ui::SampleLibrary;

namespace
{

// Writes a decaying drum-like sound. The pitch glides from three times hz at the start down to hz
// as the exp (-t * 40) term dies away, so 55 Hz begins near 165 Hz. A length of 0.5 s gives 22050
// frames.
juce::File drum (const juce::File& file, double hz, double decay, double noise, double seconds, int channels = 1)
{
    // The fixed seed gives the same noise on every run. The generator captures it by reference, so
    // each call draws the next value and stereo channels get different noise.
    juce::Random random (7);
    const double rate = 44100.0;
    return zem::test::writeWav (file, channels, (int) (seconds * rate), rate, [=, &random] (int, int i) mutable {
        const double t = i / rate;
        const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * hz * (1.0 + 2.0 * std::exp (-t * 40.0)) * t);
        return (float) (std::exp (-t * decay) * (0.8 * tone + noise * (random.nextFloat() * 2.0 - 1.0)));
    });
}

juce::Image paint (SampleLibrary& library)
{
    // The first paint queues the thumbnails of the rows; paint again once they are in.
    const auto once = [&library] {
        // The image is 20 px larger than the library, which leaves a 10 px border once the origin
        // moves. Pixel checks on the result must add that 10.
        juce::Image image (juce::Image::ARGB, library.getWidth() + 20, library.getHeight() + 20, true);
        juce::Graphics g (image);
        g.fillAll (zem::ui::activeLegacyColours().shellWindow);
        g.setOrigin (10, 10);
        library.paintEntireComponent (g, true);
        return image;
    };
    once();
    // With no entries the condition holds at once, so the picture without a library folder does
    // not wait.
    zem::test::pumpUntil ([&library] {
        for (const auto& e : library.getEntries())
            if (library.getThumbnails().find (e.path) == nullptr)
                return false;
        return true;
    });
    return once();
}

} // namespace

TEST (SampleLibraryPicture, FourListStatesAndADragChip)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zem::ui::registerEmbeddedFonts (zem::ui::builtInFonts());
    ZemLookAndFeel lnf;
    zem::test::TempFolder temp;
    const auto root = temp.folder.getChildFile ("Drum Library");
    const auto kicks = root.getChildFile ("Kicks");
    const auto deep = kicks.getChildFile ("808");
    const auto snares = root.getChildFile ("Snares");
    for (const auto& f : { kicks, deep, snares, root.getChildFile ("Hats"), root.getChildFile ("Percussion Loops") })
        f.createDirectory();
    drum (kicks.getChildFile ("Kick 1.wav"), 55.0, 6.0, 0.02, 0.6);
    drum (kicks.getChildFile ("Kick 2.wav"), 48.0, 4.0, 0.05, 0.9, 2);
    drum (kicks.getChildFile ("Kick 10.wav"), 62.0, 9.0, 0.1, 0.35);
    drum (kicks.getChildFile ("Kick Punchy Layered Long Name.wav"), 70.0, 12.0, 0.2, 0.25);
    // Not digital silence: a 1 Hz tone without noise only climbs to about 0.3 in its 0.05 s, so
    // the waveform is a short slope.
    drum (kicks.getChildFile ("Silent.wav"), 1.0, 1.0, 0.0, 0.05);
    drum (deep.getChildFile ("Kick Deep.wav"), 40.0, 1.5, 0.0, 2.4);
    drum (deep.getChildFile ("Kick Sub.wav"), 35.0, 2.0, 0.0, 1.6);
    drum (snares.getChildFile ("Snare Crack.wav"), 180.0, 14.0, 0.6, 0.4, 2);
    drum (snares.getChildFile ("Snare Kickback.wav"), 200.0, 10.0, 0.5, 0.5);
    drum (root.getChildFile ("Clap.wav"), 900.0, 20.0, 0.9, 0.3);

    SampleLibrary library;
    library.setLookAndFeel (&lnf);
    library.setSize (1180, 420);
    library.setTargetPad (5);
    // Must come before setLibraryFolder, because this picture shows the state without one.
    zem::test::writePicture (paint (library), "sample_library_no_folder");

    library.setLibraryFolder (root);
    library.openFolder (kicks);
    library.setFavorites ({ kicks.getChildFile ("Kick 2.wav").getFullPathName(),
                            deep.getChildFile ("Kick Deep.wav").getFullPathName(),
                            root.getChildFile ("Clap.wav").getFullPathName() });
    library.selectPath (kicks.getChildFile ("Kick 2.wav").getFullPathName());
    // A constant position puts the playhead at the same place in every picture, however long the
    // painting takes.
    library.getPreviewPosition = [] { return 0.4f; };
    library.previewSelected (false);
    const auto folderView = paint (library);
    zem::test::writePicture (folderView, "sample_library_folder");

    library.openFolder (root);
    library.getSearchBox().setText ("kick", false);
    // setText was told not to notify, so the change handler has to be run by hand for the search
    // to start.
    library.getSearchBox().onTextChange();
    // A search selects no row by itself, so one is chosen here to fill the detail column.
    library.getSoundList().selectRow (1);
    zem::test::writePicture (paint (library), "sample_library_search");

    library.openFavorites();
    zem::test::writePicture (paint (library), "sample_library_favorites");

    library.setChipSize (86);
    const auto chip = static_cast<SampleLibrary::SoundList&> (library.getSoundList()).makeChipImage (0);
    zem::test::writePicture (chip.getImage(), "sample_library_drag_chip");
    // The image is 28 px wider than the chip: 86 gives 114.
    EXPECT_EQ (chip.getImage().getWidth(), 86 + 28);

    // The selected row is filled, the others are not.
    const auto selectedRowPixel = folderView.getPixelAt (10 + library.getSoundList().getX() + 150,
                                                         10 + library.getSoundList().getY() + 1 * 26 + 13);
    // The sampled point is the middle of row 1, 1 * 26 + 13 = 39 px below the list's top. Natural
    // order puts Kick 2 there, after Kick 1.
    EXPECT_EQ (selectedRowPixel, zem::ui::activeLegacyColours().shellControlActive);
    // Detaches the look-and-feel while both objects still exist, since a component does not own
    // the one it is given.
    library.setLookAndFeel (nullptr);
}
