/*
 * Checks the user's preference and the system's permission before handing an alert to the
 * notification centre as a silent request. Posting goes through requestAuthorizationIfNeeded, so
 * the first alert can itself bring up the permission prompt, while currentAuthorizationState only
 * reads. The object registers itself as the centre's delegate on construction, and its coroutines
 * reach the centre through a reference, so both must outlive a task that is still suspended.
 */
#include "app/SystemNotificationService.h"

#include <cmath>

#include "base/Numeric.h"

namespace torrivane {

SystemNotificationService::SystemNotificationService(NotificationCenter& notificationCenter)
    : center(notificationCenter) {
    center.setDelegate(this);
}

SystemNotificationService::~SystemNotificationService() {
    // Unregisters first, so the centre is not left with a delegate that no longer exists.
    center.setDelegate(nullptr);
}

SystemNotificationState SystemNotificationService::state(NotificationAuthorizationStatus status) {
    switch (status) {
    case NotificationAuthorizationStatus::notDetermined:
        return SystemNotificationState::notDetermined;
    case NotificationAuthorizationStatus::denied:
        return SystemNotificationState::denied;
    // Provisional and ephemeral grants also permit delivery, so they are folded into authorized.
    case NotificationAuthorizationStatus::authorized:
    case NotificationAuthorizationStatus::provisional:
    case NotificationAuthorizationStatus::ephemeral:
        return SystemNotificationState::authorized;
    case NotificationAuthorizationStatus::unknown:
        return SystemNotificationState::unavailable;
    }
    return SystemNotificationState::unavailable;
}

QCoro::Task<SystemNotificationState>
SystemNotificationService::requestAuthorizationIfNeeded(bool notificationsEnabled) {
    if (!notificationsEnabled) {
        co_return SystemNotificationState::disabled;
    }
    const NotificationAuthorizationStatus status = co_await center.authorizationStatus();
    // A decision already made is reported as it stands; the prompt is reached only while the
    // status is undetermined.
    if (status != NotificationAuthorizationStatus::notDetermined) {
        co_return state(status);
    }
    const std::optional<bool> granted = co_await center.requestAuthorization();
    // An empty result means the request produced no answer, which is kept apart from a refusal:
    // unavailable, not denied.
    if (!granted) {
        co_return SystemNotificationState::unavailable;
    }
    co_return *granted ? SystemNotificationState::authorized : SystemNotificationState::denied;
}

QCoro::Task<SystemNotificationState> SystemNotificationService::currentAuthorizationState(bool notificationsEnabled) {
    if (!notificationsEnabled) {
        co_return SystemNotificationState::disabled;
    }
    co_return state(co_await center.authorizationStatus());
}

// The alert is taken by value so that the coroutine frame owns it across both awaits; a reference
// could dangle once the caller's alert is gone.
QCoro::Task<SystemNotificationState> SystemNotificationService::post(ThermalAlert alert, bool notificationsEnabled) {
    const SystemNotificationState authorization = co_await requestAuthorizationIfNeeded(notificationsEnabled);
    if (authorization != SystemNotificationState::authorized) {
        co_return authorization;
    }
    const bool accepted = co_await center.add(notificationRequest(alert));
    // Permission alone is not enough here: when the centre does not accept the request, an
    // authorized service still reports unavailable.
    co_return accepted ? SystemNotificationState::authorized : SystemNotificationState::unavailable;
}

NotificationPresentationOptions SystemNotificationService::userNotificationCenter(NotificationCenter&,
                                                                                  const NotificationRequest&) {
    // Sound is off here as well as in the request, so an alert stays silent while the application
    // is frontmost too.
    return NotificationPresentationOptions{.banner = true, .list = true, .sound = false, .badge = false};
}

std::string SystemNotificationService::notificationIdentifier(const ThermalAlert& alert) {
    // The fraction is cut off, so alerts of one kind within a second share it.
    const auto seconds = roundedToInteger<std::int64_t>(std::trunc(secondsSince1970(alert.issuedAt)));
    // Alerts of one kind issued at 1700000000.2 and 1700000000.9 both end in ".1700000000";
    // rounding to nearest would have split them.
    return std::string(threadIdentifier) + "." + std::string(toRawValue(alert.kind)) + "." + std::to_string(seconds);
}

NotificationRequest SystemNotificationService::notificationRequest(const ThermalAlert& alert) {
    return NotificationRequest{
        .identifier = notificationIdentifier(alert),
        .title = alert.title,
        .body = alert.body,
        .threadIdentifier = std::string(threadIdentifier),
        .categoryIdentifier = std::string(toRawValue(alert.kind)),
        .interruptionLevel = NotificationInterruptionLevel::active,
        .playsSound = false,
    };
}

} // namespace torrivane
