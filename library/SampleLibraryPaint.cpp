// Layout and painting of the sample browser and its folder pane. Paint code
// reads the active legacy colours and tokens at paint time, never decodes
// audio (rows draw the thumbnails that have arrived and queue the rest) and
// uses the rectangles kept by resized() for targeted repaints.
#include "library/SampleLibrary.h"

#include "library/SampleDrawing.h"
#include "theme/LegacyColourSet.h"
#include "theme/ThemeManager.h"
#include "ui/Fonts.h"
#include "ui/Profiling.h"
#include "ui/TextWidth.h"

#include <cmath>

namespace zem::ui
{

namespace
{

juce::Font boldUi (float height)
{
    return uiFont (height).boldened();
}

juce::Font boldMono (float height)
{
    return monoFont (height).boldened();
}

// Floor for widths and heights that come from a subtraction. The layout below shrinks each part in
// turn and clamps at 0, so a tiny window gives empty rectangles instead of negative sizes.
int nonNegative (int v) noexcept
{
    return std::max (v, 0);
}

} // namespace

juce::String SampleLibrary::formatDuration (double seconds)
{
    // Written as a negated comparison so that NaN also ends up here and gives an empty text, not
    // only zero and negative lengths.
    if (! (seconds > 0.0))
        return {};
    if (seconds >= 1.0)
        return juce::String (seconds, 2) + " s";
    // Rounding happens after the one second test, so 0.9996 s reads "1000 ms" and anything under
    // half a millisecond reads "0 ms".
    return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";
}

juce::Path SampleLibrary::makeStarPath (juce::Rectangle<float> box)
{
    juce::Path star;
    const float width = box.getWidth();
    // Both radii follow the width; the height only moves the centre. An 11 px box gives radii of
    // 2.42 and 5.5.
    star.addStar (box.getCentre(), 5, 0.22f * width, width * 0.5f, 0.0f);
    return star;
}

// Splits a row from both ends: star at the left, duration at the right, then thumbnail and name
// share what is left. For 400 x 26 the usable width is 390, the star takes 0..24, the duration
// 334..390, the thumbnail 214..324 and the name 24..204. Each part is capped by the room still
// left, so a very narrow row yields zero widths.
SampleLibrary::RowColumns SampleLibrary::rowColumns (int width, int height)
{
    RowColumns c;
    const int a = nonNegative (width - 10);
    c.star = std::min (a, starColumnWidth);
    c.durationWidth = std::min (a - c.star, 56);
    c.durationX = a - c.durationWidth;
    int f = a - c.star - c.durationWidth;
    f -= std::min (f, 10);
    // The thumbnail appears only while the name keeps a useful width. At a row width of 331, f is
    // 231 and the name still gets 111 px; at 330, f is 230, so there is no thumbnail and the name
    // gets 220 px.
    if (f > 230)
    {
        c.thumb = { c.star + f - 110, 4, 110, nonNegative (height - 8) };
        f -= 110;
    }
    c.nameX = c.star;
    c.nameWidth = f - std::min (f, 10);
    return c;
}

//==============================================================================
// Layout

void SampleLibrary::resized()
{
    ZEM_PROFILE_ZONE ("SampleLibrary::resized");
    const auto content = getLocalBounds().withTrimmedLeft (14).withTrimmedRight (14).withTrimmedTop (12).withTrimmedBottom (12);
    const int x0 = content.getX(), y0 = content.getY();
    const int W = nonNegative (content.getWidth()), H = nonNegative (content.getHeight());

    const int folderWidth = std::min (W, 270);
    folderColumn = { x0, y0, folderWidth, H };
    const int gap = std::min (16, W - folderWidth);
    const int d = nonNegative (W - folderWidth - gap);
    // The list wants half of the room right of the folder column, within 260..440. With a view
    // 1000 px wide, W is 972, d is 686 and m is (686 - 16) / 2 = 335, which leaves 335 for the
    // details as well.
    const int m = std::min (440, std::max (260, (d - 16) / 2));
    // 316 is 300 px of details plus the 16 px gap, so below d = 576 the list shrinks first. With d
    // = 500 the list gets 184 and the details keep 300; from d = 316 down the list has no width at
    // all.
    const int o = nonNegative (std::min ({ m, d - 316, d }));
    listColumn = { folderColumn.getRight() + gap, y0, o, H };
    const int detailGap = std::min (16, d - o);
    detailColumn = { listColumn.getRight() + detailGap, y0, nonNegative (d - o - detailGap), H };

    // Left column: the folder pane above "Change Folder".
    const int changeHeight = std::min (H, 28);
    const int changeWidth = std::min (changeFolderButton.getPreferredWidth(), folderWidth);
    changeFolderButton.setBounds (x0, folderColumn.getBottom() - changeHeight, changeWidth, changeHeight);
    const int above = H - changeHeight;
    // The pane stops 14 px short of its column, which keeps it clear of the divider that paint()
    // draws in the column's last 2 px.
    folderPane->setBounds (x0, y0, nonNegative (folderWidth - 14), nonNegative (above - std::min (above, 6)));

    // Middle column: search box and "Auto Play" above the sound list.
    const int r = std::min (H, 28);
    const int toggleWidth = std::min (autoPlayButton.getPreferredWidth(), o);
    autoPlayButton.setBounds (listColumn.getRight() - toggleWidth, y0, toggleWidth, r);
    // The toggle has taken its preferred width first; the search box lives with the rest, less a
    // gap of 8.
    const int searchRoom = o - toggleWidth;
    searchBox.setBounds (listColumn.getX(), y0, nonNegative (searchRoom - std::min (searchRoom, 8)), r);
    const int listGap = std::min (H - r, 8);
    // The 2 px inset on each side is the room for the frame that paint() draws around the list's
    // bounds. Change one and the other must follow.
    soundList->setBounds (listColumn.getX() + 2, y0 + r + listGap + 2, nonNegative (o - 4), nonNegative (H - r - listGap - 4));
    // Has to come after the list's setBounds, because the pending row can only be scrolled into
    // view once the list has its new size.
    if (rowToReveal >= 0)
        revealRow (rowToReveal);

    // Right column: title line, waveform, then play, speaker, volume ... load.
    const int dx = detailColumn.getX() + 8, dy = detailColumn.getY(), dh = detailColumn.getHeight();
    const int w = nonNegative (detailColumn.getWidth() - 8);
    const int t = std::min (dh, 22);
    titleArea = { dx, dy, w, t };
    const int g = std::min (dh - t, 6);
    const int k = std::min (dh - t - g, 28);
    // Title, gap and control row take their heights first and the waveform gets what remains. With
    // dh = 400 that is 344, so the wave runs from 28 to 364 and ends 8 px above the control row at
    // 372.
    const int waveRoom = dh - t - g - k;
    waveArea = { dx, dy + t + g, w, nonNegative (waveRoom - std::min (waveRoom, 8)) };

    const int rowY = dy + dh - k;
    const int j = std::min (w, 32);
    playButton.setBounds (dx, rowY, j, k);
    // From here rest holds the width not yet given away, and the load button is served before the
    // speaker and the volume bar. With w = 327 and a load button of 100, the speaker starts at 42,
    // the volume bar spans 66..217 and the button begins at 227.
    int rest = w - j;
    const int playGap = std::min (rest, 10);
    rest -= playGap;
    const int loadWidth = std::min (loadButton.getPreferredWidth(), rest);
    loadButton.setBounds (dx + w - loadWidth, rowY, loadWidth, k);
    rest -= loadWidth;
    const int loadGap = std::min (rest, 10); // kept free before the load button
    rest -= loadGap;
    const int s = std::min (rest, 18);
    speakerArea = { dx + j + playGap, rowY, s, k };
    rest -= s;
    const int volumeGap = std::min (rest, 6);
    rest -= volumeGap;
    // The bar stops growing at 200 px; further width stays empty between it and the load button.
    volumeBar.setBounds (speakerArea.getRight() + volumeGap, rowY, std::min (rest, 200), k);
}

void SampleLibrary::FolderPane::resized()
{
    const int width = getWidth(), height = getHeight();
    const int strip = std::min (height, 28);
    const int upWidth = std::min (upButton.getPreferredWidth(), width);
    upButton.setBounds (0, 0, upWidth, strip);
    const int rest = width - upWidth;
    const int crumbGap = std::min (rest, 10);
    // layoutCrumbs() fits the trail into this rectangle, and paint() calls it each time, so a new
    // width needs no extra call here.
    crumbArea = { upWidth + crumbGap, 0, nonNegative (rest - crumbGap), strip };
    const int listGap = std::min (height - strip, 8);
    folderList.setBounds (0, strip + listGap, width, nonNegative (height - strip - listGap));
}

//==============================================================================
// Colours

void SampleLibrary::applyColours()
{
    const auto& colours = activeLegacyColours();
    searchBox.setColour (juce::TextEditor::backgroundColourId, colours.shellCard);
    searchBox.setColour (juce::TextEditor::textColourId, colours.shellText);
    searchBox.setColour (juce::TextEditor::outlineColourId, colours.shellBorder);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, colours.shellAccent);
    searchBox.setColour (juce::TextEditor::highlightColourId, colours.shellAccent);
    searchBox.setColour (juce::CaretComponent::caretColourId, colours.shellText);
    searchBox.setFont (boldUi (13.0f));
    // setFont alone affects only text entered later; this call also converts what is already in
    // the box.
    searchBox.applyFontToAllText (boldUi (13.0f));
    // The hint's colour is handed over with its text, so the text is set again just to renew the
    // colour.
    searchBox.setTextToShowWhenEmpty ("Search Library", colours.shellTextDim);
    soundList->setColour (juce::ListBox::backgroundColourId, colours.shellCard);
}

void SampleLibrary::lookAndFeelChanged()
{
    applyColours();
    repaint();
}

//==============================================================================
// The library

void SampleLibrary::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::paint");
    const auto& colours = activeLegacyColours();
    g.fillAll (colours.shellCard);
    g.setColour (colours.shellBorder);
    g.drawRect (getLocalBounds(), 3);

    // Runs before the child components paint, so the message lies behind the pane. The offset of
    // 36 is the pane's 28 px strip plus its 8 px gap, which is where the folder list begins.
    if (! libraryListed)
    {
        const auto pane = folderPane->getBounds();
        g.setColour (colours.shellTextDim);
        g.setFont (boldUi (12.0f));
        g.drawText ("No Library Folder", pane.getX(), pane.getY() + 36, pane.getWidth(), nonNegative (pane.getHeight() - 36),
                    juce::Justification::centredTop, true);
    }

    g.setColour (colours.shellBorder.withAlpha (0.14f));
    g.fillRect (folderColumn.getRight() - 2, folderColumn.getY(), 2, folderColumn.getHeight());
    // Centres the 2 px divider in the 16 px column gap, with 7 px free on either side.
    g.fillRect (detailColumn.getX() - 9, detailColumn.getY(), 2, detailColumn.getHeight());

    g.setColour (colours.shellBorder);
    g.drawRect (soundList->getBounds().expanded (2), 2);

    paintTitleLine (g);
    paintWave (g);
    paintSpeaker (g);
}

// Finds the selected sound by its path in entries, so a selection that is not among them gets no
// title line. The waveform does not depend on this lookup and can still be drawn then.
void SampleLibrary::paintTitleLine (juce::Graphics& g)
{
    const Entry* selected = nullptr;
    for (const auto& entry : entries)
        if (entry.path == selectedPath)
        {
            selected = &entry;
            break;
        }
    if (selected == nullptr || titleArea.isEmpty())
        return;

    const auto& colours = activeLegacyColours();
    auto info = selected->folderLabel;
    // A rate of 0 means there is no format data to show, and the line then carries the folder
    // label alone. Otherwise 44100 Hz, two channels and 1.25 s add "44.1 kHz  Stereo  1.25 s".
    if (selectedRate > 0.0)
        info << "  " << juce::String (selectedRate / 1000.0, 1) << " kHz  " << (selectedChannels > 1 ? "Stereo" : "Mono")
             << "  " << formatDuration (selectedSeconds);

    auto area = titleArea;
    const auto infoFont = boldMono (10.0f);
    // The details take at most half of the line and are cut with an ellipsis beyond that, so a
    // long folder label cannot push out the name.
    const int infoWidth = std::min ({ area.getWidth() / 2, (int) std::ceil (textWidth (infoFont, info) + 4.0f), area.getWidth() });
    const auto infoArea = area.removeFromRight (nonNegative (infoWidth));
    g.setColour (colours.shellTextDim);
    g.setFont (infoFont);
    g.drawText (info, infoArea, juce::Justification::centredRight, true);

    g.setColour (colours.shellText);
    g.setFont (boldUi (17.0f));
    g.drawFittedText (selected->name, area, juce::Justification::centredLeft, 1, 0.85f);
}

void SampleLibrary::paintWave (juce::Graphics& g)
{
    const auto& colours = activeLegacyColours();
    g.setColour (colours.shellElevated);
    g.fillRect (waveArea);
    g.setColour (colours.shellBorder);
    g.drawRect (waveArea, 2);

    // The frame is 2 px thick; the third pixel keeps the wave and the position line from touching
    // it.
    const auto inner = waveArea.reduced (3).toFloat();
    if (selectedWave == nullptr || selectedWave->samples.empty() || inner.isEmpty())
        return;
    drawWaveColumns (g, *selectedWave, 0.0, (double) selectedWave->samples.size(), inner,
                     colours.shellText.withAlpha (0.72f), {});

    // The preview may belong to another sound than the selected one, for instance when the
    // selection has moved on, hence the path test. The line is 2 px wide and centred on the
    // position: at 0.5 in an area from x = 10 and 300 wide it covers 159..161.
    if (preview.isShown() && preview.path() == selectedPath)
    {
        const double p = preview.displayedPosition();
        if (p >= 0.0)
        {
            g.setColour (colours.shellAccentAlert);
            g.fillRect (juce::Rectangle<float> (inner.getX() + inner.getWidth() * (float) p - 1.0f, inner.getY(), 2.0f,
                                                inner.getHeight()));
        }
    }
}

void SampleLibrary::paintSpeaker (juce::Graphics& g)
{
    if (speakerArea.isEmpty())
        return;
    const auto& colours = activeLegacyColours();
    // The glyph is drawn in a 16 x 16 box around the area's centre and does not scale with it.
    const float sx = (float) speakerArea.getCentreX() - 8.0f;
    const float sy = (float) speakerArea.getCentreY() - 8.0f;
    juce::Path body;
    body.startNewSubPath (sx, sy + 5.0f);
    body.lineTo (sx + 4.0f, sy + 5.0f);
    body.lineTo (sx + 9.0f, sy + 1.0f);
    body.lineTo (sx + 9.0f, sy + 15.0f);
    body.lineTo (sx + 4.0f, sy + 11.0f);
    body.lineTo (sx, sy + 11.0f);
    body.closeSubPath();
    g.setColour (colours.shellText);
    g.fillPath (body);

    juce::Path wave;
    // JUCE measures these angles clockwise from the top, so 0.6 to 2.55 is an arc about the three
    // o'clock direction, opening away from the speaker.
    wave.addCentredArc (sx + 9.0f, sy + 8.0f, 4.5f, 4.5f, 0.0f, 0.6f, 2.55f, true);
    g.strokePath (wave, juce::PathStrokeType (1.5f));
}

void SampleLibrary::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::paintListBoxItem");
    // A ListBox may ask for rows past the end of the model, and entryAt() indexes without a check,
    // so this test has to come first.
    if (! isValidRow (row))
        return;
    const auto& entry = entryAt (row);
    // Asking from the paint call means that rows scrolled into view bring in their thumbnails.
    // This call does not wait for the audio: until the data is there, the row shows no peaks and
    // no duration.
    thumbnails.request (entry.file, entry.path);

    const auto& colours = activeLegacyColours();
    if (selected)
    {
        g.setColour (colours.shellControlActive);
        g.fillRect (0, 0, width, height);
    }
    g.setColour (colours.shellBorder.withAlpha (0.14f));
    g.fillRect (0, height - 1, width, 1);

    const auto text = selected ? ThemeManager::instance().colour ("text.onActive") : colours.shellText;
    const auto dim = selected ? text : colours.shellTextDim;
    const auto columns = rowColumns (width, height);

    // Centres the 11 px star in its column: in a 24 px column and a 26 px row it starts at 6.5,
    // 7.5.
    const juce::Rectangle<float> starBox ((float) (columns.star - 11) / 2.0f, (float) (height - 11) / 2.0f, 11.0f, 11.0f);
    const auto star = makeStarPath (starBox);
    // StringArray compares case-sensitively by default, in keeping with the exact path comparison
    // used for sounds everywhere here.
    if (favorites.contains (entry.path))
    {
        g.setColour (colours.shellAccentAlert);
        g.fillPath (star);
    }
    else
    {
        g.setColour (text.withAlpha (0.3f));
        g.strokePath (star, juce::PathStrokeType (1.2f));
    }

    int nameX = columns.nameX, nameWidth = columns.nameWidth;
    // Search hits can come from different folders, so each row then names its folder before the
    // sound. The label is served first and may use up the whole name width: of 180 px, a 60 px
    // label leaves 120 for the name, now starting at 84.
    if (searchText.isNotEmpty() && nameWidth > 0)
    {
        const auto labelFont = boldMono (10.0f);
        const auto label = entry.folderLabel.toUpperCase();
        const int labelWidth = std::min (nameWidth, (int) std::ceil (textWidth (labelFont, label) + 8.0f));
        g.setColour (dim);
        g.setFont (labelFont);
        g.drawText (label, nameX, 0, labelWidth, height, juce::Justification::centredLeft, false);
        nameX += labelWidth;
        nameWidth -= labelWidth;
    }

    g.setColour (text);
    g.setFont (boldUi (13.0f));
    g.drawFittedText (entry.name, nameX, 0, nonNegative (nameWidth), height, juce::Justification::centredLeft, 1, 0.9f);

    const auto* thumb = thumbnails.find (entry.path);
    const auto& column = columns.thumb;
    if (! column.isEmpty() && column.getHeight() >= 1)
    {
        if (thumb != nullptr && ! thumb->peaks.empty())
        {
            g.setColour (selected ? text.withAlpha (0.75f) : colours.shellTextDim);
            // The peaks are spread over the fixed 110 px of the column, whatever their number: 55
            // peaks give steps of 2 px. With more than 110 the bars stay 1 px wide and overlap.
            const float step = 110.0f / (float) thumb->peaks.size();
            // The 4 is the column's top edge, so in a 26 px row the centre is 18 / 2 + 4 = 13, the
            // middle of the row.
            const float centre = (float) (column.getHeight() / 2 + 4);
            for (size_t i = 0; i < thumb->peaks.size(); ++i)
            {
                // The square root lifts quiet passages: in an 18 px column a peak of 0.25 gives a
                // half height of 4.5 rather than 2.25. Negative values are raised to 0 before the
                // root, and the 0.5 floor leaves a 1 px line for silence.
                const float half = std::max (std::sqrt (std::max (thumb->peaks[i], 0.0f)) * (float) column.getHeight() * 0.5f, 0.5f);
                g.fillRect (juce::Rectangle<float> ((float) column.getX() + (float) i * step, centre - half, std::max (step, 1.0f),
                                                    half * 2.0f));
            }
        }
        // Independent of the peaks, so the position line also shows while the thumbnail is still
        // missing. A row too narrow for the thumbnail column shows none.
        if (preview.isShown() && preview.path() == entry.path)
        {
            const double p = preview.displayedPosition();
            if (p >= 0.0)
            {
                g.setColour (colours.shellAccentAlert);
                g.fillRect (juce::Rectangle<float> ((float) column.getX() + 110.0f * (float) p - 1.0f, 2.0f, 2.0f,
                                                    (float) nonNegative (height - 4)));
            }
        }
    }

    g.setColour (dim);
    g.setFont (boldMono (11.0f));
    // The length comes from the thumbnail data; without it the 0.0 makes formatDuration() return
    // an empty text.
    g.drawText (formatDuration (thumb != nullptr ? thumb->seconds : 0.0), columns.durationX, 0, columns.durationWidth, height,
                juce::Justification::centredRight, false);
}

//==============================================================================
// The folder pane

void SampleLibrary::FolderPane::layoutCrumbs()
{
    crumbLabels.clear();
    crumbFolders.clear();
    crumbRects.clear();
    const auto& library = owner.libraryFolder;
    if (! owner.isLibraryFolderUsable())
        return;

    if (owner.showingFavorites)
    {
        crumbFolders.add (library);
    }
    else if (owner.currentFolder.isDirectory())
    {
        // Climbs from the current folder to the library, inserting at the front so that the
        // library ends up first: Drums/Kicks inside Samples gives Samples, Drums, Kicks. A folder
        // outside the library stops after one crumb, and the parent test ends the climb at a file
        // system root, whose parent is itself.
        for (auto folder = owner.currentFolder;;)
        {
            crumbFolders.insert (0, folder);
            if (folder == library || ! folder.isAChildOf (library))
                break;
            const auto parent = folder.getParentDirectory();
            if (parent == folder)
                break;
            folder = parent;
        }
    }
    for (const auto& folder : crumbFolders)
        crumbLabels.add (folder.getFileName());
    if (owner.showingFavorites)
    {
        crumbLabels.add ("Favorites");
        // The "Favorites" label is no folder, but it needs an entry here to keep the lists equally
        // long; it carries the library folder.
        crumbFolders.add (library);
    }

    const auto font = boldUi (12.0f);
    std::vector<float> widths;
    for (const auto& label : crumbLabels)
        widths.push_back (textWidth (font, label) + 2.0f);
    const auto total = [&widths] {
        float sum = 0.0f;
        for (auto w : widths)
            sum += w;
        // The 12 px between two crumbs hold the chevron. The same figure is used for placing the
        // rectangles below and for drawing in paint().
        return sum + 12.0f * (float) std::max ((int) widths.size() - 1, 0);
    };
    // Removes from labels, folders and widths together so that the indices stay aligned. The
    // rectangles are not built yet at this point.
    const auto removeCrumb = [&] (int i) {
        crumbLabels.remove (i);
        crumbFolders.remove (i);
        widths.erase (widths.begin() + i);
    };

    const float available = (float) crumbArea.getWidth();
    const float ellipsisWidth = textWidth (font, "...") + 2.0f;
    // Shortens the trail just behind the library, which stays at index 0. Take widths 30, 50, 60,
    // 40, 50 for 190 px: the total is 230 + 48 = 278. The second crumb becomes a 12 px ellipsis
    // (240), then the third is removed, giving 132 + 36 = 168, which fits. Each pass either
    // removes a crumb or leaves the loop, so it ends.
    while (crumbLabels.size() > 2 && total() > available)
    {
        crumbLabels.set (1, "...");
        if (crumbLabels[2] != "..." && widths[1] < 20.0f)
        {
            removeCrumb (1); // the ellipsis moves one folder deeper
            continue;
        }
        // Only label and width change; the crumb keeps the folder it had, so the ellipsis still
        // stands for a real folder.
        widths[1] = ellipsisWidth;
        if (total() <= available || crumbLabels.size() <= 2)
            break;
        removeCrumb (2);
    }

    float x = (float) crumbArea.getX();
    const float right = (float) crumbArea.getRight();
    for (size_t i = 0; i < widths.size(); ++i)
    {
        if (i > 0)
            x += 12.0f;
        // Crumbs are clipped at the right edge of the area: 50 px wanted at x = 180 with the edge
        // at 200 gives 20. One that starts beyond the edge gets width 0, and so contains no mouse
        // position.
        crumbRects.emplace_back (x, (float) crumbArea.getY(), std::max (0.0f, std::min (widths[i], right - x)),
                                 (float) crumbArea.getHeight());
        x += widths[i];
    }
}

void SampleLibrary::FolderPane::paint (juce::Graphics& g)
{
    ZEM_PROFILE_ZONE ("SampleLibrary::FolderPane::paint");
    // Rebuilding on each paint keeps the rectangles in step with the owner's view and the pane's
    // width without any change tracking.
    layoutCrumbs();
    const auto& colours = activeLegacyColours();
    const auto font = boldUi (12.0f);
    g.setFont (font);
    // The relative mouse position is available even when the pointer is over something else, so
    // the hover test needs this as well. The false leaves out child components such as the folder
    // list.
    const bool mouseHere = isMouseOver (false);
    const auto mouse = getMouseXYRelative().toFloat();
    const int last = (int) crumbRects.size() - 1;

    for (int i = 0; i <= last; ++i)
    {
        const auto& rect = crumbRects[(size_t) i];
        if (i > 0)
        {
            // The chevron is 5 px wide and sits in the 12 px gap with 3.5 px free on both sides.
            const float cx = rect.getX() - 12.0f + 3.5f;
            const float cy = rect.getY() + (rect.getHeight() - 8.0f) / 2.0f;
            juce::Path chevron;
            chevron.startNewSubPath (cx, cy);
            chevron.lineTo (cx + 5.0f, cy + 4.0f);
            chevron.lineTo (cx, cy + 8.0f);
            g.setColour (colours.shellTextDim);
            g.strokePath (chevron, juce::PathStrokeType (1.5f));
        }
        g.setColour (i == last ? colours.shellText : colours.shellTextDim);
        g.drawText (crumbLabels[i], rect, juce::Justification::centredLeft, true);
        // The last crumb is the place already shown, so it gets no hover underline.
        if (i != last && mouseHere && rect.contains (mouse))
        {
            g.setColour (colours.shellTextDim);
            g.fillRect (juce::Rectangle<float> (rect.getX(), rect.getBottom() - 5.0f,
                                                std::min (textWidth (font, crumbLabels[i]), rect.getWidth()), 1.5f));
        }
    }
}

// Row 0 is "Favorites" and row n stands for subfolders[n - 1]. The list's own selected flag is
// ignored: the filled look follows showingFavorites, so it shows the view and not the last row
// clicked.
void SampleLibrary::FolderPane::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto& colours = activeLegacyColours();
    const juce::Rectangle<int> box (0, 2, width, nonNegative (height - 4));
    const bool active = row == 0 && owner.showingFavorites;
    const bool hovered = row == hoveredRow();
    if (active)
    {
        g.setColour (colours.shellControlActive);
        g.fillRect (box);
        g.setColour (colours.shellBorder);
        g.drawRect (box, 2);
    }
    else if (hovered)
    {
        g.setColour (colours.shellBorder.withAlpha (0.25f));
        g.drawRect (box, 2);
    }

    // With at least 24 px of width the glyph column is 12, the glyph spans 6..18 and the label
    // starts at 25. Narrower rows shrink these steps instead of letting the widths go negative.
    const int glyphColumn = std::min (nonNegative (width - 12), 12);
    const float gx = (float) (glyphColumn - 12) / 2.0f + 6.0f;
    const float gy = (float) (box.getHeight() - 11) / 2.0f + 2.0f;
    const int labelX = glyphColumn + 6 + std::min (nonNegative (width - glyphColumn - 6), 7);
    const auto text = active ? ThemeManager::instance().colour ("text.onActive") : colours.shellText;

    juce::String label;
    if (row == 0)
    {
        juce::Path star;
        // The inner radius is 0.22 x 12 px, the same proportions as makeStarPath().
        star.addStar ({ gx + 6.0f, gy + 5.5f }, 5, 2.64f, 6.0f, 0.0f);
        g.setColour (colours.shellAccentAlert);
        g.fillPath (star);
        label = "Favorites";
    }
    else
    {
        juce::Path folder;
        folder.startNewSubPath (gx, gy + 11.0f);
        folder.lineTo (gx, gy + 1.0f);
        folder.lineTo (gx + 4.5f, gy + 1.0f);
        folder.lineTo (gx + 6.0f, gy + 3.0f);
        folder.lineTo (gx + 12.0f, gy + 3.0f);
        folder.lineTo (gx + 12.0f, gy + 11.0f);
        folder.closeSubPath();
        g.setColour (text.withAlpha (0.6f));
        g.strokePath (folder, juce::PathStrokeType (1.3f));
        // The list can ask for a row that has no subfolder behind it; its label then stays empty.
        if (row - 1 < owner.subfolders.size())
            label = owner.subfolders[row - 1].getFileName();
    }

    g.setColour (text);
    g.setFont (boldUi (12.0f));
    g.drawFittedText (label, labelX, 2, nonNegative (width - labelX), box.getHeight(), juce::Justification::centredLeft, 1,
                      0.85f);
}

//==============================================================================
// The sound list and its drag chip

SampleLibrary::SoundList::SoundList (SampleLibrary& ownerLibrary) : juce::ListBox ({}, nullptr), owner (ownerLibrary) {}

// The row must be valid, since entryAt() does not check it; createSnapshotOfRows() tests it before
// calling. The picture is the chip plus a 14 px margin on each side, so a chip of 86 gives a side
// of 114.
juce::ScaledImage SampleLibrary::SoundList::makeChipImage (int row) const
{
    const int side = std::max (owner.chipSize, minChipSize) + 28;
    const float scale = std::max (1.0f, juce::Component::getApproximateScaleFactorForComponent (this));
    // Rendered at the display's scale so that the chip stays sharp. At a scale of 1.1 a side of
    // 114 needs 125.4 pixels, rounded to 125.
    const int pixels = std::max (1, juce::roundToInt ((float) side * scale));
    juce::Image image (juce::Image::ARGB, pixels, pixels, true);
    {
        // The inner scope ends this Graphics before the image is returned, so that all drawing has
        // reached the picture by then.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) pixels / (float) side));
        const auto& entry = owner.entryAt (row);
        const auto* thumb = owner.thumbnails.find (entry.path);
        // Without a thumbnail the chip is drawn from an empty peak list, so a drag does not have
        // to wait for decoding.
        const std::vector<float> peaks = thumb != nullptr ? thumb->peaks : std::vector<float> {};
        drawSampleChip (g, entry.name, peaks, { 14.0f, 14.0f, (float) side - 28.0f, (float) side - 28.0f });
    }
    // Returns the ratio after rounding, 125 / 114 in the example above, not the display scale;
    // this way the picture measures exactly side units again.
    return { image, (double) pixels / (double) side };
}

juce::ScaledImage SampleLibrary::SoundList::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y)
{
    // Uses the list's own selection and not the rows passed in. With nothing selected, -1 fails
    // the validity test and leads to the base class picture.
    const int row = getSelectedRows().isEmpty() ? -1 : getSelectedRows()[0];
    if (! owner.isValidRow (row))
        return juce::ListBox::createSnapshotOfRows (rows, x, y);
    // Must be the same formula as in makeChipImage(), otherwise the picture is no longer centred
    // under the mouse. With a side of 114 and the mouse at 200, 90 the top left corner is 143, 33.
    const int side = std::max (owner.chipSize, minChipSize) + 28;
    const auto mouse = getMouseXYRelative();
    x = mouse.x - side / 2;
    y = mouse.y - side / 2;
    return makeChipImage (row);
}

} // namespace zem::ui
