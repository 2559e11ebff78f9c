#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace torrivane {

// Raw values of enumerations go through one table per enumeration, never
// through casts of input. An enumeration opts in by specialising
// `RawValueTable`:
//
//   template <> struct RawValueTable<ThermalTrend> {
//       static constexpr auto entries = std::to_array<std::pair<ThermalTrend, std::string_view>>({...});
//   };
//
// The table lists every case in declaration order, which is also `allCases`.
template <typename Enum> struct RawValueTable;

template <typename Enum> using RawValueType = typename decltype(RawValueTable<Enum>::entries)::value_type::second_type;

template <typename Enum> constexpr RawValueType<Enum> toRawValue(Enum value) {
    for (const auto& [candidate, raw] : RawValueTable<Enum>::entries) {
        if (candidate == value) {
            return raw;
        }
    }
    return RawValueTable<Enum>::entries.front().second; // unreachable for a complete table
}

// Yields the case whose raw value equals `raw` exactly (case-sensitive for strings).
template <typename Enum, typename Raw> constexpr std::optional<Enum> fromRawValue(const Raw& raw) {
    for (const auto& [candidate, value] : RawValueTable<Enum>::entries) {
        if (value == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

template <typename Enum> constexpr auto allCases() {
    constexpr auto& entries = RawValueTable<Enum>::entries;
    std::array<Enum, entries.size()> cases{};
    for (std::size_t index = 0; index < entries.size(); ++index) {
        cases[index] = entries[index].first;
    }
    return cases;
}

} // namespace torrivane
