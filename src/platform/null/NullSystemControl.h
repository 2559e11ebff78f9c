#pragma once

#include "platform/SystemControl.h"

namespace torrivane {

// No named value can be read.
class NullSystemControl final : public SystemControl {
public:
    std::optional<std::string> string(std::string_view) const override { return std::nullopt; }
};

} // namespace torrivane
