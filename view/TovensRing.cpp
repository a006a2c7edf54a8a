/*
 * Weights each ring's hits by how their steps divide the ring, and passes the levels, audibility
 * and playing step to the circle. updateFromModel returns early when nothing changed; otherwise it
 * stores the model first, because the levels are then computed from that stored copy.
 */
#include "view/TovensRing.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{

std::vector<float> ringStepLevels (const RingModel& model, int ring)
{
    const auto& settings = model.rings[static_cast<size_t> (std::clamp (ring, 0, RingModel::ringCount - 1))];
    const int n = settings.n;
    const int count = std::clamp (n, 1, RingSettings::maxSteps);
    std::vector<float> levels (static_cast<size_t> (count), 0.0f);

    const auto hits = settings.hitSteps();
    if (hits.empty())
        return levels;

    // gcd(0, n) = n: the downbeat weighs most, steps prime to n least.
    int largest = 1;
    int smallest = n;
    for (const int h : hits)
    {
        const int g = rings::gcd (h, n);
        largest = std::max (largest, g);
        smallest = std::min (smallest, g);
    }
    const int lower = std::min (1, smallest);
    const bool accent = model.accentOn;

    for (const int h : hits)
    {
        if (h < 0 || h >= count)
            continue;
        float level = 0.82f;
        // When all gcds are 1 the log range is zero, so this test also keeps the division below
        // from dividing by zero.
        if (accent && largest > lower)
        {
            const auto g = static_cast<float> (rings::gcd (h, n));
            const auto logLower = std::log2 (static_cast<float> (std::max (lower, 1)));
            // Log scale from 0.38 at gcd 1 up to 1.0 at the largest gcd among the hits. With n =
            // 16 and hits on 0, 4 and 8, the gcds 16, 4 and 8 give 1.0, 0.69 and 0.845.
            level = 0.38f + 0.62f * (std::log2 (g) - logLower) / (std::log2 (static_cast<float> (largest)) - logLower);
        }
        else if (accent)
        {
            level = 1.0f;
        }
        levels[static_cast<size_t> (h)] = level;
    }
    return levels;
}

TovensRing::TovensRing() = default;
TovensRing::~TovensRing() = default;

void TovensRing::updateFromModel (const RingModel& newModel, int step)
{
    // The view hands the model over on every tick; the picture follows from
    // the model and the step alone.
    if (shownOnce && step == shownStep && newModel == model)
        return;
    // Without this flag, a first call with step 0 and a default model would match the initial
    // fields and be skipped.
    shownOnce = true;
    shownStep = step;
    model = newModel;
    auto next = getState();
    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        auto& ring = next.rings[static_cast<size_t> (r)];
        ring.levels = ringStepLevels (model, r);
        ring.audible = model.ringAudible (model.rings[static_cast<size_t> (r)]);
    }
    next.currentStep = step;
    next.centreAudible = model.centreAudible (model.centre);
    next.style = 0;
    setState (next);
}

} // namespace zem::tovens
