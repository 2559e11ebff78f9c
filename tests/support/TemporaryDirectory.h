#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace torrivane::testing {

// A fresh folder under the system temporary folder, removed with its contents
// when the object goes away. Tests build small filesystem trees in it.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device device;
        std::mt19937_64 generator(device());
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("torrivane-test-" + std::to_string(generator()));
            if (std::filesystem::create_directory(path_)) {
                break;
            }
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

    // Writes `contents` to `relative`, creating the folders on the way.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents) const {
        const auto target = path_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream stream(target, std::ios::binary | std::ios::trunc);
        stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        return target;
    }

private:
    std::filesystem::path path_;
};

} // namespace torrivane::testing
