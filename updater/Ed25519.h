#pragma once

#include <cstddef>
#include <cstdint>

namespace zem::tovens
{

/** Ed25519 signature check after RFC 8032 (pure Ed25519, no context):
    true only when the 64-byte signature over the message verifies with the
    32-byte public key. Refuses a scalar S that is not below the group order,
    a public key that does not decode to a curve point (y not below p, or a
    zero x with its sign bit set) and any R that is not the canonical
    encoding of [S]B - [k]A. Verification only: no secret is handled, so the
    arithmetic need not run in constant time. Any thread. */
[[nodiscard]] bool ed25519Verify (const std::uint8_t* signature64, const std::uint8_t* message,
                                  std::size_t messageBytes, const std::uint8_t* publicKey32) noexcept;

} // namespace zem::tovens
