#pragma once

#include <optional>
#include <string_view>

#include <QIcon>
#include <QWidget>

#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

class ApplicationIconSource;

// A CPU consumer's application icon in a square of `size` pixels on a thin
// plate, or the symbol of its category when it has no icon.
class ProcessIconView : public QWidget {
    Q_OBJECT

public:
    // `icons` may be null: every consumer then shows its category symbol.
    ProcessIconView(const ApplicationIconSource* icons, int size, QWidget* parent = nullptr);

    void setOffender(const ProcessOffender& offender);
    int iconSize() const { return size_; }
    // Whether an application icon is shown (not the category symbol).
    bool showsApplicationIcon() const { return !icon_.isNull(); }

    QSize sizeHint() const override { return {size_, size_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The plate's corner radius: 22 % of the side, at most 8.
    static double cornerRadius(double size);
    static std::string_view categorySymbol(ProcessOffenderCategory category);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon resolveIcon(const ProcessOffender& offender) const;

    const ApplicationIconSource* icons_;
    int size_;
    ProcessOffenderCategory category_ = ProcessOffenderCategory::unknown;
    QIcon icon_;
};

} // namespace torrivane
