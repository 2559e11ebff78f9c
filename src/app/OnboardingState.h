#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "base/RawValue.h"
#include "sensing/MacHardwareProfile.h"

namespace torrivane {

enum class OnboardingStep { welcome, hardwareCheck, legalTerms };

template <> struct RawValueTable<OnboardingStep> {
    static constexpr std::array<std::pair<OnboardingStep, int>, 3> entries{{
        {OnboardingStep::welcome, 0},
        {OnboardingStep::hardwareCheck, 1},
        {OnboardingStep::legalTerms, 2},
    }};
};

// The result of the onboarding hardware check: supported or unsupported, with
// the profile that was checked, or still checking.
class HardwareCheckStatus {
public:
    enum class Kind { supported, unsupported, checking };

    static HardwareCheckStatus supported(MacHardwareProfile profile) { return {Kind::supported, std::move(profile)}; }
    static HardwareCheckStatus unsupported(MacHardwareProfile profile) {
        return {Kind::unsupported, std::move(profile)};
    }
    static HardwareCheckStatus checking() { return {Kind::checking, std::nullopt}; }

    Kind kind() const { return kind_; }
    // The checked profile; nothing while checking.
    const std::optional<MacHardwareProfile>& profile() const { return profile_; }

    // The onboarding view's heading and sentence.
    std::string title() const;
    std::string message() const;

    bool operator==(const HardwareCheckStatus&) const = default;

private:
    HardwareCheckStatus(Kind kind, std::optional<MacHardwareProfile> profile)
        : kind_(kind), profile_(std::move(profile)) {}

    Kind kind_;
    std::optional<MacHardwareProfile> profile_;
};

// The onboarding window's model; the default is the coordinator's initial value.
struct OnboardingState {
    OnboardingStep step = OnboardingStep::hardwareCheck;
    HardwareCheckStatus hardwareStatus = HardwareCheckStatus::checking();
    bool showsHardwareDetails = false;
    bool hasCompletedHardwareCheck = false;

    bool operator==(const OnboardingState&) const = default;
};

} // namespace torrivane
