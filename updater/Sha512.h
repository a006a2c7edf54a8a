#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zem::tovens
{

/** SHA-512 (FIPS 180-4), streaming: initialise by construction, update with
    any number of byte runs, then finish once. Used for installer digests and
    inside the Ed25519 check. Any thread; one instance per thread. */
class Sha512
{
public:
    using Digest = std::array<std::uint8_t, 64>;

    Sha512() noexcept;

    void update (const void* data, std::size_t numBytes) noexcept;
    /** Pads, returns the digest and leaves the hasher reset for a new message. */
    Digest finish() noexcept;

    /** The digest of one byte run. */
    static Digest of (const void* data, std::size_t numBytes) noexcept;

private:
    void reset() noexcept;
    void compress (const std::uint8_t* block) noexcept;

    std::array<std::uint64_t, 8> state {};
    std::array<std::uint8_t, 128> buffer {};
    std::size_t buffered = 0;
    std::uint64_t totalBytes = 0;   // messages above 2^61 bytes are not expected
};

} // namespace zem::tovens
