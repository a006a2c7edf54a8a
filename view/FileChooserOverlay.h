#pragma once

// A file or folder chooser inside the main view, for the plug-in: a dimmed
// backdrop over the whole view and a card with the chooser's title, JUCE's
// file browser (path box, file list and file-name field, drawn by the view's
// look-and-feel and so in its theme), the overwrite question when a save
// would replace a file, and OK and Cancel. As a child of the view it goes
// when the editor goes, and no window of the plug-in's own reaches the
// host's desktop. One request at a time: a new one answers the shown one as
// cancelled. Message thread only.

#include "ui/RuledButton.h"
#include "view/ViewOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zem::tovens
{

class FileChooserOverlay final : public ViewOverlay, private juce::FileBrowserListener
{
public:
    enum class Mode { openFile, saveFile, chooseFolder };

    struct Request
    {
        Mode mode = Mode::openFile;
        juce::String title;
        juce::File start;       // a folder, or the proposed file of a save
        juce::String patterns;  // "*.zkit;*.ZKIT"; files only
    };

    FileChooserOverlay();
    ~FileChooserOverlay() override;

    /** Where the card is shown: the view's one place for overlays. Unset, it
        is shown over its parent's whole area by itself. */
    std::function<void (ViewOverlay&)> present;

    /** Shows the chooser and gives the file name field the keyboard;
        `chosen` gets the file or folder once the card has gone, an empty
        File when cancelled. */
    void show (const Request& request, std::function<void (const juce::File&)> chosen);
    /** OK: the browser's file or folder. A save over an existing file asks
        first, on the card: the next OK replaces it. */
    void confirm();
    /** Cancel, Escape or a click beside the card. */
    void cancel();

    [[nodiscard]] bool isOpen() const noexcept { return isVisible() && browser != nullptr; }
    [[nodiscard]] const juce::String& getTitle() const noexcept { return request.title; }
    [[nodiscard]] juce::FileBrowserComponent* getBrowser() const noexcept { return browser.get(); }
    /** The file-name field of the browser, while it is shown. */
    [[nodiscard]] juce::TextEditor* getFileNameField() const noexcept;
    /** The overwrite question, while it is asked; empty otherwise. */
    [[nodiscard]] const juce::String& getQuestion() const noexcept { return question; }
    [[nodiscard]] zem::ui::RuledButton& getOkButton() noexcept { return okButton; }
    [[nodiscard]] zem::ui::RuledButton& getCancelButton() noexcept { return cancelButton; }

    static constexpr int cardWidth = 720, cardHeight = 520;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    /** A click on the backdrop beside the card cancels; on the card itself, nothing. */
    void mouseDown (const juce::MouseEvent&) override;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    /** Hides the card, lets the browser go and answers once. */
    void finish (const juce::File& result);
    void setQuestion (const juce::String& text);
    [[nodiscard]] juce::Rectangle<int> cardArea() const;

    Request request;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    zem::ui::RuledButton okButton { "OK" };
    zem::ui::RuledButton cancelButton { "Cancel" };
    juce::String question;
    juce::File replacing; // the file the question is about
    std::function<void (const juce::File&)> answer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooserOverlay)
};

} // namespace zem::tovens
