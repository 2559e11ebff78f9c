#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DiagnosticLogEvent.h"

namespace torrivane::testing {

// The messages of the events, in order.
inline std::vector<std::string> messages(const std::vector<DiagnosticLogEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.push_back(event.message);
    }
    return result;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

} // namespace torrivane::testing
