#pragma once

#include "engine/RingModel.h"
#include "view/TovenCircle.h"

#include <vector>

namespace zem::tovens
{

/** Per-step levels of ring `ring` (0..3) of a model, one per step (1..32):
    0 for a rest; a hit is weighted by how strongly its step divides the ring
    (0.38..1.0) with accents on, else 0.82. Allocates: message thread. */
[[nodiscard]] std::vector<float> ringStepLevels (const RingModel& model, int ring);

/** The main view's ring picture: turns the ring model and the playing step
    into the circle's state and keeps a copy of the last model, whose step
    counts place the hits the audio side reports. Message thread only. */
class TovensRing : public zem::ui::TovenCircle
{
public:
    TovensRing();
    ~TovensRing() override;

    /** Copies the model, rebuilds the four rings' levels and audibility,
        shows `step` in style 0 and repaints. */
    void updateFromModel (const RingModel& newModel, int step);

    /** The model last given to updateFromModel (defaults before). */
    RingModel model;

private:
    bool shownOnce = false;
    int shownStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovensRing)
};

} // namespace zem::tovens
