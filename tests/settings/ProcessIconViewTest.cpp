/*
 * Checks how a process gets its picture: the application's own icon if one can be found and read,
 * or else a symbol for its category on a rounded plate. A fake icon source gives a preset answer
 * and counts the requests, so the tests can steer each outcome and see whether a lookup took
 * place. The outcome is checked through the view's state and through pixels of its rendered image.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPalette>

#include "menubar/theme/qt/QtTheme.h"
#include "platform/ApplicationIconSource.h"
#include "settings/ProcessIconView.h"
#include "support/Screenshot.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// The path asked for is ignored; set answer before the call to setOffender that should use it. The
// counter is mutable because the interface's lookup is const.
class FixedIconSource final : public ApplicationIconSource {
public:
    std::optional<ApplicationIcon> answer;
    mutable int lookups = 0;
    std::optional<ApplicationIcon> icon(std::string_view) const override {
        ++lookups;
        return answer;
    }
};

// Without an application path the view has nothing to look up, which is how tests ask for the
// category symbol.
ProcessOffender consumer(ProcessOffenderCategory category, std::optional<std::string> appPath = std::nullopt) {
    return ProcessOffender("process:tool", "Tool", std::nullopt, std::move(appPath), 31337, 1, 5, category, false, {},
                           {}, std::nullopt);
}

TEST(ProcessIconView, PlateRadiusIsTwentyTwoPercentOfTheSideAtMostEight) {
    EXPECT_NEAR(ProcessIconView::cornerRadius(18), 3.96, 1e-9);
    EXPECT_NEAR(ProcessIconView::cornerRadius(34), 7.48, 1e-9);
    // 22% of 40 would be 8.8, so the limit of 8 applies; 34 gives 7.48 and stays below it.
    EXPECT_EQ(ProcessIconView::cornerRadius(40), 8);
}

TEST(ProcessIconView, CategorySymbols) {
    using C = ProcessOffenderCategory;
    const std::pair<C, std::string_view> cases[] = {
        {C::userApplication, "app"},
        {C::browserWorkload, "globe"},
        {C::developerWorkload, "hammer"},
        {C::indexingOrSetup, "magnifyingglass"},
        {C::backgroundSystem, "gearshape"},
        {C::system, "gearshape"},
        {C::unknown, "app"},
    };
    for (auto [category, symbol] : cases) {
        EXPECT_EQ(ProcessIconView::categorySymbol(category), symbol);
        // A symbol name the theme has no code point for could not be drawn, so a new category
        // needs an entry there too.
        EXPECT_TRUE(QtTheme::symbolCodePoint(symbol)) << symbol;
    }
}

TEST(ProcessIconView, ShowsTheApplicationIconOrElseTheCategorySymbol) {
    testing::TemporaryDirectory folder;
    // One flat colour, saved without loss as PNG, so a single pixel is enough to recognise the
    // picture later.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(10, 120, 240));
    const auto pictureFile = folder.path() / "tool.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(pictureFile.string())));

    FixedIconSource icons;
    ProcessIconView view(&icons, 34);
    EXPECT_EQ(view.size(), QSize(34, 34));

    view.setOffender(consumer(ProcessOffenderCategory::developerWorkload));
    EXPECT_FALSE(view.showsApplicationIcon());
    EXPECT_EQ(icons.lookups, 0) << "without an application path there is nothing to look up";

    // The first field is the name of a theme icon, the second a picture file; here only the file
    // is given.
    icons.answer = ApplicationIcon{std::nullopt, pictureFile.string()};
    view.setOffender(consumer(ProcessOffenderCategory::userApplication, "/usr/share/applications/tool.desktop"));
    EXPECT_TRUE(view.showsApplicationIcon());
    QImage shown = testing::saveScreenshot(view, "settings-processicon-application-light");
    // Pixel 17 is the middle of the 34 px side, away from the edges where rounding or smoothing
    // could change the colour.
    EXPECT_EQ(shown.pixelColor(17, 17).rgb(), QColor(10, 120, 240).rgb());

    // A file the image readers cannot read counts as no icon.
    const auto broken = folder.write("broken.icns", "not an image");
    icons.answer = ApplicationIcon{std::nullopt, broken.string()};
    view.setOffender(consumer(ProcessOffenderCategory::developerWorkload, "/Applications/Tool.app"));
    // The same view showed an icon just before, so this also proves that a failed lookup clears
    // the earlier picture.
    EXPECT_FALSE(view.showsApplicationIcon());
    icons.answer = ApplicationIcon{"no-such-icon-in-any-theme", std::nullopt};
    view.setOffender(consumer(ProcessOffenderCategory::developerWorkload, "/usr/share/applications/tool.desktop"));
    EXPECT_FALSE(view.showsApplicationIcon());

    // A null source is allowed and leads to the category symbol even when a path is given.
    ProcessIconView withoutSource(nullptr, 18);
    withoutSource.setOffender(consumer(ProcessOffenderCategory::browserWorkload, "/Applications/Tool.app"));
    EXPECT_FALSE(withoutSource.showsApplicationIcon());
}

TEST(ProcessIconViewScreenshots, CategorySymbolsOnTheirPlate) {
    for (bool dark : {false, true}) {
        for (auto [category, name] : {std::pair{ProcessOffenderCategory::developerWorkload, "developer"},
                                      std::pair{ProcessOffenderCategory::browserWorkload, "browser"},
                                      std::pair{ProcessOffenderCategory::system, "system"}}) {
            // On a window background, as the views show it.
            QWidget window;
            QPalette palette;
            palette.setColor(QPalette::Window, QtTheme::windowBackground(dark));
            window.setPalette(palette);
            window.setAutoFillBackground(true);
            window.resize(40, 40);
            // Declared after its parent window, so it is destroyed first and leaves the window's
            // child list; in the other order the window would try to delete an object on the
            // stack.
            ProcessIconView view(nullptr, 34, &window);
            view.move(3, 3);
            view.setOffender(consumer(category));
            const QImage image = testing::saveScreenshot(window, std::string("settings-processicon-") + name +
                                                                     (dark ? "-dark" : "-light"));
            // The plate's corner is rounded: the window shows through it.
            EXPECT_EQ(image.pixelColor(3, 3).rgb(), QtTheme::windowBackground(dark).rgb());
            EXPECT_NE(image.pixelColor(20, 5).rgb(), QtTheme::windowBackground(dark).rgb());
        }
    }
}

} // namespace
} // namespace torrivane
