/*
 * Builds the confirmation card and connects its two buttons. makeCard lays out the texts and
 * buttons from the request; the constructor then keeps the request and finds the buttons by object
 * name. Both buttons call the dismiss callback, and confirming goes on to the request's action.
 * Either callback may be empty, and the handlers work on local copies because dismissing may
 * destroy the overlay they belong to.
 */
#include "settings/SettingsConfirmationOverlay.h"

#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/CapsuleButton.h"
#include "settings/PointingHandCursor.h"
#include "settings/TextLabel.h"

namespace torrivane {

namespace {

// Only reads the request and copies its texts into the widgets, so the caller may move the request
// away afterwards. The card has no parent until the backdrop adopts it.
QWidget* makeCard(const SettingsConfirmation& confirmation) {
    auto* card = new SettingsModalCard;
    QVBoxLayout* column = card->column();

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    // The message wraps onto as many lines as it needs: the card grows instead.
    texts->addWidget(new TextLabel(QString::fromStdString(confirmation.title),
                                   QtTheme::interFont(Theme::Fonts::bold, 14), ThemeColor::primary(), 0, card));
    texts->addWidget(new TextLabel(QString::fromStdString(confirmation.message), QtTheme::font(Theme::Typography::body),
                                   ThemeColor::secondary(), 0, card));
    column->addLayout(texts);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    const bool destructive = confirmation.role == SettingsConfirmation::Role::destructive;
    auto* confirmButton = new CapsuleButton(
        QString::fromStdString(confirmation.confirmTitle), 34,
        [destructive](bool dark) -> CapsuleButton::Colors {
            if (destructive) {
                QColor fill = QtTheme::color(Theme::Colors::systemRed, dark);
                // A destructive request gets red text on the same red at 30 percent opacity. The
                // other role gets the primary text colour on a nearly opaque graphite.
                fill.setAlphaF(0.3f);
                return {QtTheme::color(Theme::Colors::systemRed, dark), fill};
            }
            QColor fill = QtTheme::color(Theme::Colors::graphite);
            fill.setAlphaF(0.95f);
            return {QtTheme::primaryText(dark), fill};
        },
        card);
    auto* cancelButton = new CapsuleButton(
        QString::fromStdString(confirmation.cancelTitle), 34,
        [](bool dark) -> CapsuleButton::Colors {
            return {QtTheme::primaryText(dark), QtTheme::materialColor(Theme::Materials::thin, dark)};
        },
        card);
    // These names are the link to the constructor's findChild calls; a changed name would leave
    // the matching pointer null and the connect call without a sender.
    confirmButton->setObjectName(QStringLiteral("confirm"));
    cancelButton->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(confirmButton);
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);
    return card;
}

} // namespace

// The order of initialisation matters: the base class comes first, so makeCard reads the request
// before it is moved into confirmation_, and card() is ready before the button lookups.
SettingsConfirmationOverlay::SettingsConfirmationOverlay(SettingsConfirmation confirmation,
                                                         std::function<void()> dismiss, QWidget* parent)
    : SettingsModalBackdrop(makeCard(confirmation), parent), confirmation_(std::move(confirmation)),
      dismiss_(std::move(dismiss)), confirmButton_(card()->findChild<CapsuleButton*>(QStringLiteral("confirm"))),
      cancelButton_(card()->findChild<CapsuleButton*>(QStringLiteral("cancel"))) {
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] {
        // The card goes first; the action may then present a card of its own.
        auto action = confirmation_.action;
        // Both functions are copied before either runs. If close() destroys the overlay,
        // confirmation_ and dismiss_ are gone, and from there on the handler touches only its
        // locals.
        auto close = dismiss_;
        if (close) {
            close();
        }
        // Runs even when there is no dismiss callback; a request without an action merely closes.
        if (action) {
            action();
        }
    });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
        auto close = dismiss_;
        if (close) {
            close();
        }
    });
}

} // namespace torrivane
