/*
 * Both lookups ignore their arguments and return an absent value, so a caller has to manage
 * without a bundle or a desktop application for the process it asks about.
 */
#pragma once

#include "platform/ApplicationDirectory.h"

namespace torrivane {

// No process belongs to a known application.
class NullApplicationDirectory final : public ApplicationDirectory {
public:
    std::optional<ApplicationBundleInformation> bundleInformation(std::string_view) const override {
        return std::nullopt;
    }
    std::optional<DesktopApplication> desktopApplication(std::int32_t,
                                                         const std::optional<std::string>&) const override {
        return std::nullopt;
    }
};

} // namespace torrivane
