#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace torrivane::testing {

// Reads a property list with Python's plistlib, an independent reader, and
// gives its top-level dictionary as sorted "key=type:value" lines (Python's
// type names: bool, int, float, str...); empty when the file does not parse.
inline std::string readWithPlistlib(const std::filesystem::path& file) {
    const std::string command = "python3 -c 'import plistlib, sys\n"
                                "d = plistlib.load(open(sys.argv[1], \"rb\"))\n"
                                "for k in sorted(d): print(f\"{k}={type(d[k]).__name__}:{d[k]!r}\")' '" +
                                file.string() + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            output.append(buffer.data(), count);
        }
        if (::pclose(pipe) != 0) {
            output.clear();
        }
    }
    return output;
}

} // namespace torrivane::testing
