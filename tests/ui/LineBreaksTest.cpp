/*
 * Checks where breakLines splits text and that PathLabel shows the same lines. Widths are measured
 * with textWidth in the fixture's font, the one the lines were broken for, so each limit is tested
 * against real glyph widths. The tests cover breaks between folder names, the cutting of a name
 * too wide for any line, and even balancing compared with the greedy default.
 */
#include "ui/LineBreaks.h"
#include "ui/PathLabel.h"

#include "tests/ui/WidgetTestSupport.h"
#include "ui/TextWidth.h"

using namespace zem::ui;

namespace
{
struct LineBreaksTest : zem::ui::test::WidgetTest
{
    juce::Font font = uiFont (12.0f);

    /** A line may end only before a space that was dropped or after a slash. */
    static void expectBreaksBetweenNames (const juce::StringArray& lines, const juce::String& text)
    {
        // Puts the text together again line by line, so a lost, doubled or moved character shows
        // up in the final comparison.
        juce::String rebuilt;
        for (int i = 0; i < lines.size(); ++i)
        {
            if (i > 0)
            {
                // What follows the lines so far tells which kind of break this is: after
                // "Sprigpack" the rest is " 1", so the dropped space is put back. Otherwise the
                // line must have ended in a slash.
                const auto rest = text.substring (rebuilt.length());
                if (rest.startsWithChar (' '))
                    rebuilt << " ";
                else
                    EXPECT_TRUE (rebuilt.endsWithChar ('/')) << "a break inside a name after \"" << rebuilt << "\"";
            }
            rebuilt << lines[i];
        }
        EXPECT_EQ (rebuilt, text);
    }
};
} // namespace

TEST_F (LineBreaksTest, APathWrapsBetweenItsFoldersNeverInsideAName)
{
    const juce::String path = "/home/someone/projects/zem-tovens/build/resource/starterpack/ZEM/Sprigpack 1";
    for (const float width : { 90.0f, 140.0f, 200.0f, 260.0f })
    {
        const auto lines = breakLines (path, font, width);
        ASSERT_GT (lines.size(), 1) << width;
        for (const auto& line : lines)
            EXPECT_LE (textWidth (font, line), width) << line;
        expectBreaksBetweenNames (lines, path);
        EXPECT_FALSE (lines.contains ("s/starterpack/")) << "the name 'resources' stays whole";
    }
    EXPECT_EQ (breakLines (path, font, 2000.0f), juce::StringArray (path));
}

TEST_F (LineBreaksTest, OnlyANameWiderThanTheWholeLineIsCut)
{
    const juce::String name = "averyveryverylongfoldernamewithoutanybreak";
    const auto lines = breakLines ("/" + name + "/x", font, 80.0f);
    ASSERT_GT (lines.size(), 2);
    EXPECT_EQ (lines[0], "/");
    // The text has no spaces to drop, so joining the lines must give it back exactly, with no
    // hyphen added at a cut.
    EXPECT_EQ (lines.joinIntoString (""), "/" + name + "/x");
    for (const auto& line : lines)
        EXPECT_LE (textWidth (font, line), 80.0f) << line;
}

TEST_F (LineBreaksTest, EvenLinesLeaveNoWordAloneAtTheEnd)
{
    // Grow a folder name until the greedy lines leave "1?" on a line of its own.
    juce::String message, folder = "Music";
    juce::StringArray greedy;
    const float width = 300.0f;
    // The folder grows only after a try that did not match, so message and greedy still belong
    // together when the loop stops. If none of the 60 lengths fits, the assertion after the loop
    // fails.
    for (int i = 0; i < 60; ++i, folder << "x")
    {
        message = "No drum samples were found. Install ZEM Sprigpack 1 to:\n/home/" + folder + "/ZEM/Sprigpack 1?";
        greedy = breakLines (message, font, width);
        if (greedy[greedy.size() - 1] == "1?")
            break;
    }
    ASSERT_EQ (greedy[greedy.size() - 1], "1?");

    const auto even = breakLines (message, font, width, LineBalance::even);
    EXPECT_EQ (even.size(), greedy.size()) << "as many lines as greedy";
    EXPECT_NE (even[even.size() - 1], "1?");
    EXPECT_TRUE (even[even.size() - 1].endsWith ("Sprigpack 1?")) << even[even.size() - 1];
    for (const auto& line : even)
        EXPECT_LE (textWidth (font, line), width) << line;
    // Paragraphs stay apart: the first line still ends the sentence before the path.
    EXPECT_TRUE (even.joinIntoString ("|").contains ("to:|/home/"));
}

TEST_F (LineBreaksTest, ThePathLabelShowsTheLinesItBreaks)
{
    PathLabel label;
    label.setFont (font);
    // Without a border the whole width of 150 is left for text, which the comparison with
    // breakLines relies on.
    label.setBorderSize ({});
    label.setSize (150, 60);
    const juce::String path = "/home/someone/build/resources/starterpack";
    label.setText (path, juce::dontSendNotification);
    const auto lines = label.shownLines();
    EXPECT_EQ (lines, breakLines (path, font, 150.0f, LineBalance::even));
    EXPECT_EQ (label.getText(), path) << "the text itself keeps no breaks";
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].startsWith ("resources/")) << lines.joinIntoString ("|");
}
