// The real-window check of the file choosers in "Natural", the default theme:
// the theme editor's export dialog and a loop export's dialog (built as the
// view builds it) are shown on the X display, a screenshot of the dialog's
// window is taken with xwd and read back, and the proposed file name and the
// title must be readable there: read by OCR (tesseract) where it is
// installed, and in every case by the contrast of the field's text pixels
// against the field.
#include "FileDialogTestSupport.h"
#include "ThemeStudioTestSupport.h"

#include "tests/app/XdoTool.h"
#include "tests/support/Pictures.h"
#include "ui/DefaultLookAndFeel.h"

using namespace zem::ui;

namespace
{

/** What the X server shows of a top-level window, as xwd reads it from the
    server (ZPixmap, 24 or 32 bits per pixel), in the window's own pixels:
    where the window manager put its frame does not matter. */
juce::Image screenshotOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    juce::ChildProcess xwd;
    if (! xwd.start (juce::StringArray { "xwd", "-id", id, "-silent" }, juce::ChildProcess::wantStdOut))
        return {};
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        char buffer[65536];
        for (;;)
        {
            const auto n = xwd.readProcessOutput (buffer, sizeof (buffer));
            if (n <= 0)
                break;
            out.write (buffer, (size_t) n);
        }
    }
    if (! xwd.waitForProcessToFinish (10000) || bytes.getSize() < 100)
        return {};

    const auto* p = static_cast<const juce::uint8*> (bytes.getData());
    auto field = [p] (int i) { return juce::ByteOrder::bigEndianInt (p + 4 * i); };
    const auto headerSize = field (0), format = field (2);
    const auto width = (int) field (4), height = (int) field (5);
    const auto byteOrder = field (7), bitsPerPixel = field (11), bytesPerLine = field (12);
    const auto redMask = field (14), greenMask = field (15), blueMask = field (16), colours = field (19);
    const size_t pixels = headerSize + (size_t) colours * 12;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || pixels + (size_t) bytesPerLine * (size_t) height > bytes.getSize())
        return {};

    auto channel = [] (juce::uint32 value, juce::uint32 mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return (juce::uint8) ((value >> shift) & mask);
    };
    juce::Image image (juce::Image::RGB, width, height, false);
    const int step = (int) bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* q = p + pixels + (size_t) y * bytesPerLine + (size_t) x * (size_t) step;
            juce::uint32 value = 0;
            for (int b = 0; b < step; ++b) // byte order 0: least significant byte first
                value |= (juce::uint32) q[byteOrder == 0 ? b : step - 1 - b] << (8 * b);
            image.setPixelAt (x, y, juce::Colour (channel (value, redMask), channel (value, greenMask), channel (value, blueMask)));
        }
    return image;
}

bool hasTesseract()
{
    juce::ChildProcess probe;
    return probe.start (juce::StringArray { "tesseract", "--version" }) && probe.waitForProcessToFinish (10000)
        && probe.getExitCode() == 0;
}

/** The text tesseract reads in one line of the picture, enlarged three times for it. */
juce::String ocrLine (const juce::Image& line)
{
    const auto file = juce::File::createTempFile (".png");
    {
        const auto big = line.rescaled (line.getWidth() * 3, line.getHeight() * 3, juce::Graphics::highResamplingQuality);
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (big, out))
            return {};
    }
    juce::ChildProcess ocr;
    juce::String text;
    if (ocr.start (juce::StringArray { "tesseract", file.getFullPathName(), "stdout", "--psm", "7" }))
        text = ocr.readAllProcessOutput();
    file.deleteFile();
    return text.trim();
}

class FileDialogDesktop : public zem::ui::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        installThemeStorage();
        selectTheme ("natural", &lnf); // as the main view starts
        asDefault = std::make_unique<DefaultLookAndFeel> (lnf);
    }

    void TearDown() override
    {
        asDefault.reset();
        TempHomeTest::TearDown();
    }

    static bool waitFor (const std::function<bool()>& condition, int ms = 4000)
    {
        return zem::tovens::test::pumpUntil (condition, ms);
    }

    static juce::FileChooserDialogBox* shownChooser()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
                return box;
        return nullptr;
    }

    /** The chooser's file name field: the text editor inside its browser. */
    static juce::TextEditor* nameField (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                for (auto* part : browser->getChildren())
                    if (auto* editor = dynamic_cast<juce::TextEditor*> (part))
                        return editor;
            if (auto* found = nameField (*child))
                return found;
        }
        return nullptr;
    }

    /** Looks at the chooser on the screen: its title line and its file name. */
    void expectReadableOnScreen (const juce::String& title, const juce::String& proposed, const juce::String& picture)
    {
        juce::FileChooserDialogBox* box = nullptr;
        ASSERT_TRUE (waitFor ([&box] { return (box = shownChooser()) != nullptr; })) << title;
        ASSERT_TRUE (zem::tovens::test::waitUntilPlaced (*box));
        auto* field = nameField (*box);
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), proposed);
        box->toFront (true);
        zem::tovens::test::pumpFor (500); // painted and on the screen

        const auto screen = screenshotOf (*box);
        ASSERT_TRUE (screen.isValid()) << "xwd gave no picture";
        ASSERT_EQ (screen.getBounds(), box->getLocalBounds());
        zem::test::savePicture (screen, picture);

        // The field's text against the field, as the server shows them.
        const auto fieldArea = box->getLocalArea (field, field->getLocalBounds());
        const auto text = fieldArea.reduced (4, 3);
        const auto fill = zem::ui::test::commonestColour (screen, text);
        EXPECT_GE (zem::ui::test::strongestContrast (screen, text, fill), textContrast)
            << title << ": the proposed name on " << fill.toDisplayString (false);
        // The title, drawn at the top of the box on the box's own fill.
        const auto titleArea = screen.getBounds().withHeight (30);
        const auto titleLine = titleArea.reduced (6, 4);
        EXPECT_GE (zem::ui::test::strongestContrast (screen, titleLine, zem::ui::test::commonestColour (screen, titleLine)),
                   textContrast)
            << title << ": the title";

        if (! hasTesseract())
        {
            std::cout << "tesseract is not installed: the pixels' contrast was checked, not the words\n";
            return;
        }
        // OCR may put a space beside a full stop: words are compared without spaces.
        auto withoutSpaces = [] (const juce::String& s) { return s.removeCharacters (" \t"); };
        const auto read = ocrLine (screen.getClippedImage (fieldArea));
        EXPECT_EQ (withoutSpaces (read), withoutSpaces (proposed)) << title << ": OCR of the file name field read " << read;
        const auto readTitle = ocrLine (screen.getClippedImage (titleArea));
        EXPECT_TRUE (withoutSpaces (readTitle).contains (withoutSpaces (title))) << "OCR of the title: " << readTitle;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ZemLookAndFeel lnf;
    std::unique_ptr<DefaultLookAndFeel> asDefault;
};

} // namespace

TEST_F (FileDialogDesktop, InNaturalTheExportDialogsShowTheirProposedFileNameReadably)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "this desktop has zenity or kdialog: the choosers are the system's own, not themed by us";

    // The theme editor's export, from its button.
    {
        juce::Component window;
        ZemThemeStudio studio;
        studio.onThemeChanged = [this] { applyCurrentTheme (&lnf); };
        window.setBounds (60, 60, 1040, 760);
        studio.setBounds (16, 16, 1008, 728);
        window.addAndMakeVisible (studio);
        window.addToDesktop (0);
        window.setVisible (true);
        studio.controls().exportButton.triggerClick();
        expectReadableOnScreen ("Export theme definition", "zem-theme.json", "file_dialog_theme_export_natural");
        if (auto* box = shownChooser())
            box->exitModalState (0);
        EXPECT_TRUE (waitFor ([&studio] { return studio.getStatusText() == "Export cancelled"; }));
        window.removeFromDesktop();
    }

    // A loop export's chooser, made as the view makes it: JUCE's chooser in the default look.
    const auto music = home.getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    juce::FileChooser chooser ("Export Audio Loop", music.getChildFile ("ZEM Tovens Loop - 120 BPM.wav"), "*.wav");
    chooser.launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting,
                         [] (const juce::FileChooser&) {});
    expectReadableOnScreen ("Export Audio Loop", "ZEM Tovens Loop - 120 BPM.wav", "file_dialog_loop_export_natural");
    if (auto* box = shownChooser())
        box->exitModalState (0);
    EXPECT_TRUE (waitFor ([] { return shownChooser() == nullptr; }));
}
