// Every plug-in test program runs in a home folder of its own: the plug-in's
// editor builds the whole main view, which reads and writes its settings, the
// update state and the font cache below HOME. Nothing of the user's is read
// or touched, and the folder goes when the program ends.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
struct ScratchHome
{
    std::string folder;

    ScratchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zem-plugin-home-XXXXXX").string();
        if (::mkdtemp (pattern.data()) != nullptr)
        {
            folder = pattern;
            ::setenv ("HOME", folder.c_str(), 1);
        }
    }

    ~ScratchHome()
    {
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }
};

const ScratchHome scratchHome;
} // namespace
