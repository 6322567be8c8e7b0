// What a folder holds, to show that a device left it as it was: every entry by its relative name.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace DeviceTest {

// Every entry under `root` (itself included, under "."): kind, mode, and the bytes of a file or
// the target of a link. Nothing at `root` is an empty map.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    if (!fs::exists(fs::symlink_status(root))) return entries;
    auto describe = [](const fs::path& path) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return std::string("unreadable");
        std::string text = "mode " + std::to_string(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode)) return text + " link to " + fs::read_symlink(path).string();
        if (S_ISDIR(info.st_mode)) return text + " folder";
        if (!S_ISREG(info.st_mode)) return text + " other";
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return text + " file " + bytes.str();
    };
    entries["."] = describe(root);
    if (fs::is_directory(fs::symlink_status(root)))
        for (const auto& entry : fs::recursive_directory_iterator(root))
            entries[fs::relative(entry.path(), root).string()] = describe(entry.path());
    return entries;
}

}  // namespace DeviceTest
