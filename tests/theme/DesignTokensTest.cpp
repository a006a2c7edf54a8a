/*
 * Pins the table of design tokens: its size, the order of its groups, unique ids, exact lookup and
 * the default assignment of some rows. Ids, indexes and groups are checked against each other, so
 * a row added, moved or renamed shows up here.
 */
#include "theme/DesignTokens.h"
#include "ThemeTestSupport.h"

#include <set>

using namespace zem::ui;

TEST (DesignTokens, TableHas112UniqueRowsInGroupOrder)
{
    const auto& t = designTokens();
    ASSERT_EQ (t.size(), 112u);
    EXPECT_EQ (t.front().id, "surface.window");
    EXPECT_EQ (t.back().id, "mod.lfo.2");

    // Rows in each group, adding up to 112. The running row index also proves that a group's rows
    // lie together.
    const int expectedCounts[] = { 9, 7, 12, 18, 4, 18, 18, 12, 8, 6 };
    size_t row = 0;
    for (int g = 0; g < 10; ++g)
        for (int n = 0; n < expectedCounts[g]; ++n, ++row)
            EXPECT_EQ ((int) t[row].group, g) << t[row].id;

    std::set<std::string_view> ids;
    for (size_t i = 0; i < t.size(); ++i)
    {
        EXPECT_TRUE (ids.insert (t[i].id).second) << t[i].id;
        EXPECT_EQ (tokenIndex (t[i].id), (int) i);
    }
    // The first eight groups hold 98 rows, so row 105 is the last of the ninth. Its id counts from
    // 0, its label from 1.
    EXPECT_EQ (t[105].id, "series.7");
    EXPECT_EQ (t[105].label, "Series 8");
}

TEST (DesignTokens, LookupIsExactAndCaseSensitive)
{
    EXPECT_TRUE (isKnownToken ("surface.window"));
    // Near misses: wrong case, a trailing space, nothing, a bare prefix, and numbers one past the
    // last.
    for (const char* id : { "Surface.Window", "surface.window ", "", "surface", "series.8", "mod.lfo.3" })
    {
        EXPECT_FALSE (isKnownToken (id)) << id;
        EXPECT_EQ (defaultAssignmentFor (id), noAssignment) << id;
    }
}

TEST (DesignTokens, DefaultAssignmentsCarryTheirAlphas)
{
    EXPECT_EQ (defaultAssignmentFor ("surface.overlay"), (TokenAssignment { 0, PaletteVariant::base, 0.72f }));
    EXPECT_EQ (defaultAssignmentFor ("shadow"), (TokenAssignment { 0, PaletteVariant::dark, 0.55f }));
    EXPECT_EQ (defaultAssignmentFor ("accent.neutralSubtle"), (TokenAssignment { 3, PaletteVariant::base, 0.22f }));
    EXPECT_EQ (defaultAssignmentFor ("mod.lfo.2"), (TokenAssignment { 10, PaletteVariant::light, 1.0f }));
    EXPECT_EQ (defaultAssignmentFor ("fretboard.wood"), (TokenAssignment { 8, PaletteVariant::dark, 1.0f }));
    EXPECT_STREQ (tokenGroupName (TokenGroup::modulation), "Modulation");
    // Groups run from 0 to 9, so 10 has to reach the fallback name.
    EXPECT_STREQ (tokenGroupName ((TokenGroup) 10), "Tokens");
}
