#pragma once

// Edits of one pad that several parts of the view make alike (the pad grid,
// the mixer, the host's mirror): each reaches the engine, the documents'
// state and the ring model, publishes, and announces what it changed.
// Message thread only.

#include "view/ViewContext.h"

namespace zem::tovens::padedits
{

/** Mutes or unmutes pad 0..15 (others are ignored). */
void setMuted (const ViewContext& ctx, int pad, bool muted);
/** Solos or unsolos pad 0..15 (others are ignored). */
void setSoloed (const ViewContext& ctx, int pad, bool soloed);

} // namespace zem::tovens::padedits
