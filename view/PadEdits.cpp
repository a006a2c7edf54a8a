/*
 * Writes a pad's mute or solo to the engine, when there is one, and to the state, then copies both
 * of the state's arrays into the ring model, publishes it and announces padMuteSolo.
 */
#include "view/PadEdits.h"

#include "engine/DrumEngine.h"
#include "engine/RingModel.h"

namespace zem::tovens::padedits
{
namespace
{
    /** The ring model keeps both arrays, so both are written whichever changed. */
    void publishMuteAndSolo (const ViewContext& ctx)
    {
        {
            // The edit's scope ends before the model is published.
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
    // Checked before anything is written, since pad indexes the state's array below.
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

} // namespace zem::tovens::padedits
