/*
 * Finds the program folder, preferring a non-empty ULVET_DLMS_HOME with its trailing slashes
 * dropped (a lone "/" stays), and joins a folder and a name.
 */
#include "Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string ProgramFolder() {
    if (const char* home = std::getenv("ULVET_DLMS_HOME"); home && *home) {
        std::string h = home;
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        return h;
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc/self/exe link the current directory is used, and an empty text if
    // that fails too.
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
