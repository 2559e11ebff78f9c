/*
 * Checks that the product's version, build number and site address are filled in and that a page
 * path is appended to the site address unchanged, and that the fake app model records setter calls
 * and emits change signals as tests using it expect.
 */
#include <gtest/gtest.h>

#include "app/ProductInfo.h"
#include "support/FakeAppModel.h"

namespace torrivane {
namespace {

TEST(ProductInfo, VersionBuildAndSitePagesComeFromTheBuild) {
    EXPECT_FALSE(ProductInfo::version().empty());
    EXPECT_FALSE(ProductInfo::buildNumber().empty());
    const QUrl site = ProductInfo::siteURL();
    ASSERT_TRUE(site.isValid());
    EXPECT_EQ(site.scheme(), "https");
    EXPECT_EQ(ProductInfo::siteURL("/terms").toString(), site.toString() + "/terms");
}

TEST(FakeAppModel, PreferenceSettersAreRecordedAndPublished) {
    testing::FakeAppModel model;
    bool published = false;
    // The flag turns true only if the signal arrives carrying false, so one check covers both the
    // emission and its value.
    QObject::connect(&model, &AppModel::showProcessOffendersChanged, [&](bool value) { published = !value; });
    model.setShowProcessOffenders(false);
    model.publishIsPaused(true);
    EXPECT_TRUE(published);
    EXPECT_TRUE(model.isPaused());
    EXPECT_EQ(model.calls, std::vector<std::string>{"setShowProcessOffenders(false)"});
}

} // namespace
} // namespace torrivane
