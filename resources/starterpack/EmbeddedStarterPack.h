#pragma once

#include <span>

/** The starter pack "ZEM Sprigpack 1" as the ZIP archive the build makes
    (resources/starterpack): what "Install" and "Get Pack" unpack when no
    download address is configured. */
namespace zem::resources
{

/** The archive's bytes, valid for the life of the program. */
[[nodiscard]] std::span<const unsigned char> starterPackArchive() noexcept;

} // namespace zem::resources
