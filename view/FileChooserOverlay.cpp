#include "view/FileChooserOverlay.h"

#include "cards/DialogCardLayout.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "ui/Fonts.h"

namespace zem::tovens
{
namespace
{
constexpr int outerMargin = 18;   // the card's least distance from the view's edge
constexpr int gap = 10;           // between the browser, the question's line and the buttons
constexpr int questionHeight = 22;
constexpr int headingHeight = 30; // as the kit and export cards draw theirs
constexpr float questionFontHeight = 15.0f;

int browserFlags (FileChooserOverlay::Mode mode) noexcept
{
    using Flags = juce::FileBrowserComponent;
    switch (mode)
    {
        case FileChooserOverlay::Mode::saveFile:     return Flags::saveMode | Flags::canSelectFiles;
        case FileChooserOverlay::Mode::chooseFolder: return Flags::openMode | Flags::canSelectDirectories;
        case FileChooserOverlay::Mode::openFile:     break;
    }
    return Flags::openMode | Flags::canSelectFiles;
}
} // namespace

FileChooserOverlay::FileChooserOverlay()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
    okButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
}

FileChooserOverlay::~FileChooserOverlay()
{
    if (browser != nullptr)
        browser->removeListener (this);
}

void FileChooserOverlay::show (const Request& newRequest, std::function<void (const juce::File&)> chosen)
{
    if (answer)
        finish ({}); // the one shown counts as cancelled

    request = newRequest;
    answer = std::move (chosen);
    replacing = juce::File();
    question.clear();
    okButton.setButtonText ("OK");

    // A folder chooser lists folders only; a file chooser lists the matching
    // files and every folder to walk through.
    const bool folders = request.mode == Mode::chooseFolder;
    if (browser != nullptr)
        browser->removeListener (this);
    browser.reset();
    filter = std::make_unique<juce::WildcardFileFilter> (folders ? juce::String() : (request.patterns.isEmpty() ? "*" : request.patterns),
                                                         folders ? "*" : "", juce::String());
    browser = std::make_unique<juce::FileBrowserComponent> (browserFlags (request.mode), request.start, filter.get(), nullptr);
    browser->addListener (this);
    addAndMakeVisible (*browser);
    if (auto* field = getFileNameField())
        field->onEscapeKey = [this] { cancel(); };
    selectionChanged();

    showThrough (present);
    if (isShowing())
    {
        auto* field = getFileNameField();
        if (request.mode == Mode::saveFile && field != nullptr)
            field->grabKeyboardFocus(); // the proposed name, selected: typing replaces it
        else
            grabKeyboardFocus();
    }
    repaint();
}

juce::TextEditor* FileChooserOverlay::getFileNameField() const noexcept
{
    // The browser's own file-name field: its one direct text child (the path
    // box makes its editor only while it is edited, inside the box).
    if (browser != nullptr)
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return field;
    return nullptr;
}

void FileChooserOverlay::confirm()
{
    if (browser == nullptr || ! answer || ! browser->currentFileIsValid())
        return;
    const auto file = browser->getSelectedFile (0);
    if (request.mode == Mode::saveFile && file.existsAsFile() && file != replacing)
    {
        replacing = file;
        setQuestion ("\"" + file.getFileName() + "\" already exists. Replace it?");
        okButton.setButtonText ("Replace");
        return;
    }
    finish (file);
}

void FileChooserOverlay::cancel()
{
    if (answer)
        finish ({});
    else
        setVisible (false);
}

void FileChooserOverlay::finish (const juce::File& result)
{
    // The browser stays until the next request: this may run inside its own
    // double-click or return-key handling.
    auto callback = std::move (answer);
    answer = nullptr;
    setVisible (false);
    if (callback)
        callback (result);
}

void FileChooserOverlay::selectionChanged()
{
    okButton.setEnabled (browser != nullptr && browser->currentFileIsValid());
    if (browser != nullptr && replacing != juce::File() && browser->getSelectedFile (0) != replacing)
    {
        replacing = juce::File();
        setQuestion ({});
        okButton.setButtonText ("OK");
    }
}

void FileChooserOverlay::fileDoubleClicked (const juce::File&)
{
    selectionChanged();
    confirm();
}

void FileChooserOverlay::setQuestion (const juce::String& text)
{
    if (question == text)
        return;
    question = text;
    resized();
    repaint();
}

bool FileChooserOverlay::keyPressed (const juce::KeyPress& key)
{
    return zem::ui::dialogcard::handleKeys (key, [this] { confirm(); }, [this] { cancel(); });
}

void FileChooserOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this && ! cardArea().contains (e.getPosition()))
        cancel();
}

juce::Rectangle<int> FileChooserOverlay::cardArea() const
{
    const auto width = std::min (cardWidth, getWidth() - 2 * outerMargin);
    const auto height = std::min (cardHeight, getHeight() - 2 * outerMargin);
    return getLocalBounds().withSizeKeepingCentre (std::max (width, 0), std::max (height, 0));
}

void FileChooserOverlay::resized()
{
    // The kit and export cards' geometry: heading row, OK rightmost (what
    // Return gives), Cancel beside it; the question's line kept free above.
    auto inner = zem::ui::dialogcard::contentArea (cardArea());
    zem::ui::dialogcard::layoutButtons (inner, okButton, cancelButton);
    inner.removeFromBottom (std::min (gap + questionHeight + gap, inner.getHeight()));
    if (browser != nullptr)
        browser->setBounds (inner);
}

void FileChooserOverlay::paint (juce::Graphics& g)
{
    ViewOverlay::paint (g); // the backdrop

    const auto card = cardArea();
    zem::ui::drawCardPanel (g, card.toFloat());
    const auto margin = zem::ui::dialogcard::margin;
    zem::ui::drawCardHeading (g, request.title, card.reduced (margin).removeFromTop (headingHeight).toFloat());

    if (question.isNotEmpty())
    {
        auto line = zem::ui::dialogcard::contentArea (card);
        line.removeFromBottom (std::min (zem::ui::dialogcard::buttonHeight + gap, line.getHeight()));
        g.setColour (zem::ui::activeLegacyColours().shellText);
        g.setFont (zem::ui::uiFont (questionFontHeight));
        g.drawFittedText (question, line.removeFromBottom (std::min (questionHeight, line.getHeight())),
                          juce::Justification::centredLeft, 1);
    }
}

} // namespace zem::tovens
