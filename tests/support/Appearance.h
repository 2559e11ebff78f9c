#pragma once

#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane::testing {

// A palette whose window colour is the light or dark window background, so
// views that ask QtTheme::isDark draw in that appearance.
inline QPalette appearancePalette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, QtTheme::windowBackground(dark));
    palette.setColor(QPalette::WindowText, QtTheme::primaryText(dark));
    return palette;
}

// A plain window background behind a view, for screenshots of pages that the
// window around them normally backs. The view fills the host's margins.
class AppearanceHost : public QWidget {
public:
    AppearanceHost(QWidget* view, bool dark, int margin = 0) {
        setPalette(appearancePalette(dark));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(view);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QtTheme::windowBackground(QtTheme::isDark(palette())));
    }
};

} // namespace torrivane::testing
