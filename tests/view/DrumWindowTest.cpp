/*
 * Builds the main view as stand-alone and as plug-in, expects it stopped and wanting keyboard
 * focus only when stand-alone, paints it, then destroys it before its host.
 */
#include "WindowTestSupport.h"

using namespace zem::tovens;
using namespace zem::tovens::test;

class DrumWindowTest : public WindowTest
{
};

TEST_F (DrumWindowTest, BuildsAndTearsDownInEitherRole)
{
    for (bool standalone : { true, false })
    {
        FakeHost h (standalone);
        auto w = makeWindow (h);
        EXPECT_EQ (&w->getHost(), &h);
        EXPECT_EQ (w->getWantsKeyboardFocus(), standalone);
        EXPECT_FALSE (w->isPlaying());
        auto image = paintToImage (*w);
        EXPECT_EQ (image.getWidth(), DrumWindow::designWidth);
        w.reset();
    }
}
