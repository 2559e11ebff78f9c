#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torrivane {

// The processor architecture this program was built for, under the names the
// machine identity uses: "arm64" for 64-bit ARM, "x86_64" for 64-bit Intel.
constexpr std::string_view buildArchitecture() {
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#else
    return "unknown";
#endif
}

// The machine's identity as named system-control values: "hw.model" (the model
// identifier, such as "MacBookAir10,1") and "machdep.cpu.brand_string" (the
// processor brand, such as "Apple M1").
class SystemControl {
public:
    static constexpr std::string_view modelIdentifierName = "hw.model";
    static constexpr std::string_view cpuBrandName = "machdep.cpu.brand_string";

    virtual ~SystemControl() = default;

    // The raw bytes of the named value; nothing when it cannot be read or the
    // name is not known. The bytes come from outside: the caller decodes them.
    virtual std::optional<std::string> string(std::string_view name) const = 0;

    // The architecture under the names the machine identity uses: "arm64"
    // only on Apple silicon, where it is the build's. A platform where the
    // build's architecture says more than the machine does overrides this.
    virtual std::string architecture() const { return std::string(buildArchitecture()); }
};

} // namespace torrivane
