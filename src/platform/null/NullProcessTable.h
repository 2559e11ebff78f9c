/*
 * Gives an empty or absent result for each process query, so a caller that walks the identifier
 * list finds nothing to ask about further.
 */
#pragma once

#include "platform/ProcessTable.h"

namespace torrivane {

// The process list cannot be read; the timebase is unknown.
class NullProcessTable final : public ProcessTable {
public:
    std::vector<std::int32_t> processIdentifiers() const override { return {}; }
    std::optional<ProcessTaskInformation> taskInformation(std::int32_t) const override { return std::nullopt; }
    std::string fullName(std::int32_t, const ProcessTaskInformation&,
                         const std::optional<std::string>&) const override {
        return {};
    }
    std::optional<std::string> executablePath(std::int32_t) const override { return std::nullopt; }
    // The return type is not optional, so the unknown timebase is a value-initialised one.
    ProcessTimebase timebase() const override { return {}; }
};

} // namespace torrivane
