/*
 * Builds the About panel and paints its divider and links. makeCard fills a card from top to
 * bottom, and the overlay's constructor hands it to the backdrop base, then finds the Close button
 * in it by object name. The link rows come from links(), which joins addresses given as macros
 * with the product site. A click on a link goes through openURL, which checks the address before
 * passing it to the AppModel. The links hold that model by reference, so it must outlive the
 * panel.
 */
#include "settings/SettingsAboutOverlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "app/ProductInfo.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/CapsuleButton.h"
#include "settings/PointingHandCursor.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {

namespace {

// The icon's square and the gap after it. sizeHint and paintEvent of the link both build on these
// two values, so the space reserved and the place where the title starts agree.
constexpr double iconFrame = 12;
constexpr double iconSpacing = 4;

QColor flame() {
    return QtTheme::color(Theme::Colors::flame);
}

QFont roundedBold(double pixelSize) {
    QFont font = QtTheme::systemFont(pixelSize, FontWeight::bold);
    return font;
}

// Returns a card without a parent; the backdrop that receives it becomes its owner. The labels,
// links and button are created as children of the card, so they are destroyed with it.
QWidget* makeCard(AppModel& appModel) {
    auto* card = new SettingsModalCard;
    QVBoxLayout* column = card->column();

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolView(Theme::Symbols::app, 38, Theme::Colors::flame, 0, card), 0, Qt::AlignHCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Returns the label it was given, so that the version label can still be named after it has
    // been added.
    const auto centred = [&](TextLabel* text) {
        text->setAlignment(Qt::AlignHCenter);
        names->addWidget(text);
        return text;
    };
    centred(new TextLabel(QStringLiteral("Torrivane"), QtTheme::interFont(Theme::Fonts::bold, 17),
                          ThemeColor::primary(), 1, card));
    centred(new TextLabel(QStringLiteral("Made for fanless MacBook Airs."), QtTheme::font(Theme::Typography::caption),
                          ThemeColor::secondary(), 0, card));
    // The letter spacing is set on a copy of the caption font, so the tagline above keeps its
    // normal spacing. Absolute spacing adds 0.8 pixels after each character, whatever the font
    // size.
    QFont tracked = QtTheme::font(Theme::Typography::caption);
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto* version =
        centred(new TextLabel(QStringLiteral("v") + QString::fromStdString(SettingsAboutOverlay::versionString()),
                              tracked, ThemeColor::secondary(), 1, card));
    version->setObjectName(QStringLiteral("version"));
    header->addLayout(names);
    column->addLayout(header);

    column->addWidget(new SettingsAboutDivider(card));

    auto* links = new QVBoxLayout;
    links->setSpacing(4);
    for (const auto& link : SettingsAboutOverlay::links()) {
        links->addWidget(new SettingsAboutLink(link.icon, QString::fromStdString(link.title), link.url, appModel, card),
                         0, Qt::AlignHCenter);
    }
    column->addLayout(links);

    auto* close = new CapsuleButton(
        QStringLiteral("Close"), 30,
        [](bool dark) -> CapsuleButton::Colors {
            return {QtTheme::primaryText(dark), QtTheme::materialColor(Theme::Materials::thin, dark)};
        },
        card);
    // The overlay's constructor looks the button up by this name, so the two strings must change
    // together.
    close->setObjectName(QStringLiteral("close"));
    column->addWidget(close);
    return card;
}

} // namespace

SettingsAboutDivider::SettingsAboutDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsAboutDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A widget 240 wide gets a line of 160 starting at x = 40; one 100 wide gets a line of 100
    // starting at 0. The widget itself expands, and only the painted part is limited.
    const double lineWidth = std::min(160.0, double(width()));
    painter.fillRect(QRectF((width() - lineWidth) / 2, 0, lineWidth, 1),
                     QtTheme::color(Theme::Colors::separator, QtTheme::isDark(palette())));
}

SettingsAboutLink::SettingsAboutLink(std::optional<Icon> icon, const QString& title, std::string url,
                                     AppModel& appModel, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), url_(std::move(url)) {
    setText(title);
    // A click does not move the keyboard focus to the link, and Tab passes it by.
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::attach(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The address is read from url_ at the time of the click. Having this link as the context
    // object ends the connection when the link is destroyed.
    connect(this, &QAbstractButton::clicked, this, [this, &appModel] { openURL(url_, appModel); });
}

void SettingsAboutLink::openURL(const std::string& url, AppModel& appModel) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // Strict parsing rejects malformed text instead of repairing it. An address without a scheme,
    // such as "example", can still be a valid relative QUrl, so the scheme is checked separately.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        return;
    }
    appModel.openURL(parsed);
}

QSize SettingsAboutLink::sizeHint() const {
    const QFontMetricsF metrics(QtTheme::font(Theme::Typography::caption));
    const double iconWidth = icon_ ? iconFrame + iconSpacing : 0;
    // With an icon and a title 60.2 wide the sum is 76.2, rounded up to 77, plus one spare pixel:
    // 78. Rounding down could cut the last letter, as the size policy is fixed and the title is
    // drawn into what remains after the icon.
    return QSize(int(std::ceil(iconWidth + metrics.horizontalAdvance(text()))) + 1, 16);
}

void SettingsAboutLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(flame());
    double left = 0;
    if (icon_) {
        // Centres the icon vertically: at the hinted height of 16 the 12-high frame starts at y =
        // 2.
        const QRectF frame(0, (height() - iconFrame) / 2, iconFrame, iconFrame);
        switch (icon_->kind) {
        case Icon::Kind::system:
            painter.setFont(QtTheme::symbolFont(symbolPixelSize(11)));
            painter.drawText(frame, Qt::AlignCenter, QtTheme::symbolText(icon_->symbolName));
            break;
        case Icon::Kind::x:
            painter.setFont(roundedBold(10));
            painter.drawText(frame, Qt::AlignCenter, QStringLiteral("X"));
            break;
        case Icon::Kind::linkedIn: {
            painter.setPen(QPen(flame(), 1));
            // The one-pixel pen is centred on the path, so moving each edge in by half a pixel
            // keeps the whole stroke inside the frame.
            painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            painter.setFont(roundedBold(8));
            painter.drawText(frame, Qt::AlignCenter, QStringLiteral("in"));
            break;
        }
        }
        // Without an icon the title starts at 0, which matches the width that sizeHint leaves out
        // in that case.
        left = iconFrame + iconSpacing;
    }
    painter.setFont(QtTheme::font(Theme::Typography::caption));
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// The base class is initialised first, so card() already returns the filled card when closeButton_
// is looked up.
SettingsAboutOverlay::SettingsAboutOverlay(AppModel& appModel, std::function<void()> dismiss, QWidget* parent)
    : SettingsModalBackdrop(makeCard(appModel), parent), dismiss_(std::move(dismiss)),
      closeButton_(card()->findChild<CapsuleButton*>(QStringLiteral("close"))) {
    connect(closeButton_, &QAbstractButton::clicked, this, [this] {
        // Calls a local copy: if the callback destroys this overlay, dismiss_ goes with it, while
        // the running function must stay alive.
        auto close = dismiss_;
        if (close) {
            close();
        }
    });
}

std::string SettingsAboutOverlay::versionString() {
    return versionString(ProductInfo::version());
}

// An absent version and an empty one are treated alike. Taking the value as a parameter lets both
// cases be tried without depending on ProductInfo.
std::string SettingsAboutOverlay::versionString(const std::optional<std::string>& shortVersion) {
    if (!shortVersion || shortVersion->empty()) {
        return "0.1.0";
    }
    return *shortVersion;
}

// The site's title is only its host, while its address is the full URL. The two Kind::x and
// Kind::linkedIn icons leave symbolName empty, because painting reads it only for Kind::system.
std::vector<SettingsAboutOverlay::LinkConfiguration> SettingsAboutOverlay::links() {
    const QUrl site = ProductInfo::siteURL();
    return {
        {SettingsAboutLink::Icon{SettingsAboutLink::Icon::Kind::x, {}}, TORRIVANE_ABOUT_X_HANDLE,
         TORRIVANE_ABOUT_X_URL},
        {SettingsAboutLink::Icon{SettingsAboutLink::Icon::Kind::linkedIn, {}}, TORRIVANE_ABOUT_LINKEDIN_NAME,
         TORRIVANE_ABOUT_LINKEDIN_URL},
        {SettingsAboutLink::Icon{SettingsAboutLink::Icon::Kind::system, "globe"}, site.host().toStdString(),
         site.toString().toStdString()},
    };
}

} // namespace torrivane
