#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemControl.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

// The machine identity on Linux, under a filesystem root.
//
// Model identifier: on a device-tree machine the board, the first string of
// /proc/device-tree/compatible, where the MacBook Air boards are given their
// model identifiers ("apple,j313" is "MacBookAir10,1") and other boards than
// Apple's show their /proc/device-tree/model ("Raspberry Pi 4 Model B Rev
// 1.4"); otherwise DMI's product_name, which on an Intel Mac is the model
// identifier itself. Placeholders that board makers leave there ("To Be
// Filled By O.E.M.") are no model, and Lenovo keeps a machine type there
// ("20XWCTO1WW") and the name in product_version.
//
// Processor brand: the first "model name" of /proc/cpuinfo; Apple chips list
// none, so their system-on-chip compatible string names them ("apple,t8103"
// is "Apple M1").
//
// Architecture: an arm64 build says "arm64" only where the device tree names
// an Apple chip ("apple,t8103"); on any other ARM board, a Raspberry Pi for
// one, it is the kernel's "aarch64", so no such board passes for Apple
// silicon.
class LinuxSystemControl final : public SystemControl {
public:
    explicit LinuxSystemControl(std::filesystem::path root = "/",
                                std::string_view buildArchitecture = torrivane::buildArchitecture());

    std::optional<std::string> string(std::string_view name) const override;
    std::string architecture() const override;

    std::optional<std::string> modelIdentifier() const;
    std::optional<std::string> cpuBrand() const;

    // Pure parsing of the files' contents.
    static std::vector<std::string> compatibleStrings(std::string_view contents);
    static std::optional<std::string> cpuinfoModelName(std::string_view contents);
    // Whether a DMI product text is a board maker's placeholder.
    static bool isPlaceholderProduct(std::string_view product);

private:
    std::vector<std::string> compatible() const;

    std::optional<std::string> dmiModel() const;

    FileSystemRoot root_;
    std::string buildArchitecture_;
};

} // namespace torrivane
