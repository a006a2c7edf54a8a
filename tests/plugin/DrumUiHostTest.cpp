// The host interface's records: ring cell numbering and the edit lock.
#include "view/DrumUiHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace cells = zem::tovens::ringcells;

// Checks two independent parts of the host interface: the arithmetic that turns a ring's step into
// a drawn cell number, and the scoped edit object that locks a host's mutex when there is one.
TEST (RingCells, StepsMapOntoTheDrawnCellsOfTheirRing)
{
    struct Case { int ring, step, steps, cell; };
    // Rings 0 to 3 start at cells 1, 9, 21 and 37. Step 5 of 32 on ring 2's 16 cells gives floor
    // (5 * 16 / 32) = 2, so cell 21 + 2 = 23. An unknown ring or zero steps gives -1.
    const Case cases[] {
        { 0, 0, 8, 1 }, { 0, 7, 8, 8 }, { 0, 8, 8, 1 },        // one cell per step, wrapping
        { 0, 1, 4, 3 }, { 0, 3, 4, 7 },                        // 4 steps over 8 cells
        { 1, 0, 12, 9 }, { 1, 11, 12, 20 },
        { 2, 5, 32, 23 }, { 2, 31, 32, 36 },                   // 32 steps over 16 cells: floor
        { 3, 0, 5, 37 }, { 3, 4, 5, 56 }, { 3, 23, 24, 60 },
        { 0, -1, 8, 8 }, { 3, -1, 5, 56 },                     // steps before 0
        { 4, 0, 8, -1 }, { -1, 0, 8, -1 }, { 0, 0, 0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cells::cellOf (c.ring, c.step, c.steps), c.cell) << c.ring << " " << c.step << "/" << c.steps;
    EXPECT_TRUE (cells::isDrawn (0));
    EXPECT_TRUE (cells::isDrawn (60));
    EXPECT_FALSE (cells::isDrawn (61));
    EXPECT_FALSE (cells::isDrawn (-1));
}

TEST (RingModelEdit, LocksOnlyAHostThatHasAMutex)
{
    struct Host : zem::tovens::DrumUiHost
    {
        std::recursive_mutex* mutex = nullptr;
        zem::tovens::RingModel* getRingModel() override { return nullptr; }
        zem::tovens::DrumEngine* getEngine() override { return nullptr; }
        zem::tovens::TransportClock* getTransportClock() override { return nullptr; }
        bool isStandalone() override { return mutex == nullptr; }
        std::recursive_mutex* getRingModelMutex() override { return mutex; }
    } host;

    { const zem::tovens::RingModelEdit edit (host); } // nothing to lock
    std::recursive_mutex m;
    host.mutex = &m;
    {
        const zem::tovens::RingModelEdit edit (host);
        // The mutex is recursive, so this thread could lock it again; only another thread sees it
        // as taken. Joining inside the scope keeps the edit alive during the attempt.
        std::thread other ([&] { EXPECT_FALSE (m.try_lock()); });
        other.join();
    }
    EXPECT_TRUE (m.try_lock());
    m.unlock();
}
