#pragma once

#include <optional>
#include <string>

#include <QCoroTask>

namespace torrivane {

// What the notification centre says about this application's permission to
// show notifications. `unknown` stands for anything outside the other cases,
// including a centre that cannot be reached.
enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral, unknown };

// How insistently a notification asks for attention.
enum class NotificationInterruptionLevel { passive, active, timeSensitive, critical };

// How a notification that arrives while the application is frontmost is shown.
struct NotificationPresentationOptions {
    bool banner = false;
    bool list = false;
    bool sound = false;
    bool badge = false;

    bool operator==(const NotificationPresentationOptions&) const = default;
};

// One notification to show at once. A later request with the same identifier
// replaces the earlier one.
struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    std::string threadIdentifier;
    std::string categoryIdentifier;
    NotificationInterruptionLevel interruptionLevel = NotificationInterruptionLevel::active;
    bool playsSound = false;

    bool operator==(const NotificationRequest&) const = default;
};

class NotificationCenter;

class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;
    // A notification about to be shown while the application is frontmost.
    virtual NotificationPresentationOptions userNotificationCenter(NotificationCenter& center,
                                                                   const NotificationRequest& notification) = 0;
};

// The desktop's notification centre. Every call is asynchronous, awaited on
// the main thread, and returns within a bounded time even when the centre is
// missing or does not answer.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // The delegate is not owned; nullptr removes it.
    virtual void setDelegate(NotificationCenterDelegate* delegate) = 0;

    virtual QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() = 0;

    // Asks the user for alerts only (no sound, no badge): true when granted,
    // false when refused, nothing when the request failed.
    virtual QCoro::Task<std::optional<bool>> requestAuthorization() = 0;

    // True when the centre accepted the request.
    virtual QCoro::Task<bool> add(NotificationRequest request) = 0;
};

} // namespace torrivane
