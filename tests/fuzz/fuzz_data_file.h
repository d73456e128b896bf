#pragma once
// The data loaders read files: each input is written to one file in a folder of this process (in
// memory where /dev/shm exists), then read back by the loader under test.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace rb::fuzz {

inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                   : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("rb-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        // Gone with the process, however it ends but by a signal.
        static const std::filesystem::path keep = d;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(keep, e);
        });
        return d;
    }();
    return dir;
}

inline void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace rb::fuzz
