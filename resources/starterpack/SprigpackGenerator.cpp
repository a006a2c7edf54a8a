// Writes the starter pack "ZEM Sprigpack 1" while the program is built:
//
//     zem_sprigpack_generator <pack folder> <archive.zip> <embedded.cpp>
//
// The pack folder (named "Sprigpack 1") receives the sixteen sounds as 48 kHz
// 24-bit mono WAV files and the pack's default kit "Sprigpack 1.zkit"; the
// archive holds the same files below a top folder "Sprigpack 1/", stored
// uncompressed with fixed times in a fixed order, so its bytes are the same on
// every build; the C++ file embeds those bytes for the program and the plug-in.
//
// The kit routes the default rhythm (the "doubles" rings: a beat ring, a
// 3-in-8 ring, a 16-step and a 32-step beat ring, the centre lane on every
// beat) onto the pads: the centre lane plays the 808 kick, ring 1's off-beat
// steps the tight hat, ring 2's three hits the snare and clap, ring 3 the
// dirty kick under the 808 and ring 4 the tambourine. Levels were set with an
// EBU R128 meter so that kick, snare and clap meet at the same loudness and
// the hats and tambourine sit below them.

#include "resources/starterpack/SprigpackSounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr const char* packFolderName = "Sprigpack 1";
constexpr const char* kitFileName = "Sprigpack 1.zkit";

void put16 (Bytes& out, std::uint32_t v)
{
    out.push_back (static_cast<unsigned char> (v & 0xff));
    out.push_back (static_cast<unsigned char> ((v >> 8) & 0xff));
}

void put32 (Bytes& out, std::uint32_t v)
{
    put16 (out, v & 0xffff);
    put16 (out, v >> 16);
}

void putText (Bytes& out, const std::string& text)
{
    out.insert (out.end(), text.begin(), text.end());
}

//==============================================================================
/** A mono 24-bit PCM WAV file. */
Bytes wavFile (const std::vector<double>& samples)
{
    constexpr std::uint32_t bytesPerFrame = 3;
    const auto dataBytes = static_cast<std::uint32_t> (samples.size() * bytesPerFrame);

    Bytes out;
    putText (out, "RIFF");
    put32 (out, 36 + dataBytes);
    putText (out, "WAVE");
    putText (out, "fmt ");
    put32 (out, 16);
    put16 (out, 1); // PCM
    put16 (out, 1); // mono
    put32 (out, zem::sprigpack::sampleRate);
    put32 (out, zem::sprigpack::sampleRate * bytesPerFrame);
    put16 (out, bytesPerFrame);
    put16 (out, 24);
    putText (out, "data");
    put32 (out, dataBytes);
    for (const double s : samples)
    {
        const auto v = static_cast<std::int32_t> (std::lround (std::clamp (s, -1.0, 1.0) * 8388607.0));
        const auto u = static_cast<std::uint32_t> (v);
        out.push_back (static_cast<unsigned char> (u & 0xff));
        out.push_back (static_cast<unsigned char> ((u >> 8) & 0xff));
        out.push_back (static_cast<unsigned char> ((u >> 16) & 0xff));
    }
    return out;
}

//==============================================================================
// The default kit

/** Mixer level of each pad in dB, in pad order: each sound's loudest 400 ms
    (EBU R128 momentary loudness of one hit) lands at -13 LUFS for the 808,
    -14 for the snare, -15 for the clap, the toms and the flam, -16 for the
    other snares, -19 for the dirty kick (a layer under the 808), wood block,
    cowbell and brushes, -20 to -22 for the hats and the tambourine, which
    play far more often. */
constexpr std::array<double, 16> padLevelsDb {
    -6.0, // 808 Kick
    -5.5, // Trap Snare
    -3.5, // Trap Clap
    -2.0, // HiHat Tight 1
    -10.0, // HiHat Real Open 1
    -7.0, // Snare Dirty Stick
    0.0, // Bit Snare
    -6.0, // Floor Tom
    -6.0, // High Tom
    -13.5, // Dirty Kick
    -3.0, // Glass Wood Block
    -7.5, // Tambourine Close
    -4.5, // HiHat Clean 1
    -3.0, // Warm Cowbell
    -2.0, // Brushes
    -6.0, // Hard Flam
};
/** The plate reverb (send B): a little on the snares, claps, toms and percussion. */
constexpr std::array<double, 16> reverbSends { 0, 0.16, 0.2, 0, 0.08, 0.1, 0, 0.1, 0.1, 0, 0.12, 0.06, 0, 0.08, 0.12, 0.14 };
/** The hats choke each other (mute group 1). */
constexpr std::array<int, 16> muteGroups { 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 };

constexpr int centrePad = 0;
constexpr std::array<unsigned, 4> ringPads { 0, (1u << 1) | (1u << 2), 1u << 9, 1u << 11 };
constexpr std::array<unsigned, 4> ringInverts { 1u << 3, 0, 0, 0 };

std::string number (double v)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.6g", v);
    return text;
}

template <typename List, typename Write>
std::string jsonList (const List& list, Write write)
{
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i > 0 ? ", " : "") + write (list[i]);
    return out + "]";
}

/** The kit document, one line as the program writes kits. */
std::string kitDocument()
{
    const auto& names = zem::sprigpack::soundNames();
    std::ostringstream kit;
    kit << "{\"centrePad\": " << centrePad + 1 << ", \"multiSource\": true, \"multiInput\": true, \"playOnSelect\": true, "
        << "\"ringPadMasks\": " << jsonList (ringPads, [] (unsigned m) { return std::to_string (m); }) << ", "
        << "\"ringPadInverts\": " << jsonList (ringInverts, [] (unsigned m) { return std::to_string (m); }) << ", \"pads\": [";
    for (std::size_t p = 0; p < names.size(); ++p)
    {
        kit << (p > 0 ? ", " : "") << "{\"file\": \"" << names[p] << ".wav\", \"semitones\": 0, \"cents\": 0, "
            << "\"attackMs\": 0, \"releaseMs\": 0, \"reverse\": false, \"loop\": 0, \"poly\": false, \"pitch\": 0, "
            << "\"gain\": " << number (std::pow (10.0, padLevelsDb[p] / 20.0)) << ", \"muteGroup\": " << muteGroups[p]
            << ", \"polyphony\": 1, \"muted\": false, \"soloed\": false}";
    }
    const std::array<int, 16> padIndex { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    kit << "], \"sends\": " << jsonList (padIndex, [] (int p) { return "[0, " + number (reverbSends[(std::size_t) p]) + "]"; })
        << ", \"pans\": " << jsonList (padIndex, [] (int) { return std::string ("0"); })
        << ", \"busReverb\": {\"enabled\": true, \"size\": 0.5, \"decaySec\": 2, \"preDelayMs\": 10, \"dampingHz\": 8000, \"lowCutHz\": 120}"
        << ", \"sendPreFader\": [false, false]"
        << ", \"busDelay\": {\"enabled\": true, \"type\": \"digital\", \"sync\": false, \"division\": 0, \"timeSec\": 0.375, "
           "\"feedback\": 0.4, \"toneHz\": 5000, \"analogTimeSec\": 0.35, \"analogFeedback\": 0.45, \"warmth\": 0.5, "
           "\"wobble\": 0.3, \"freeze\": false}}\n";
    return kit.str();
}

//==============================================================================
// The archive

std::uint32_t crc32 (const Bytes& data)
{
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (const auto b : data)
        c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

struct Entry
{
    std::string name; // a trailing "/" makes a folder
    Bytes data;
};

/** A ZIP archive of stored entries, every time 1980-01-01 00:00, in the given order. */
Bytes zipArchive (const std::vector<Entry>& entries)
{
    constexpr std::uint32_t dosTime = 0, dosDate = (0u << 9) | (1u << 5) | 1u;
    Bytes out, directory;
    for (const auto& e : entries)
    {
        const bool folder = ! e.name.empty() && e.name.back() == '/';
        const auto crc = crc32 (e.data);
        const auto size = static_cast<std::uint32_t> (e.data.size());
        const auto offset = static_cast<std::uint32_t> (out.size());

        put32 (out, 0x04034b50);
        put16 (out, 10); // version needed: stored
        put16 (out, 0);  // flags
        put16 (out, 0);  // stored
        put16 (out, dosTime);
        put16 (out, dosDate);
        put32 (out, crc);
        put32 (out, size);
        put32 (out, size);
        put16 (out, static_cast<std::uint32_t> (e.name.size()));
        put16 (out, 0);
        putText (out, e.name);
        out.insert (out.end(), e.data.begin(), e.data.end());

        put32 (directory, 0x02014b50);
        put16 (directory, 0x0314); // made by: Unix, 2.0
        put16 (directory, 10);
        put16 (directory, 0);
        put16 (directory, 0);
        put16 (directory, dosTime);
        put16 (directory, dosDate);
        put32 (directory, crc);
        put32 (directory, size);
        put32 (directory, size);
        put16 (directory, static_cast<std::uint32_t> (e.name.size()));
        put16 (directory, 0); // extra
        put16 (directory, 0); // comment
        put16 (directory, 0); // disk
        put16 (directory, 0); // internal attributes
        put32 (directory, folder ? (040755u << 16) | 0x10u : 0100644u << 16);
        put32 (directory, offset);
        putText (directory, e.name);
    }
    const auto directoryOffset = static_cast<std::uint32_t> (out.size());
    const auto directorySize = static_cast<std::uint32_t> (directory.size());
    out.insert (out.end(), directory.begin(), directory.end());
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, static_cast<std::uint32_t> (entries.size()));
    put16 (out, static_cast<std::uint32_t> (entries.size()));
    put32 (out, directorySize);
    put32 (out, directoryOffset);
    put16 (out, 0);
    return out;
}

/** The archive as a C++ array behind `zem::resources::starterPackArchive`. */
std::string embeddedSource (const Bytes& archive)
{
    std::string out = "// Written by zem_sprigpack_generator: the starter pack archive. Do not edit.\n"
                      "#include \"resources/starterpack/EmbeddedStarterPack.h\"\n\n"
                      "namespace zem::resources\n{\nnamespace\n{\nconst unsigned char archiveBytes[] = {\n";
    for (std::size_t i = 0; i < archive.size(); ++i)
    {
        out += std::to_string (archive[i]);
        out += (i + 1) % 32 == 0 ? ",\n" : ",";
    }
    out += "\n};\n} // namespace\n\n"
           "std::span<const unsigned char> starterPackArchive() noexcept\n{\n"
           "    return { archiveBytes, sizeof (archiveBytes) };\n}\n} // namespace zem::resources\n";
    return out;
}

bool writeFile (const fs::path& path, const std::string& bytes)
{
    // Beside first, then renamed: a broken build never leaves half a file under the real name.
    const auto partial = fs::path (path).concat (".partial");
    {
        std::ofstream file (partial, std::ios::binary | std::ios::trunc);
        file.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
        if (! file.good())
            return false;
    }
    std::error_code error;
    fs::rename (partial, path, error);
    return ! error;
}

bool writeFile (const fs::path& path, const Bytes& bytes)
{
    return writeFile (path, std::string (bytes.begin(), bytes.end()));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: zem_sprigpack_generator <pack folder> <archive.zip> <embedded.cpp>\n";
        return 2;
    }
    const fs::path packFolder (argv[1]);
    const fs::path archivePath (argv[2]);
    const fs::path sourcePath (argv[3]);

    std::error_code error;
    fs::remove_all (packFolder, error);
    fs::create_directories (packFolder, error);
    fs::create_directories (archivePath.parent_path(), error);
    fs::create_directories (sourcePath.parent_path(), error);

    std::vector<Entry> entries { { std::string (packFolderName) + "/", {} } };
    for (const auto& sound : zem::sprigpack::renderSounds())
        entries.push_back ({ std::string (packFolderName) + "/" + sound.name + ".wav", wavFile (sound.samples) });
    const auto kit = kitDocument();
    entries.push_back ({ std::string (packFolderName) + "/" + kitFileName, Bytes (kit.begin(), kit.end()) });

    bool ok = true;
    for (std::size_t i = 1; i < entries.size(); ++i)
        ok = writeFile (packFolder / fs::path (entries[i].name).filename(), entries[i].data) && ok;
    const auto archive = zipArchive (entries);
    ok = writeFile (archivePath, archive) && ok;
    ok = writeFile (sourcePath, embeddedSource (archive)) && ok;
    if (! ok)
    {
        std::cerr << "zem_sprigpack_generator: could not write the pack\n";
        return 1;
    }
    return 0;
}
