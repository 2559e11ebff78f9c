/*
 * Checks the log buffer against a simpler model and the array splitter against fixed texts. The
 * main test applies the same random operations to a DiagnosticLogBuffer and to a plain deque, then
 * compares the buffer's encoded text, its length and its events with what referenceEncoding makes
 * of the deque. Two shorter tests cover an event that cannot be encoded and a cleared buffer. The
 * splitter tests compare the text of the elements, or expect no result when the input is not
 * exactly one array.
 */
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/DiagnosticLogBuffer.h"
#include "app/JSONArrayElements.h"

namespace torrivane {
namespace {

// Each event gets a fresh random id, so comparing events tells apart two that are otherwise alike.
DiagnosticLogEvent makeEvent(double seconds, std::string message) {
    return {QUuid::createUuid(),         dateFromSecondsSince1970(seconds),
            DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal,
            std::move(message),          {{"level", "serious"}, {"score", "72"}}};
}

// The file a straightforward encoder writes for these events.
std::string referenceEncoding(const std::deque<DiagnosticLogEvent>& events) {
    // Made an array explicitly, because a default nlohmann value is null and no events would give
    // "null" instead of "[]".
    nlohmann::json array = nlohmann::json::array();
    for (const auto& event : events) {
        array.push_back(encodedDiagnosticLogEvent(event));
    }
    return array.dump(4);
}

// Random appends (times out of order now and then), drops of the oldest and
// expiries, against a plain list: the file, its length and the events read
// back stay exactly the list's, across the cuts of the shared block.
TEST(DiagnosticLogBufferModel, MatchesAPlainListOfEvents) {
    std::mt19937 random(7);
    DiagnosticLogBuffer buffer;
    std::deque<DiagnosticLogEvent> reference;
    double clock = 1e9;
    for (int step = 0; step < 3000; ++step) {
        // 0 to 5 append, 6 to 8 drop the oldest and 9 expires. An empty list forces an append, so
        // dropFirst is not called on an empty buffer.
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        if (action < 6 || reference.empty()) {
            // Steps between -30 and 60 s move the clock back about one time in three, so expired
            // events need not be at the front.
            clock += std::uniform_real_distribution<double>(-30, 60)(random);
            auto event = makeEvent(clock, "Event " + std::to_string(step) + std::string(step % 300, 'x'));
            reference.push_back(event);
            buffer.append(std::move(event));
        } else if (action < 9) {
            reference.pop_front();
            buffer.dropFirst();
        } else {
            const double cutoff = clock - std::uniform_real_distribution<double>(0, 400)(random);
            // The comparison is strict: an event exactly at the cutoff stays.
            std::erase_if(reference,
                          [cutoff](const auto& event) { return secondsSince1970(event.timestamp) < cutoff; });
            buffer.dropEarlierThan(cutoff);
        }
        ASSERT_EQ(buffer.size(), reference.size()) << "step " << step;
        // The full comparison encodes everything, so it runs on every 97th step and on the last
        // nine.
        if (step % 97 == 0 || step > 2990) {
            const std::string encoded = buffer.encoded();
            ASSERT_EQ(encoded, referenceEncoding(reference)) << "step " << step;
            ASSERT_EQ(buffer.encodedLength(), encoded.size()) << "step " << step;
            ASSERT_EQ(buffer.events(), std::vector(reference.begin(), reference.end())) << "step " << step;
        }
    }
}

TEST(DiagnosticLogBufferModel, AnEventThatCannotBeEncodedEmptiesTheFileUntilItIsDropped) {
    DiagnosticLogBuffer buffer;
    buffer.append(makeEvent(10, "Not UTF-8 \xFF"));
    buffer.append(makeEvent(20, "Fine"));
    // The byte FF cannot occur in UTF-8. One such event leaves the whole text without content, not
    // even "[]", while events() still returns both.
    EXPECT_FALSE(buffer.isEncodable());
    EXPECT_EQ(buffer.encoded(), "");
    ASSERT_EQ(buffer.events().size(), 2u);
    EXPECT_EQ(buffer.events()[0].message, "Not UTF-8 \xFF") << "kept as it was recorded";
    EXPECT_EQ(buffer.events()[1].message, "Fine");

    buffer.dropEarlierThan(15);
    EXPECT_TRUE(buffer.isEncodable());
    // The cutoff of 15 removed the event at 10, so index 0 is now the one at 20.
    EXPECT_EQ(buffer.encoded(), referenceEncoding({buffer.events()[0]}));
}

TEST(DiagnosticLogBufferModel, ClearedBufferIsAnEmptyArray) {
    DiagnosticLogBuffer buffer;
    EXPECT_EQ(buffer.encoded(), "[]");
    buffer.append(makeEvent(10, "One"));
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.encoded(), "[]");
    EXPECT_EQ(buffer.encodedLength(), 2u);
}

TEST(JSONArrayElements, SplitsTheTopLevelArrayOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> elements;
    };
    // Elements lose the blanks around them but keep those inside. The NUL case passes its length,
    // 6, because the string would otherwise stop at the NUL.
    const std::vector<Case> cases = {
        {"empty", "[]", {}},
        {"empty with blanks", " \t\r\n[ \n ] \n", {}},
        {"byte-order mark", "\xEF\xBB\xBF[1]", {"1"}},
        {"ends at a NUL byte", std::string("[1]\0[2", 6), {"1"}},
        {"scalars", "[1, \"a\" ,true,null]", {"1", "\"a\"", "true", "null"}},
        {"nested", R"([{"a": [1, 2], "b": {"c": ","}}, [[]]])", {R"({"a": [1, 2], "b": {"c": ","}})", "[[]]"}},
        {"brackets and quotes in strings", R"(["],[", "\"]", "\\"])", {R"("],[")", R"("\"]")", R"("\\")"}},
    };
    for (const auto& testCase : cases) {
        const auto elements = jsonArrayElements(testCase.text);
        ASSERT_TRUE(elements.has_value()) << testCase.name;
        EXPECT_EQ(std::vector<std::string>(elements->begin(), elements->end()), testCase.elements) << testCase.name;
    }
}

TEST(JSONArrayElements, RefusesWhatIsNotOneArray) {
    // A byte-order mark counts only as the very first bytes: after a blank or inside the array it
    // is refused.
    for (const std::string text : {"",
                                   " ",
                                   "{}",
                                   "1",
                                   "[",
                                   "[1",
                                   "[1,",
                                   "[1,]",
                                   "[,1]",
                                   "[,]",
                                   "[1}",
                                   "[1]]",
                                   "[1] 2",
                                   "[1][2]",
                                   "[\"]",
                                   "[\"\\\"]",
                                   "[[1]",
                                   "x[1]",
                                   "[1, \xEF\xBB\xBF 2]",
                                   " \xEF\xBB\xBF[1]"}) {
        EXPECT_FALSE(jsonArrayElements(text).has_value()) << text;
    }
    // A NUL ends the text, here before the array does.
    EXPECT_FALSE(jsonArrayElements(std::string("[1\0]", 4)).has_value());
}

} // namespace
} // namespace torrivane
