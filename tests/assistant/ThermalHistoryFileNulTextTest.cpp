#include <gtest/gtest.h>

#include "assistant/ThermalHistoryFile.h"

namespace torrivane {
namespace {

// A label with a NUL character made libplist stop the program while the
// history was read; such a file is now not a history.
TEST(ThermalHistoryFileNulText, AHistoryWithANulTextIsNotDecoded) {
    ThermalHistorySample sample(dateFromSecondsSince1970(1741342272), ThermalLevel::fair, 40, std::nullopt,
                                std::nullopt, "Builder", std::nullopt, ThermalHistoryContextFlags{});
    const std::string document = ThermalHistoryFile::encode(ThermalHistoryEnvelope{1, {sample}, std::nullopt});
    ASSERT_TRUE(ThermalHistoryFile::decode(document));
    std::string damaged = document;
    damaged.replace(damaged.find("Builder"), 7, std::string("Bui\0der", 7));
    EXPECT_EQ(ThermalHistoryFile::decode(damaged), std::nullopt);
    damaged = document;
    damaged.replace(damaged.find("Builder"), 7, "Bui&#0;der");
    EXPECT_EQ(ThermalHistoryFile::decode(damaged), std::nullopt);
}

} // namespace
} // namespace torrivane
