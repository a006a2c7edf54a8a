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

/** The documents' routing masks and centre pad into the ring model, published; announces the routing. */
void publishRouting (const ViewContext& ctx);

/** Sets or clears the ring's marker on a pad (state 0 off, 1 on, 2 inverted), as the
    routing switches allow (one pad per ring without Multi-Source, one ring per pad
    without Multi-Input), then publishes. */
void setRingMarker (const ViewContext& ctx, int pad, int ring, int state);

} // namespace zem::tovens::padedits
