#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>

#include "settings/SettingsModalBackdrop.h"

namespace torrivane {

class AppModel;
class CapsuleButton;

// A hairline under the About panel's header, at most 160 wide.
class SettingsAboutDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingsAboutDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One link of the About panel: an icon and a title in the accent; a click
// opens the address, an address that does not parse opens nothing.
class SettingsAboutLink : public QAbstractButton {
    Q_OBJECT

public:
    struct Icon {
        enum class Kind { system, x, linkedIn };
        Kind kind = Kind::system;
        std::string symbolName; // for `system`
    };

    SettingsAboutLink(std::optional<Icon> icon, const QString& title, std::string url, AppModel& appModel,
                      QWidget* parent = nullptr);

    const std::string& url() const { return url_; }
    // Hands the address to the coordinator to open, when it parses as one.
    static void openURL(const std::string& url, AppModel& appModel);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Icon> icon_;
    std::string url_;
};

// The About panel over the dimmed window: the flame, the name, the tagline,
// the version, three links and Close. Opening a link leaves it open.
class SettingsAboutOverlay : public SettingsModalBackdrop {
    Q_OBJECT

public:
    struct LinkConfiguration {
        std::optional<SettingsAboutLink::Icon> icon;
        std::string title;
        std::string url;
    };

    SettingsAboutOverlay(AppModel& appModel, std::function<void()> dismiss, QWidget* parent);

    // The build's short version, or "0.1.0" when it has none.
    static std::string versionString();
    static std::string versionString(const std::optional<std::string>& shortVersion);
    // X, LinkedIn and the product site, in this order.
    static std::vector<LinkConfiguration> links();

    CapsuleButton* closeButton() const { return closeButton_; }

private:
    std::function<void()> dismiss_;
    CapsuleButton* closeButton_;
};

} // namespace torrivane
