// /proc/<pid>/stat, status, cgroup and the exe link's target on any bytes.
#include "FuzzSupport.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"

using namespace torrivane;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzzing::text(data, size);
    if (const auto fields = ProcfsProcessTable::parseStat(text)) {
        // The name points into the line, between its parentheses.
        fuzzing::check(fields->name.data() >= text.data() &&
                           fields->name.data() + fields->name.size() <= text.data() + text.size(),
                       "the name lies inside the line");
        fuzzing::check(fields->parentProcessIdentifier >= 0, "a parent is never negative");
        // The tick counts come straight from the input and may be huge. The results are dropped:
        // the conversions only have to cope with such values.
        ProcfsProcessTable::nanosecondsFromTicks(fields->userTicks, 100);
        ProcfsProcessTable::nanosecondsFromTicks(fields->startTicks, 1);
        // The whole input and its second half serve as the two longer texts. size / 2 is never
        // past the end, so substr cannot throw, even on empty input.
        const std::string longer = ProcfsProcessTable::longerName(fields->name, text, text.substr(size / 2));
        fuzzing::check(longer.empty() || longer.starts_with(fields->name), "a longer name extends the short one");
    }
    ProcfsProcessTable::parseEffectiveUserIdentifier(text);
    ProcfsProcessTable::parseBootTime(text);
    // The kernel adds " (deleted)" to the link of a removed program, so the result may be cut at
    // the end but not changed elsewhere. An empty result passes too.
    const auto executable = ProcfsProcessTable::executableFromLink(text);
    fuzzing::check(text.starts_with(executable), "the executable is the start of the link's target");
    if (const auto identifier = LinuxApplicationDirectory::sandboxApplicationIdentifier(text)) {
        fuzzing::check(!identifier->empty() && identifier->find('/') == std::string::npos, "a sandbox id is one name");
    }
    return 0;
}
