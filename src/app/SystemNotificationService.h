#pragma once

#include <string>
#include <string_view>

#include <QCoroTask>

#include "assistant/ThermalAlert.h"
#include "platform/NotificationCenter.h"

namespace torrivane {

// Whether thermal alerts can be shown, in the system's own terms.
enum class SystemNotificationState { disabled, notDetermined, authorized, denied, unavailable };

// Turns thermal alerts into immediate, silent system notifications, asks for
// permission the first time it is needed and reports the permission state.
// It is the centre's delegate for as long as it lives. Main thread only.
class SystemNotificationService final : public NotificationCenterDelegate {
public:
    static constexpr std::string_view threadIdentifier = "torrivane.thermal";

    explicit SystemNotificationService(NotificationCenter& center);
    ~SystemNotificationService() override;
    SystemNotificationService(const SystemNotificationService&) = delete;
    SystemNotificationService& operator=(const SystemNotificationService&) = delete;

    // Asks the user when the system has not decided yet; `disabled` without
    // contacting the system when the preference is off.
    QCoro::Task<SystemNotificationState> requestAuthorizationIfNeeded(bool notificationsEnabled);

    // Never asks the user.
    QCoro::Task<SystemNotificationState> currentAuthorizationState(bool notificationsEnabled);

    // `authorized` when the notification was handed to the system, otherwise
    // the state that prevented or broke the delivery.
    QCoro::Task<SystemNotificationState> post(ThermalAlert alert, bool notificationsEnabled);

    // Shown as a banner and kept in the list even while the application is frontmost.
    NotificationPresentationOptions userNotificationCenter(NotificationCenter& center,
                                                           const NotificationRequest& notification) override;

    // "torrivane.thermal.<kind>.<whole seconds since 1970>".
    static std::string notificationIdentifier(const ThermalAlert& alert);
    static NotificationRequest notificationRequest(const ThermalAlert& alert);
    static SystemNotificationState state(NotificationAuthorizationStatus status);

    NotificationCenter& center;
};

} // namespace torrivane
