/*
 * Wraps one label in a padded layout; the label stays reachable, so its text can change without
 * rebuilding the widget.
 */
#include "settings/ProcessLoadEmptyState.h"

#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/TextLabel.h"

namespace torrivane {

ProcessLoadEmptyState::ProcessLoadEmptyState(const QString& text, QWidget* parent)
    : QWidget(parent),
      label_(new TextLabel(text, QtTheme::interFont(Theme::Fonts::medium, 11), ThemeColor::secondary())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace torrivane
