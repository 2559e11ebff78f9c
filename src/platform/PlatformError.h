#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace torrivane {

// An error as a platform layer reports it: a family (domain), a number within
// it, and a sentence for the user. Diagnostic events name it "domain#code".
struct PlatformError {
    // Errors of the C library and the kernel, numbered as errno.
    static constexpr std::string_view posixDomain = "POSIX";

    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    bool operator==(const PlatformError&) const = default;

    // An errno value with the C library's description of it.
    static PlatformError posix(int errorNumber) {
        return {std::string(posixDomain), errorNumber, std::generic_category().message(errorNumber)};
    }
};

} // namespace torrivane
