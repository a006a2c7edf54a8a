// Paints every built-in theme after selecting it through the catalogue into
// build/pictures/theme_catalogue.png: its four swatches (window, accent,
// scale accent, text, as the theme picker shows them), its sixteen palette
// slots in three shades and a small panel in its legacy colours; below them
// the swatch grid bound to the catalogue, at its labelled and its bare size.
#include "theme/studio/SwatchCatalogue.h"
#include "theme/studio/ThemeCatalog.h"
#include "theme/studio/ThemeStorage.h"

#include "StudioTestSupport.h"
#include "ui/ZemLookAndFeel.h"

class ThemeCataloguePicture : public zem::ui::test::TempHomeTest {};

TEST_F (ThemeCataloguePicture, EveryBuiltInTheme)
{
    using namespace zem::ui;
    juce::ScopedJuceInitialiser_GUI gui;
    installThemeStorage();
    ZemLookAndFeel lnf;

    const auto& catalog = themeCatalog();
    ASSERT_EQ (catalog.size(), 8u);
    constexpr int rowHeight = 76, width = 980, gridHeight = 120;
    const int gridTop = rowHeight * (int) catalog.size();
    juce::Image image (juce::Image::ARGB, width, gridTop + gridHeight, true);
    juce::Graphics g (image);

    for (size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        selectTheme (d.id.toStdString(), &lnf);
        ASSERT_EQ (currentThemeId(), d.id);
        const auto& c = activeLegacyColours();
        const juce::Rectangle<int> row (0, (int) i * rowHeight, width, rowHeight);

        g.setColour (c.shellWindow);
        g.fillRect (row);
        g.setColour (c.shellText);
        g.setFont (uiFont (15.0f).boldened());
        g.drawText (d.name, row.getX() + 10, row.getY() + 6, 150, 20, juce::Justification::centredLeft);
        g.setColour (c.shellTextDim);
        g.setFont (uiFont (11.0f));
        g.drawText (d.id, row.getX() + 10, row.getY() + 26, 150, 16, juce::Justification::centredLeft);

        // The four swatches of the theme picker, from the catalogue's colours.
        const auto& swatch = legacyColoursFor (d.id.toStdString());
        const juce::Colour quarters[] = { swatch.shellWindow, swatch.shellAccent, swatch.shellAccentScale,
                                          swatch.shellText };
        const juce::Rectangle<int> strip (row.getX() + 10, row.getY() + 48, 140, 16);
        for (int q = 0; q < 4; ++q)
        {
            g.setColour (quarters[q]);
            g.fillRect (strip.getX() + q * 35, strip.getY(), 35, strip.getHeight());
        }
        g.setColour (c.shellBorder);
        g.drawRect (strip, 1);

        // The palette: sixteen slots, dark, base and light from top to bottom.
        const auto& palette = ThemeManager::instance().palette();
        for (int s = 0; s < paletteSize; ++s)
        {
            const auto& slot = palette[(size_t) s];
            const int x = 170 + s * 34, y = row.getY() + 8;
            const juce::Colour shades[] = { slot.dark, slot.base, slot.light };
            for (int k = 0; k < 3; ++k)
            {
                g.setColour (shades[k]);
                g.fillRect (x, y + k * 20, 30, 20);
            }
        }

        // A card with text, a dim label, an accent button and a meter-like bar.
        const juce::Rectangle<int> card (row.getX() + 728, row.getY() + 8, 240, 60);
        g.setColour (c.shellCard);
        g.fillRoundedRectangle (card.toFloat(), 6.0f);
        g.setColour (c.shellBorder);
        g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 6.0f, 1.0f);
        g.setColour (c.shellText);
        g.setFont (uiFont (13.0f));
        g.drawText ("Decay 2.40 s", card.getX() + 10, card.getY() + 6, 120, 18, juce::Justification::centredLeft);
        g.setColour (c.shellTextDim);
        g.drawText ("Aux B", card.getX() + 10, card.getY() + 24, 120, 16, juce::Justification::centredLeft);
        const juce::Rectangle<float> button ((float) card.getRight() - 90.0f, (float) card.getY() + 8.0f, 80.0f, 24.0f);
        g.setColour (c.shellAccent);
        g.fillRoundedRectangle (button, 4.0f);
        g.setColour (ThemeManager::instance().colour ("text.onAccent"));
        g.drawText ("Play", button, juce::Justification::centred);
        g.setColour (c.shellSliderTrack);
        g.fillRect (card.getX() + 10, card.getBottom() - 14, 220, 6);
        g.setColour (c.shellSliderFill);
        g.fillRect (card.getX() + 10, card.getBottom() - 14, 140, 6);
        g.setColour (c.shellAccentAlert);
        g.fillEllipse ((float) card.getX() + 112.0f, (float) card.getY() + 10.0f, 10.0f, 10.0f);
    }

    // The grid the settings section shows, bound to the catalogue, in Natural.
    selectTheme ("natural", &lnf);
    g.setColour (activeLegacyColours().shellWindow);
    g.fillRect (0, gridTop, width, gridHeight);
    ThemeSwatches labelled, bare;
    labelled.setCatalogue (catalogueForSwatches());
    bare.setCatalogue (catalogueForSwatches());
    labelled.setBounds (10, 0, 400, 100);
    bare.setBounds (430, 0, 400, 60);
    for (auto* grid : { &labelled, &bare })
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (grid->getX(), gridTop + 10);
        grid->paintEntireComponent (g, true);
    }
    EXPECT_TRUE (labelled.cellsAreLabelled());
    EXPECT_FALSE (bare.cellsAreLabelled());
    // Cell 0 (Natural, selected: inset 8 px) starts with Natural's window colour.
    const auto firstSwatch = image.getPixelAt (10 + 8 + 4, gridTop + 10 + 8 + 4);
    EXPECT_EQ (firstSwatch, legacyColoursFor ("natural").shellWindow);
    const auto cell = labelled.cellBounds (7);
    const auto lastAccent = image.getPixelAt (10 + (int) cell.getX() + 6 + (int) ((cell.getWidth() - 12) * 0.375f),
                                              gridTop + 10 + (int) cell.getY() + 6 + 4);
    EXPECT_EQ (lastAccent, legacyColoursFor (catalog[7].id.toStdString()).shellAccent);

    const auto folder = juce::File (ZEM_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile ("theme_catalogue.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
