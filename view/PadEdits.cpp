#include "view/PadEdits.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"

#include <algorithm>

namespace zem::tovens::padedits
{
namespace
{
    /** The ring model keeps both arrays, so both are written whichever changed. */
    void publishMuteAndSolo (const ViewContext& ctx)
    {
        {
            const RingModelEdit edit (ctx.host);
            ctx.ringModel.padMute = ctx.state.padMuted;
            ctx.ringModel.padSolo = ctx.state.padSoloed;
        }
        ctx.host.publishRingModel();
        ctx.announce (ViewChange::padMuteSolo);
    }
} // namespace

void setMuted (const ViewContext& ctx, int pad, bool muted)
{
    if (! ViewShared::isPad (pad))
        return;
    if (ctx.engine != nullptr)
        ctx.engine->setPadMuted (pad, muted);
    ctx.state.padMuted[(size_t) pad] = muted;
    publishMuteAndSolo (ctx);
}

void setSoloed (const ViewContext& ctx, int pad, bool soloed)
{
    if (! ViewShared::isPad (pad))
        return;
    if (ctx.engine != nullptr)
        ctx.engine->setPadSoloed (pad, soloed);
    ctx.state.padSoloed[(size_t) pad] = soloed;
    publishMuteAndSolo (ctx);
}

void publishRouting (const ViewContext& ctx)
{
    {
        const RingModelEdit edit (ctx.host);
        auto& model = ctx.ringModel;
        for (size_t r = 0; r < ctx.state.ringPadMasks.size(); ++r)
        {
            model.rings[r].pads = ctx.state.ringPadMasks[r];
            model.rings[r].padInverts = ctx.state.ringPadInverts[r];
        }
        model.centre.pad = std::clamp (ctx.state.centrePad, 0, ViewShared::padCount - 1);
        ctx.host.publishRingModel();
    }
    ctx.announce (ViewChange::routing);
}

void setRingMarker (const ViewContext& ctx, int pad, int ring, int state)
{
    if (! ViewShared::isPad (pad) || ring < 0 || ring >= RingModel::ringCount)
        return;

    auto& masks = ctx.state.ringPadMasks;
    auto& inverts = ctx.state.ringPadInverts;
    const auto bit = static_cast<std::uint16_t> (1u << pad);
    const auto r = static_cast<std::size_t> (ring);
    masks[r] = static_cast<std::uint16_t> (masks[r] & ~bit);
    inverts[r] = static_cast<std::uint16_t> (inverts[r] & ~bit);

    if (state == 1 || state == 2)
    {
        if (! ctx.state.multiSource)
            masks[r] = inverts[r] = 0;
        if (! ctx.state.multiInput)
            for (std::size_t other = 0; other < masks.size(); ++other)
                if (other != r)
                {
                    masks[other] = static_cast<std::uint16_t> (masks[other] & ~bit);
                    inverts[other] = static_cast<std::uint16_t> (inverts[other] & ~bit);
                }
        auto& mask = state == 1 ? masks[r] : inverts[r];
        mask = static_cast<std::uint16_t> (mask | bit);
    }
    publishRouting (ctx);
}

} // namespace zem::tovens::padedits
