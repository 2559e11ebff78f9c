/*
 * Chooses the onboarding heading and sentence from the check's kind and, once there is a verdict,
 * from the profile that was checked.
 */
#include "app/OnboardingState.h"

namespace torrivane {

std::string HardwareCheckStatus::title() const {
    // The supported and unsupported factories both store a profile, so those cases dereference it
    // without a test. Checking holds none and must leave the switch before anything reads it.
    switch (kind_) {
    case Kind::supported:
        return profile_->chipName() + " MacBook Air detected";
    case Kind::unsupported:
        return profile_->isAppleSilicon() ? "MacBook Air required" : "Apple Silicon required";
    case Kind::checking:
        break;
    }
    return "Checking this Mac...";
}

std::string HardwareCheckStatus::message() const {
    switch (kind_) {
    case Kind::supported: {
        const auto model = profile_->supportedModel();
        return (model ? std::string(model->displayName) : std::string("This MacBook Air")) +
               " matches Torrivane's fanless target.";
    }
    case Kind::unsupported:
        return profile_->isAppleSilicon() ? "Torrivane is built for Apple Silicon MacBook Air."
                                          : "Torrivane needs an Apple Silicon MacBook Air.";
    case Kind::checking:
        break;
    }
    return "Checking model, chip and thermal support.";
}

} // namespace torrivane
