/*
 * Checks the diagnostic log from cleaning a message to reading its stored buffer back, together
 * with the support identifier and the ISO 8601 date helpers it relies on. Services made by the
 * fixture share one folder, one set of defaults, one system log and a clock the test can move, so
 * making a second service stands for a relaunch. Switching the log on loads the stored buffer and
 * then records "Diagnostic logs enabled", which is why that message appears in most expected
 * lists. The file is written on another thread, so a test flushes before it reads the bytes.
 */
#include "app/DiagnosticLogService.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/UnicodeText.h"
#include "support/DiagnosticLogTestSupport.h"
#include "support/InMemoryUserDefaults.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::messages;
using testing::fileContents;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The count is in pieces, not bytes: 420 copies of a two-byte letter give 840 bytes.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        text.append(piece);
    }
    return text;
}

class DiagnosticLogServiceTest : public ::testing::Test {
protected:
    static constexpr double start = 1'714'560'000; // 2024-05-01T10:40:00Z

    std::filesystem::path folder() const { return directory.path() / "Torrivane"; }
    std::filesystem::path bufferPath() const { return folder() / "diagnostic-events.json"; }

    std::unique_ptr<DiagnosticLogService> makeService() {
        // The clock reads the fixture's current time at each call, so changing it also moves
        // services that already exist. The fixture must outlive them. The pointer lets a test
        // destroy a service early to see what its destructor writes.
        return std::make_unique<DiagnosticLogService>(defaults, folder(), systemLog, [this] { return now; });
    }

    // The events stored in the buffer file, read back from the bytes.
    std::vector<DiagnosticLogEvent> storedEvents() const {
        // Needs a flush first. A buffer that does not decode fails the test here and gives an
        // empty list, so the caller's own comparison still runs.
        const auto decoded = DiagnosticLogService::decodedBuffer(fileContents(bufferPath()));
        EXPECT_TRUE(decoded.has_value());
        return decoded.value_or(std::vector<DiagnosticLogEvent>{});
    }

    testing::TemporaryDirectory directory;
    testing::InMemoryUserDefaults defaults;
    testing::RecordingSystemLog systemLog;
    Date now = dateFromSecondsSince1970(start);
};

TEST(DiagnosticLogSanitizing, CutsMessagesAndValuesByCharactersNotBytes) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::string accented = "e\xCC\x81"; // one character of two code points
    // Two code points in eight bytes that show as one flag; a cut between them would leave half a
    // character.
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    // A text at the limit stays whole and one character more brings the dots. In the fourth case
    // 419 letters and two flags make 421 characters, so the first flag is kept whole as the 420th
    // and the second is replaced by the dots.
    const std::vector<Case> cases = {
        {repeated("\xC3\xA9", 420), 420, repeated("\xC3\xA9", 420)},
        {repeated("\xC3\xA9", 421), 420, repeated("\xC3\xA9", 420) + "..."},
        {repeated(accented, 421), 420, repeated(accented, 420) + "..."},
        {repeated("a", 419) + flag + flag, 420, repeated("a", 419) + flag + "..."},
        {repeated(flag, 160), 160, repeated(flag, 160)},
        {repeated(flag, 161), 160, repeated(flag, 160) + "..."},
        {"", 160, ""},
    };
    for (const auto& testCase : cases) {
        const std::string cut = DiagnosticLogService::truncated(testCase.text, testCase.limit);
        EXPECT_EQ(cut, testCase.expected) << characterCount(testCase.text) << " characters, limit " << testCase.limit;
    }
    // The dots come on top of the limit: 420 characters and three dots make 423.
    EXPECT_EQ(characterCount(DiagnosticLogService::truncated(repeated(accented, 421), 420)), 423u);
}

TEST(DiagnosticLogSanitizing, DropsSensitiveKeysIgnoringCaseAndInsideWords) {
    // "monkey" and "keyboard" go because "key" is found inside them, and "KEY" and "Secret"
    // because case is ignored. "deviceName" goes although a plain "name" stays, so "name" by
    // itself is not a sensitive word.
    const DiagnosticLogMetadata metadata = {
        {"deviceName", "x"}, {"apiToken", "x"}, {"Secret", "x"}, {"password2", "x"}, {"keyboard", "x"},
        {"monkey", "x"},     {"KEY", "x"},      {"bundle", "b"}, {"kind", "k"},      {"name", "n"},
    };
    const DiagnosticLogMetadata expected = {{"bundle", "b"}, {"kind", "k"}, {"name", "n"}};
    EXPECT_EQ(DiagnosticLogService::sanitize(metadata), expected);
}

TEST(DiagnosticLogSanitizing, ValuesAreCutAtOneHundredSixtyCharacters) {
    const std::string value160 = repeated("\xE2\x82\xAC", 160); // the euro sign, three bytes
    // The first value is 480 bytes long and still passes uncut, since its 160 characters are what
    // counts; the second has 161.
    const DiagnosticLogMetadata sanitized =
        DiagnosticLogService::sanitize({{"name", value160}, {"bundle", value160 + "\xE2\x82\xAC"}});
    EXPECT_EQ(sanitized.at("name"), value160);
    EXPECT_EQ(sanitized.at("bundle"), value160 + "...");
}

TEST_F(DiagnosticLogServiceTest, SystemLogLineCarriesMetadataButStoredMessageDoesNot) {
    auto service = makeService();
    service->configure(true);
    service->log(DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal, "Thermal level changed",
                 {{"level", "serious"}, {"score", "78"}, {"apiToken", "hidden"}});

    // No flush is needed here: the system log line is sent before the call returns, and only the
    // file is written later.
    const auto lines = systemLog.lines();
    ASSERT_FALSE(lines.empty());
    const auto& line = lines.back();
    // The sensitive key is missing from the line as well as from the stored event, so cleaning
    // comes before both.
    EXPECT_EQ(line.text, R"(Thermal level changed ["level": "serious", "score": "78"])");
    EXPECT_EQ(line.level, SystemLogLevel::error); // warnings use the error type
    EXPECT_EQ(line.subsystem, "app.torrivane");
    EXPECT_EQ(line.category, "thermal");

    const auto events = service->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back().message, "Thermal level changed");
    EXPECT_EQ(events.back().metadata, (DiagnosticLogMetadata{{"level", "serious"}, {"score", "78"}}));
    EXPECT_EQ(events.back().level, DiagnosticLogLevel::warning);
}

TEST(DiagnosticLogSystemLogText, QuotesEscapeSoAValueCannotForgeALine) {
    // The quote, the backslash and the line break in the value each come out as two visible
    // characters, so the entry stays on one line and the value cannot close its own quotes.
    EXPECT_EQ(DiagnosticLogService::systemLogText("Quit requested", {{"name", "a\"b\\c\nd"}}),
              R"(Quit requested ["name": "a\"b\\c\nd"])");
    // With no metadata the brackets are left out too.
    EXPECT_EQ(DiagnosticLogService::systemLogText("Plain", {}), "Plain");
}

TEST_F(DiagnosticLogServiceTest, EventsBeforeConfigurationReachOnlyTheSystemLog) {
    auto earlier = makeService();
    earlier->configure(true);
    earlier->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "From an earlier run");
    // The bytes compared below are only settled once the first service has finished writing.
    earlier->flush();
    const std::string stored = fileContents(bufferPath());

    auto service = makeService();
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "Before configuration");
    EXPECT_EQ(systemLog.texts().back(), "Before configuration");
    EXPECT_THAT(service->events(), IsEmpty());
    EXPECT_EQ(fileContents(bufferPath()), stored);

    service->configure(true);
    // The event logged before configuration is not added afterwards; the list holds only the
    // stored events and the new "enabled" one.
    EXPECT_THAT(messages(service->events()),
                ElementsAre("Diagnostic logs enabled", "From an earlier run", "Diagnostic logs enabled"));
}

TEST_F(DiagnosticLogServiceTest, NothingBeforeConfigurationCreatesTheFile) {
    auto service = makeService();
    service->log(DiagnosticLogLevel::error, DiagnosticLogCategory::settings, "Early");
    EXPECT_FALSE(std::filesystem::exists(bufferPath()));
}

TEST_F(DiagnosticLogServiceTest, OffDeletesTheBufferAndOnStartsAfresh) {
    auto service = makeService();
    service->configure(true);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "Monitoring paused by user");
    service->flush();
    ASSERT_TRUE(std::filesystem::exists(bufferPath()));

    service->configure(false);
    // Checked without a flush: the file must be gone by the time switching off returns.
    EXPECT_FALSE(std::filesystem::exists(bufferPath()));
    EXPECT_THAT(service->events(), IsEmpty());
    // Counted after switching off, so a line sent by the switch itself would not disturb the
    // comparison.
    const std::size_t linesWhileOff = systemLog.lines().size();
    service->log(DiagnosticLogLevel::error, DiagnosticLogCategory::app, "Ignored while off");
    EXPECT_EQ(systemLog.lines().size(), linesWhileOff);
    EXPECT_FALSE(std::filesystem::exists(bufferPath()));

    service->configure(true);
    EXPECT_THAT(messages(service->events()), ElementsAre("Diagnostic logs enabled"));
    service->flush();
    EXPECT_THAT(messages(storedEvents()), ElementsAre("Diagnostic logs enabled"));
    // Switching on a log that is already on loads the buffer again and records a second "enabled"
    // event; it does not start afresh as it does after being off.
    service->configure(true);
    service->flush();
    EXPECT_THAT(messages(storedEvents()), ElementsAre("Diagnostic logs enabled", "Diagnostic logs enabled"));
}

TEST_F(DiagnosticLogServiceTest, KeepsEventsOfExactlyOneWeekAndDropsOlderOnes) {
    auto service = makeService();
    // The clock starts in the past and moves forward, so each event is recorded as new and grows
    // old later. A week is 604,800 seconds. When "Now" is logged the earlier events are 700,000,
    // 604,801 and 604,800 seconds old, and only the last of these is still within the limit.
    now = dateFromSecondsSince1970(start - 700'000);
    service->configure(true);
    now = dateFromSecondsSince1970(start - 604'801);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "One second too old");
    now = dateFromSecondsSince1970(start - 604'800);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "Exactly a week old");
    now = dateFromSecondsSince1970(start);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "Now");

    EXPECT_THAT(messages(service->events()), ElementsAre("Exactly a week old", "Now"));
    service->flush();
    // The file must be trimmed as well as the list in memory.
    EXPECT_THAT(messages(storedEvents()), ElementsAre("Exactly a week old", "Now"));
}

TEST_F(DiagnosticLogServiceTest, StoredEventsComeBackWhole) {
    auto service = makeService();
    // The fraction is there to be lost: the file keeps whole seconds, so the reloaded time is
    // compared with the start and not with the event in memory.
    now = dateFromSecondsSince1970(start + 0.75);
    service->configure(true);
    service->log(DiagnosticLogLevel::debug, DiagnosticLogCategory::updates, "Caf\xC3\xA9 \xFF",
                 {{"kind", "critical"}, {"quote", "\"\\\n"}});
    const auto inMemory = service->events();
    service->flush();

    auto reloaded = makeService();
    reloaded->configure(true);
    const auto events = reloaded->events();
    ASSERT_EQ(events.size(), 3u);
    // Index 1 is the logged event; the first service's "enabled" comes before it and the second
    // one's after it.
    EXPECT_EQ(events[1].id, inMemory[1].id);
    EXPECT_EQ(events[1].level, DiagnosticLogLevel::debug);
    EXPECT_EQ(events[1].category, DiagnosticLogCategory::updates);
    EXPECT_EQ(events[1].message, "Caf\xC3\xA9 \xEF\xBF\xBD"); // invalid UTF-8 replaced when recorded
    EXPECT_EQ(events[1].metadata, inMemory[1].metadata);
    EXPECT_EQ(secondsSince1970(events[1].timestamp), start); // whole seconds in the file
}

TEST(DiagnosticLogBuffer, OnePassEncodingIsTheArraysOwnPrettyEncoding) {
    std::vector<DiagnosticLogEvent> events;
    // The empty list is a case of its own, because it has no events to join and no lines to
    // indent.
    EXPECT_EQ(DiagnosticLogService::encodedBuffer(events), nlohmann::json::array().dump(4));
    nlohmann::json array = nlohmann::json::array();
    for (int index = 0; index < 3; ++index) {
        DiagnosticLogEvent event{QUuid::createUuid(),
                                 dateFromSecondsSince1970(1e9 + index),
                                 DiagnosticLogLevel::info,
                                 DiagnosticLogCategory::settings,
                                 "Event " + std::to_string(index),
                                 {}};
        // One event carries metadata, so the indentation of a filled inner object is compared as
        // well as that of an empty one.
        if (index == 1) {
            event.metadata = {{"b", "2"}, {"a", "1"}};
        }
        events.push_back(event);
        array.push_back(encodedDiagnosticLogEvent(event));
    }
    // The comparison is byte by byte. The size arithmetic in the next test depends on this exact
    // framing.
    EXPECT_EQ(DiagnosticLogService::encodedBuffer(events), array.dump(4));
}

TEST_F(DiagnosticLogServiceTest, SizeCapDropsTheOldestEventsUntilTheBufferFits) {
    // A stored buffer just under the cap; the next event pushes it over.
    std::vector<DiagnosticLogEvent> stored;
    const DiagnosticLogMetadata metadata = {{"name", repeated("n", 160)}, {"bundle", repeated("b", 160)}};
    std::size_t chunkBytes = 0;
    for (int index = 0;; ++index) {
        const DiagnosticLogEvent event{QUuid::createUuid(),
                                       dateFromSecondsSince1970(start - 10'000 + index),
                                       DiagnosticLogLevel::info,
                                       DiagnosticLogCategory::thermal,
                                       std::to_string(index) + repeated("m", 400),
                                       metadata};
        // A one-event array is "[\n", the event and "\n]"; events are joined by ",\n".
        const std::size_t bytes = DiagnosticLogService::encodedBuffer({event}).size() - 4;
        // The size the array would have with this event added: 4 bytes of brackets and line
        // breaks, the events so far, this one, and 2 bytes for each separator. With three events
        // stored a fourth needs three separators, so 6 bytes. The loop stops at the first event
        // that would not fit.
        if (4 + chunkBytes + bytes + 2 * stored.size() > DiagnosticLogService::maximumBufferBytes) {
            break;
        }
        chunkBytes += bytes;
        stored.push_back(event);
    }
    const std::string storedBytes = DiagnosticLogService::encodedBuffer(stored);
    ASSERT_LE(storedBytes.size(), DiagnosticLogService::maximumBufferBytes);
    // Less than 1,000 bytes are free, so the "enabled" event and the long one below cannot be
    // added without dropping something.
    ASSERT_GT(storedBytes.size() + 1'000, DiagnosticLogService::maximumBufferBytes);
    // The file has to be in place before the service is configured, since that is when it is read.
    directory.write("Torrivane/diagnostic-events.json", storedBytes);

    auto service = makeService();
    service->configure(true);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal, repeated("z", 420),
                 {{"name", repeated("y", 160)}});

    const auto events = service->events();
    ASSERT_GE(events.size(), 2u);
    // Two events are new, the "enabled" one and the long one. If 500 were stored and 500 are left,
    // then 2 were dropped and the list must now begin with the third stored event, at index 2.
    const std::size_t dropped = stored.size() + 2 - events.size();
    ASSERT_GE(dropped, 1u);
    EXPECT_EQ(events.front(), stored[dropped]) << "the oldest go first, the rest keep their order";
    EXPECT_EQ(events[events.size() - 2].message, "Diagnostic logs enabled");
    EXPECT_EQ(events.back().message, repeated("z", 420));

    service->flush();
    const std::string file = fileContents(bufferPath());
    EXPECT_LE(file.size(), DiagnosticLogService::maximumBufferBytes);
    // The service must write exactly the trimmed list it holds in memory, not a list trimmed
    // separately for the file.
    EXPECT_EQ(file, DiagnosticLogService::encodedBuffer(events));
    // One event fewer dropped would not have fitted.
    std::vector<DiagnosticLogEvent> oneMore(events);
    oneMore.insert(oneMore.begin(), stored[dropped - 1]);
    EXPECT_GT(DiagnosticLogService::encodedBuffer(oneMore).size(), DiagnosticLogService::maximumBufferBytes);
}

TEST_F(DiagnosticLogServiceTest, ABufferFileJustOverTheCapKeepsItsNewestEvents) {
    // What another build, or a cap that was larger, may have left behind.
    std::vector<DiagnosticLogEvent> stored;
    // A running estimate that only decides when to stop; the real size of the file is checked
    // below.
    std::size_t bytes = 2;
    // Going 100,000 bytes over the cap means many events have to be trimmed, not just one.
    for (int index = 0; bytes < DiagnosticLogService::maximumBufferBytes + 100'000; ++index) {
        stored.push_back({QUuid::createUuid(),
                          dateFromSecondsSince1970(start - 50'000 + index),
                          DiagnosticLogLevel::info,
                          DiagnosticLogCategory::thermal,
                          std::to_string(index) + repeated("m", 400),
                          {}});
        bytes += DiagnosticLogService::encodedBuffer({stored.back()}).size(); // with its separator
    }
    directory.write("Torrivane/diagnostic-events.json", DiagnosticLogService::encodedBuffer(stored));
    ASSERT_GT(fileContents(bufferPath()).size(), DiagnosticLogService::maximumBufferBytes);

    auto service = makeService();
    service->configure(true);
    const auto events = service->events();
    // Guards against the easy wrong result, an oversized file that loads as empty, which the
    // comparisons below would accept because they only look at what was kept.
    ASSERT_GT(events.size(), stored.size() / 2) << "the stored events were lost";
    // All but the "enabled" event that configuring added at the end.
    const std::size_t kept = events.size() - 1;
    EXPECT_LT(kept, stored.size()) << "the oldest are trimmed";
    // What was kept must match the tail of the stored list: with 10 stored and 8 kept, the third
    // to the tenth.
    EXPECT_TRUE(std::equal(events.begin(), events.end() - 1, stored.end() - static_cast<std::ptrdiff_t>(kept)))
        << "the newest are kept in their order";
    EXPECT_EQ(events.back().message, "Diagnostic logs enabled");
    service->flush();
    EXPECT_LE(fileContents(bufferPath()).size(), DiagnosticLogService::maximumBufferBytes);
    // A file a little over the cap is trimmed in place and not set aside, unlike the far larger
    // one in the next test.
    EXPECT_FALSE(std::filesystem::exists(bufferPath().string() + ".corrupt"));
}

TEST_F(DiagnosticLogServiceTest, ABufferFileFarBeyondTheCapIsSetAsideNotDropped) {
    // Apart from its size this is valid JSON for an empty list, so size alone is the reason for
    // setting it aside.
    const std::string huge = "[" + std::string(4 * DiagnosticLogService::maximumBufferBytes, ' ') + "]";
    directory.write("Torrivane/diagnostic-events.json", huge);
    auto service = makeService();
    service->configure(true);
    EXPECT_THAT(messages(service->events()), ElementsAre("Diagnostic logs enabled"));
    service->flush();
    EXPECT_THAT(messages(storedEvents()), ElementsAre("Diagnostic logs enabled"));
    // The events look the same as after an empty buffer, so this copy is the only sign that the
    // old file was not simply overwritten. It must hold the same bytes.
    EXPECT_EQ(fileContents(bufferPath().string() + ".corrupt"), huge) << "kept where the user can find it";
}

TEST_F(DiagnosticLogServiceTest, BufferThatDoesNotDecodeLoadsAsEmpty) {
    const std::string valid = R"({"category": "app", "id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "level": "info", "message": "Kept", "metadata": {"kind": "critical"}, "timestamp": "2024-05-01T10:00:00Z"})";
    // Replaces the first match and wraps the event in an array. The text to replace must occur in
    // the valid event, or the replacement throws and the test fails.
    auto withMember = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return "[" + text + "]";
    };
    struct Case {
        const char* name;
        std::string contents;
    };
    // Names of levels are matched with their case, so "Info" is unknown. A date of the right shape
    // must also exist, so 30 February is refused. The deeply nested case would exhaust the stack
    // of a parser that calls itself for each bracket.
    const std::vector<Case> cases = {
        {"unknown category", withMember(R"("app")", R"("noise")")},
        {"unknown level", withMember(R"("info")", R"("Info")")},
        {"missing metadata", withMember(R"("metadata": {"kind": "critical"}, )", "")},
        {"metadata value not a string", withMember(R"("critical")", "3")},
        {"id not a UUID", withMember("0F8FAD5B-D9CB-469F-A165-70867728950E", "not-a-uuid")},
        {"timestamp not a date", withMember("2024-05-01T10:00:00Z", "2024-02-30T10:00:00Z")},
        {"message a number", withMember(R"("Kept")", "42")},
        {"not an array", valid},
        {"truncated", "[" + valid},
        {"empty file", ""},
        {"invalid UTF-8", withMember("Kept", "K\xFF")},
        {"deeply nested", repeated("[", 200'000) + repeated("]", 200'000)},
        {"larger than any buffer", "[" + std::string(DiagnosticLogService::maximumBufferBytes, ' ') + "]"},
    };
    // The valid form itself loads, so each case fails for its own reason.
    ASSERT_TRUE(DiagnosticLogService::decodedBuffer("[" + valid + "]").has_value());
    for (const auto& testCase : cases) {
        directory.write("Torrivane/diagnostic-events.json", testCase.contents);
        // A new service for each case, destroyed at the end of the pass, so nothing it still has
        // to write can land on the next case's file.
        auto service = makeService();
        service->configure(true);
        EXPECT_THAT(messages(service->events()), ElementsAre("Diagnostic logs enabled")) << testCase.name;
        service->flush();
        // The unreadable contents are replaced by a buffer that decodes, so the next launch does
        // not meet the same problem.
        EXPECT_THAT(messages(storedEvents()), ElementsAre("Diagnostic logs enabled")) << testCase.name;
    }
}

TEST_F(DiagnosticLogServiceTest, AcceptsAnyValidJsonOfTheEventForm) {
    // Differs from what the service writes in spacing, member order, a lower-case identifier, a
    // time zone offset and an unknown member; none of these may cost the event.
    directory.write("Torrivane/diagnostic-events.json", R"([{"timestamp":"2024-05-01T12:00:00+02:00",
        "metadata":{},"message":"Compact","level":"error","id":"0f8fad5b-d9cb-469f-a165-70867728950e",
        "category":"updates","extra":true}])");
    now = dateFromSecondsSince1970(start);
    auto service = makeService();
    service->configure(true);
    const auto events = service->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, "Compact");
    EXPECT_EQ(secondsSince1970(events[0].timestamp), 1'714'557'600); // 10:00 UTC
    // Case does not matter when an identifier is read, and its text form is always upper-case.
    EXPECT_EQ(uuidText(events[0].id), "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

// An outside reader checks the format, so a mistake shared by the service's encoder and decoder
// would still be noticed. The test needs python3 on the search path.
TEST_F(DiagnosticLogServiceTest, FileIsReadByPythonsJsonReader) {
    auto service = makeService();
    service->configure(true);
    service->log(DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal, "Thermal level changed",
                 {{"level", "serious"}, {"name", "Caf\xC3\xA9 \"quoted\""}});
    service->flush();

    QProcess tool;
    tool.start("python3", {"-m", "json.tool", QString::fromStdString(bufferPath().string())});
    // False if the program could not be started or ran longer than 30 seconds, so the exit code
    // below is only read from a finished run.
    ASSERT_TRUE(tool.waitForFinished(30'000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    // The script compares the exact set of members, so a member added to the event format has to
    // be added here too. It also holds the file to upper-case identifiers and to whole seconds in
    // UTC.
    const char* check = R"(
import json, re, sys, uuid
events = json.load(open(sys.argv[1], encoding="utf-8"))
assert isinstance(events, list) and len(events) == 2, events
for event in events:
    assert sorted(event) == ["category", "id", "level", "message", "metadata", "timestamp"], event
    assert str(uuid.UUID(event["id"])).upper() == event["id"], event
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", event["timestamp"]), event
assert events[1]["metadata"] == {"level": "serious", "name": "Caf\u00e9 \"quoted\""}, events[1]
assert events[1]["level"] == "warning" and events[1]["category"] == "thermal"
)";
    QProcess python;
    python.start("python3", {"-c", check, QString::fromStdString(bufferPath().string())});
    ASSERT_TRUE(python.waitForFinished(30'000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST_F(DiagnosticLogServiceTest, WriteFailureGoesToTheSystemLogAndRecordingContinues) {
    // A plain file with the folder's name makes it impossible to create the folder, so each write
    // fails without any injected fault.
    directory.write("Torrivane", "a file where the folder should be");
    auto service = makeService();
    service->configure(true);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "Still recorded");
    service->flush();

    EXPECT_THAT(messages(service->events()), ElementsAre("Diagnostic logs enabled", "Still recorded"));
    const auto lines = systemLog.lines();
    ASSERT_FALSE(lines.empty());
    // The flush waits for the last attempt to write, so its failure is the newest line, after the
    // one for "Still recorded".
    EXPECT_EQ(lines.back().text, "Diagnostic buffer persistence failed");
    EXPECT_EQ(lines.back().level, SystemLogLevel::error);
    EXPECT_EQ(lines.back().category, "app");
}

// The file is written off the caller's thread; what it holds in the end is
// what was recorded, and nothing written late undoes a clear.
TEST_F(DiagnosticLogServiceTest, WritesOffTheCallerStayInOrder) {
    struct Case {
        const char* name;
        // Takes the pointer itself by reference, so that the "destroyed" case can end the service
        // and leave the pointer empty.
        void (*finish)(std::unique_ptr<DiagnosticLogService>&);
        bool fileRemains;
    };
    const Case cases[] = {
        {"flushed", [](std::unique_ptr<DiagnosticLogService>& service) { service->flush(); }, true},
        {"destroyed", [](std::unique_ptr<DiagnosticLogService>& service) { service.reset(); }, true},
        {"cleared", [](std::unique_ptr<DiagnosticLogService>& service) { service->clear(); }, false},
        {"switched off", [](std::unique_ptr<DiagnosticLogService>& service) { service->configure(false); }, false},
    };
    for (const auto& testCase : cases) {
        // Removes what the case before left, or the two cases that expect a file could pass on an
        // old one. That service is already destroyed, so it can no longer write.
        std::filesystem::remove(bufferPath());
        auto service = makeService();
        service->configure(true);
        // Many events in quick succession make it likely that writes are still waiting when the
        // finishing step runs.
        for (int index = 0; index < 200; ++index) {
            service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal, "Event " + std::to_string(index),
                         {{"index", std::to_string(index)}});
        }
        // Copied before the finishing step, because afterwards the service may be gone or its list
        // emptied.
        const auto events = service->events();
        testCase.finish(service);
        if (testCase.fileRemains) {
            // Destroying the service must save what is still waiting, just as a flush does.
            EXPECT_EQ(fileContents(bufferPath()), DiagnosticLogService::encodedBuffer(events)) << testCase.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(bufferPath())) << testCase.name;
        }
        if (service) {
            // If a write queued before the clear were still waiting, this flush would carry it out
            // and bring the file back. The "destroyed" case has no service left to ask.
            service->flush();
            EXPECT_EQ(std::filesystem::exists(bufferPath()), testCase.fileRemains) << testCase.name;
        }
    }
}

TEST_F(DiagnosticLogServiceTest, ReloadingReadsWhatThisServiceWroteLast) {
    auto service = makeService();
    service->configure(true);
    service->log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "Pending");
    service->configure(true); // reads the file while its last write may be on its way
    // Reading the file too early would lose "Pending", and adding the file to the list in memory
    // would show events twice; each must appear once and in order.
    EXPECT_THAT(messages(service->events()),
                ElementsAre("Diagnostic logs enabled", "Pending", "Diagnostic logs enabled"));
}

TEST_F(DiagnosticLogServiceTest, SupportIdentifierIsCreatedOnceAndAnEmptyOneIsReplaced) {
    auto service = makeService();
    // The identifier works on a service that was never configured, so it does not depend on the
    // log being on.
    const std::string first = service->supportID();
    EXPECT_TRUE(uuidFromText(first).has_value()) << first;
    EXPECT_EQ(uuidText(*uuidFromText(first)), first) << "stored upper-case";
    EXPECT_EQ(defaults.string(DiagnosticLogService::supportIDKey), first);
    // A second service finds the same identifier through the shared defaults.
    EXPECT_EQ(makeService()->supportID(), first);

    struct Case {
        const char* name;
        UserDefaultsValue stored;
        bool replaced;
    };
    // Only a missing, empty or non-text value is replaced. A text that is not a UUID is kept as it
    // stands, so "support-7" survives.
    const std::vector<Case> cases = {
        {"empty text", std::string(), true},
        {"not a text", std::int64_t{7}, true},
        {"any other text", std::string("support-7"), false},
    };
    for (const auto& testCase : cases) {
        // Changed behind the back of a service that has already given out an identifier; it must
        // look at the defaults again and not repeat the earlier answer.
        defaults.set(DiagnosticLogService::supportIDKey, testCase.stored);
        const std::string identifier = service->supportID();
        if (testCase.replaced) {
            EXPECT_TRUE(uuidFromText(identifier).has_value()) << testCase.name;
            EXPECT_EQ(defaults.string(DiagnosticLogService::supportIDKey), identifier) << testCase.name;
            // Asking again returns the replacement and does not create another.
            EXPECT_EQ(service->supportID(), identifier) << testCase.name;
        } else {
            EXPECT_EQ(identifier, "support-7") << testCase.name;
        }
    }
}

TEST(DiagnosticLogDates, Iso8601TextAndParsing) {
    EXPECT_EQ(iso8601Text(dateFromSecondsSince1970(0)), "1970-01-01T00:00:00Z");
    // Fractions are cut off towards the past, not rounded: 0.999 seconds do not reach the next
    // second.
    EXPECT_EQ(iso8601Text(dateFromSecondsSince1970(1'714'560'000.999)), "2024-05-01T10:40:00Z");
    // Before 1970 this matters more: half a second before the epoch belongs to 23:59:59, while
    // cutting towards zero would give midnight.
    EXPECT_EQ(iso8601Text(dateFromSecondsSince1970(-0.5)), "1969-12-31T23:59:59Z");
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // An offset is subtracted, so 12:40 at +02:00 is 10:40 UTC, and a fraction is kept. 29
    // February is accepted for 2024 and refused for 2023. Hour 24, a missing zone, a space in
    // place of the T, trailing text and an offset without its colon are refused too.
    const std::vector<Case> cases = {
        {"2024-05-01T10:40:00Z", 1'714'560'000},
        {"2024-05-01T12:40:00+02:00", 1'714'560'000},
        {"2024-05-01T10:40:00.5Z", 1'714'560'000.5},
        {"2024-02-29T00:00:00Z", 1'709'164'800},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T10:40:00", std::nullopt},
        {"2024-05-01 10:40:00Z", std::nullopt},
        {"2024-05-01T10:40:00Zx", std::nullopt},
        {"2024-05-01T10:40:00+0200", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto date = dateFromISO8601(testCase.text);
        // Stops at a mismatch, so below a parsed date is sure to have an expected value to compare
        // with.
        ASSERT_EQ(date.has_value(), testCase.seconds.has_value()) << testCase.text;
        if (date) {
            EXPECT_DOUBLE_EQ(secondsSince1970(*date), *testCase.seconds) << testCase.text;
        }
    }
}

} // namespace
} // namespace torrivane
