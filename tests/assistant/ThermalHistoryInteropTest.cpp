// The history file read and written by an independent reader: Python's plistlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "assistant/ThermalHistoryStore.h"
#include "platform/AtomicFile.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using nlohmann::json;

constexpr double baseTime = 1741342272; // 2025-03-07 10:11:12 UTC

// The status of -1 is what a caller sees when the pipe could not be opened or the command did not
// exit by itself, so a test that asserts 0 fails in those cases too.
struct PythonResult {
    int status = -1;
    std::string output;
};

// Runs python3 on `script` with the given file paths (all under the temporary folder, so no quoting surprises).
PythonResult runPython(const testing::TemporaryDirectory& directory, std::string_view script,
                       const std::vector<std::filesystem::path>& arguments) {
    // The script goes under one fixed name, so a second run in the same test reuses it. That works
    // because pclose below waits for the first interpreter to end before this function returns.
    const auto scriptPath = directory.write("script.py", script);
    std::string command = "python3 '" + scriptPath.string() + "'";
    for (const auto& argument : arguments) {
        command += " '" + argument.string() + "'";
    }
    // Error output joins the pipe so that a Python traceback shows up in the assertion message.
    // The price is that a warning printed by a successful run would land in the text that is later
    // parsed as JSON.
    command += " 2>&1";
    PythonResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t count = 0;
    // The pipe is drained to its end before pclose, since a script whose reader went away early
    // could fail while printing. The bytes are appended by count, because fread adds no
    // terminating null.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, count);
    }
    // pclose returns a wait status, not an exit code. A script that raises ends with code 1, and a
    // shell that finds no python3 gives 127; both come out of WEXITSTATUS unchanged.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Prints the property list as JSON in which every value carries its type.
constexpr std::string_view typedDump = R"(
import datetime, json, plistlib, sys

def typed(value):
    if isinstance(value, bool):
        return {"bool": value}
    if isinstance(value, int):
        return {"integer": value}
    if isinstance(value, float):
        return {"real": value}
    if isinstance(value, str):
        return {"string": value}
    if isinstance(value, datetime.datetime):
        return {"date": value.replace(tzinfo=datetime.timezone.utc).timestamp()}
    if isinstance(value, list):
        return {"array": [typed(item) for item in value]}
    if isinstance(value, dict):
        return {"dict": {key: typed(item) for key, item in value.items()}}
    return {"unexpected": repr(value)}

with open(sys.argv[1], "rb") as source:
    print(json.dumps(typed(plistlib.load(source, fmt=plistlib.FMT_XML))))
)";

// The type name around the number carries the check: nlohmann::json treats 5 and 5.0 as equal, so
// without the wrapper a real written where an integer belongs would go unnoticed. The nested
// braces make an object because the inner pair starts with a string.
json integer(std::int64_t value) {
    return {{"integer", value}};
}
json real(double value) {
    return {{"real", value}};
}
json text(const std::string& value) {
    return {{"string", value}};
}
// The script reads the plist date as UTC before it takes the timestamp. The comparison therefore
// does not depend on the time zone of the machine that runs the test.
json date(double seconds) {
    return {{"date", seconds}};
}
// The arguments follow the order of the brace initialisers used for the samples. The script asks
// for bool before int, as a Python bool is also an int and would otherwise be reported as
// "integer".
json flags(bool external, bool clamshell, bool power, bool lowPower, bool sustained, bool indexing) {
    return {{"dict",
             {{"hasExternalDisplay", {{"bool", external}}},
              {"isProbableClamshell", {{"bool", clamshell}}},
              {"isExternalPowerConnected", {{"bool", power}}},
              {"isLowPowerModeEnabled", {{"bool", lowPower}}},
              {"isSustainedPressure", {{"bool", sustained}}},
              {"isIndexingOrSetupLikely", {{"bool", indexing}}}}}};
}

TEST(ThermalHistoryInterop, PlistlibReadsEveryKeyAndTypeTheStoreWrites) {
    testing::TemporaryDirectory directory;
    // The parent folder does not exist yet, so the first record has to create it.
    const auto file = directory.path() / "Torrivane" / "thermal-history.plist";
    ThermalHistoryStore store(file, GregorianCalendar("UTC"));
    // The label mixes what XML treats specially: a carriage return, a tab, markup characters and a
    // four-byte UTF-8 character. A raw carriage return would be read back as a line feed, so the
    // store has to write it in escaped form for the comparison to hold.
    const std::string label = "Build\rer\t&<\xF0\x9F\x94\xA5>";
    // The label is passed with a leading "/opt/" and expected without it, since the last path
    // component is what gets stored. The flags here alternate, and the second sample has them
    // inverted, so each flag is seen as true and as false.
    store.record(ThermalHistorySample(dateFromSecondsSince1970(baseTime + 0.75), ThermalLevel::serious, 72, 63.5, 91.25,
                                      "/opt/" + label, std::string("com.example.builder"),
                                      {true, false, true, false, true, false}));
    // The missing CPU, temperature and bundle values must leave their keys out of the file. The
    // control character U+0001 cannot appear in XML 1.0, so it is expected back as U+FFFD.
    store.record(ThermalHistorySample(dateFromSecondsSince1970(baseTime + 5.5), ThermalLevel::critical, 97,
                                      std::nullopt, std::nullopt, std::string("ctl\x01x"), std::nullopt,
                                      {false, true, false, true, false, true}));

    const auto result = runPython(directory, typedDump, {file});
    ASSERT_EQ(result.status, 0) << result.output;
    const json actual = json::parse(result.output);

    // The time given was baseTime + 0.75, and the file holds whole seconds, so the fraction is
    // gone here.
    const json first = {{"dict",
                         {{"measuredAt", date(baseTime)},
                          {"level", integer(2)},
                          {"score", integer(72)},
                          {"globalCPUPercent", real(63.5)},
                          {"temperatureCelsius", real(91.25)},
                          {"topOffenderLabel", text(label)},
                          {"topOffenderBundleIdentifier", text("com.example.builder")},
                          {"contextFlags", flags(true, false, true, false, true, false)}}}};
    const json second = {{"dict",
                          {{"measuredAt", date(baseTime + 5)},
                           {"level", integer(3)},
                           {"score", integer(97)},
                           {"topOffenderLabel", text("ctl\xEF\xBF\xBDx")},
                           {"contextFlags", flags(false, true, false, true, false, true)}}}};
    // The samples land on seconds 0 and 5, so 5 seconds go to "serious", the level of the earlier
    // one. The first sample is the sustained one and the second the critical one, which gives one
    // episode of each kind. The second label has no bundle identifier and so no entry in that
    // dictionary.
    const json summary = {
        {"dict",
         {{"dayIdentifier", text("2025-03-07")},
          {"levelDurations",
           {{"dict", {{"normal", real(0)}, {"fair", real(0)}, {"serious", real(5)}, {"critical", real(0)}}}}},
          {"throttlingEpisodeCount", integer(1)},
          {"criticalEpisodeCount", integer(1)},
          {"topOffenderCounts", {{"dict", {{label, integer(1)}, {"ctl\xEF\xBF\xBDx", integer(1)}}}}},
          {"topOffenderBundleIdentifiers", {{"dict", {{label, text("com.example.builder")}}}}},
          {"updatedAt", date(baseTime + 5)}}}};
    const json expected = {
        {"dict",
         {{"schemaVersion", integer(1)}, {"samples", {{"array", {first, second}}}}, {"todaySummary", summary}}}};
    // The whole tree is compared at once, so an extra key in the file fails the test just as a
    // missing or mistyped one does.
    EXPECT_EQ(actual, expected) << actual.dump(1);
}

// Writes the same history as an XML and as a binary property list.
constexpr std::string_view plistlibWriter = R"(
import datetime, plistlib, sys

flags = {"hasExternalDisplay": True, "isProbableClamshell": False, "isExternalPowerConnected": True,
         "isLowPowerModeEnabled": False, "isSustainedPressure": True, "isIndexingOrSetupLikely": False,
         "laterFlag": True}
history = {
    "schemaVersion": 3,
    "futureKey": [1, 2],
    "samples": [
        {"measuredAt": datetime.datetime(2025, 3, 7, 10, 11, 12), "level": 2, "score": 140,
         "globalCPUPercent": 63.5, "temperatureCelsius": -4.75, "topOffenderLabel": "Caf\u00e9\r\n& <Co>",
         "topOffenderBundleIdentifier": "com.example.cafe", "contextFlags": flags},
        {"measuredAt": datetime.datetime(2025, 3, 7, 10, 11, 17), "level": 0, "score": 3,
         "contextFlags": dict(flags, isSustainedPressure=False)},
    ],
    "todaySummary": {
        "dayIdentifier": "2025-03-07",
        "levelDurations": {"normal": 10.5, "fair": 0.0, "serious": 5.0, "critical": 0.25},
        "throttlingEpisodeCount": -2, "criticalEpisodeCount": 9007199254740993,
        "topOffenderCounts": {"Caf\u00e9\r\n& <Co>": 4, "\U0001F525": 1},
        "topOffenderBundleIdentifiers": {"Caf\u00e9\r\n& <Co>": "com.example.cafe"},
        "updatedAt": datetime.datetime(2025, 3, 7, 10, 11, 17),
    },
}
with open(sys.argv[1], "wb") as target:
    plistlib.dump(history, target, fmt=plistlib.FMT_XML)
with open(sys.argv[2], "wb") as target:
    plistlib.dump(history, target, fmt=plistlib.FMT_BINARY)
)";

TEST(ThermalHistoryInterop, TheStoreReadsWhatPlistlibWrites) {
    testing::TemporaryDirectory directory;
    const auto xmlFile = directory.path() / "xml.plist";
    const auto binaryFile = directory.path() / "binary.plist";
    const auto result = runPython(directory, plistlibWriter, {xmlFile, binaryFile});
    ASSERT_EQ(result.status, 0) << result.output;

    // A raw carriage return in XML reads as a line feed, to plistlib itself too;
    // the binary format keeps it.
    const std::string xmlLabel = "Caf\xC3\xA9\n& <Co>";
    const std::string binaryLabel = "Caf\xC3\xA9\r\n& <Co>";
    // Both formats must decode to the same envelope apart from the line ending in the label. The
    // fields are set one by one to state the raw stored values: decoding is expected to keep a
    // score of 140 and an episode count of -2, without clamping them.
    const auto expectedWith = [](const std::string& label) {
        ThermalHistoryEnvelope expected;
        expected.schemaVersion = 3;
        ThermalHistorySample first;
        first.measuredAt = dateFromSecondsSince1970(baseTime);
        first.level = ThermalLevel::serious;
        first.score = 140; // as stored
        first.globalCPUPercent = 63.5;
        first.temperatureCelsius = -4.75;
        first.topOffenderLabel = label;
        first.topOffenderBundleIdentifier = "com.example.cafe";
        // The "laterFlag" entry in the written flags, like "futureKey" at the top level, has no
        // counterpart here: unknown keys must be skipped and must not make decoding fail.
        first.contextFlags = {true, false, true, false, true, false};
        ThermalHistorySample second;
        second.measuredAt = dateFromSecondsSince1970(baseTime + 5);
        second.level = ThermalLevel::normal;
        second.score = 3;
        second.contextFlags = {true, false, true, false, false, false};
        expected.samples = {first, second};
        ThermalDailySummary summary;
        summary.dayIdentifier = "2025-03-07";
        summary.levelDurations.normal = 10.5;
        summary.levelDurations.serious = 5;
        summary.levelDurations.critical = 0.25;
        summary.throttlingEpisodeCount = -2;
        summary.criticalEpisodeCount = 9007199254740993; // not representable as a double: read as an integer
        summary.topOffenderCounts = {{label, 4}, {"\xF0\x9F\x94\xA5", 1}};
        summary.topOffenderBundleIdentifiers = std::map<std::string, std::string>{{label, "com.example.cafe"}};
        summary.updatedAt = dateFromSecondsSince1970(baseTime + 5);
        expected.todaySummary = summary;
        return expected;
    };

    const auto xmlBytes = AtomicFile::read(xmlFile, ThermalHistoryFile::maximumBytes);
    const auto binaryBytes = AtomicFile::read(binaryFile, ThermalHistoryFile::maximumBytes);
    // Both reads give an optional that is dereferenced next, so the test has to stop here if
    // either is empty.
    ASSERT_TRUE(xmlBytes && binaryBytes);
    // The same call takes both files with no hint about the format, so decode must tell XML from
    // binary by the bytes. A failed decode gives an empty optional, which compares unequal to the
    // expected value.
    EXPECT_EQ(ThermalHistoryFile::decode(*xmlBytes), expectedWith(xmlLabel));
    EXPECT_EQ(ThermalHistoryFile::decode(*binaryBytes), expectedWith(binaryLabel));

    // Recording onto plistlib's file keeps its schema version and its history.
    ThermalHistoryStore store(xmlFile, GregorianCalendar("UTC"));
    // The last stored sample is "normal" at second 5 and the new one is at second 10. The 5
    // seconds between them go to "normal", which rises from 10.5 to 15.5.
    const auto snapshot =
        store.record(ThermalHistorySample(dateFromSecondsSince1970(baseTime + 10), ThermalLevel::fair, 30, std::nullopt,
                                          std::nullopt, std::nullopt, std::nullopt, {}));
    EXPECT_EQ(snapshot.samples.size(), 3u);
    EXPECT_EQ(snapshot.todaySummary.levelDurations.normal, 15.5);
    const auto rewritten = runPython(directory, typedDump, {xmlFile});
    ASSERT_EQ(rewritten.status, 0) << rewritten.output;
    const json actual = json::parse(rewritten.output);
    EXPECT_EQ(actual["dict"]["schemaVersion"], integer(3));
    EXPECT_EQ(actual["dict"]["samples"]["array"][0]["dict"]["topOffenderLabel"], text(xmlLabel));
    // The new sample is "fair", so the critical count must come through the decode and the rewrite
    // unchanged. Passing through a double on the way would turn its last digit into 2.
    EXPECT_EQ(actual["dict"]["todaySummary"]["dict"]["criticalEpisodeCount"], integer(9007199254740993));
    // A file the store cannot decode is moved to this name, so its absence shows that the history
    // was really read and not started afresh.
    EXPECT_FALSE(std::filesystem::exists(xmlFile.string() + ".corrupt"));
}

} // namespace
} // namespace torrivane
