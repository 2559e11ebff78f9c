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
// model identifiers ("apple,j313" is "MacBookAir10,1"); otherwise DMI's
// product_name, which on an Intel Mac is the model identifier itself.
//
// Processor brand: the first "model name" of /proc/cpuinfo; Apple chips list
// none, so their system-on-chip compatible string names them ("apple,t8103"
// is "Apple M1").
class LinuxSystemControl final : public SystemControl {
public:
    explicit LinuxSystemControl(std::filesystem::path root = "/");

    std::optional<std::string> string(std::string_view name) const override;

    std::optional<std::string> modelIdentifier() const;
    std::optional<std::string> cpuBrand() const;

    // Pure parsing of the files' contents.
    static std::vector<std::string> compatibleStrings(std::string_view contents);
    static std::optional<std::string> cpuinfoModelName(std::string_view contents);

private:
    std::vector<std::string> compatible() const;

    FileSystemRoot root_;
};

} // namespace torrivane
