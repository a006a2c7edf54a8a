#pragma once

namespace zem::dsp::cpu
{

/** The processor runs AVX2 instructions (x86_64; asked once while the program
    starts) and they are allowed. The block forms of the per-sample maths take
    eight float or four double lanes then, each lane the same operations as
    their SSE2 forms, so the results are the same bits either way. Any thread. */
[[nodiscard]] bool hasAvx2() noexcept;

/** Allowed by default; off, the SSE2 forms run as on a processor without
    AVX2 (tests hold both forms to the scalar results). Any thread. */
void allowAvx2 (bool allowed) noexcept;

} // namespace zem::dsp::cpu
