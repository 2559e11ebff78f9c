#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torrivane {

// The ratio that turns the table's CPU time units into nanoseconds:
// nanoseconds = units * numerator / denominator. Both 0 when it is unknown.
struct ProcessTimebase {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;

    bool operator==(const ProcessTimebase&) const = default;
};

// value * numerator / denominator in integer arithmetic, exact where the
// result fits and saturating where it does not; denominator 0 gives 0.
constexpr std::uint64_t scaledTime(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator) {
    if (denominator == 0) {
        return 0;
    }
    // value = quotient * denominator + remainder, so the product never needs
    // more than 64 bits unless the result itself does not fit.
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t quotient = value / denominator;
    const std::uint64_t remainder = value % denominator;
    std::uint64_t whole = 0;
    std::uint64_t part = 0;
    if (__builtin_mul_overflow(quotient, numerator, &whole) || __builtin_mul_overflow(remainder, numerator, &part)) {
        return largest;
    }
    std::uint64_t result = 0;
    return __builtin_add_overflow(whole, part / denominator, &result) ? largest : result;
}

// One process as the table sees it at one moment: what may change while it
// runs, including what tells that it changed its user or runs another program.
struct ProcessTaskInformation {
    // Set on processes of the system itself (kernel threads), which run no
    // program file.
    static constexpr std::uint32_t systemProcessFlag = 1;

    std::int32_t parentProcessIdentifier = 0;
    std::uint32_t flags = 0;
    // The kernel's short command name, raw bytes; the kernel cuts it to 15 bytes.
    std::string shortName;
    // Total CPU time in user mode and in the kernel, in timebase units.
    std::uint64_t totalUserTime = 0;
    std::uint64_t totalSystemTime = 0;
    // Start time since 1970; seconds 0 when it is not known.
    std::uint64_t startSeconds = 0;
    std::uint32_t startMicroseconds = 0;
    // The effective user now (a process may change it while it runs).
    std::uint32_t userIdentifier = 0;
    // Where the program's code lies; both change when the process runs
    // another program (exec). 0 when unknown, and constant where the table
    // may not look.
    std::uint64_t codeStart = 0;
    std::uint64_t codeEnd = 0;

    bool operator==(const ProcessTaskInformation&) const = default;
};

// One process of a sweep.
struct ProcessTaskEntry {
    std::int32_t processIdentifier = 0;
    ProcessTaskInformation task;

    bool operator==(const ProcessTaskEntry&) const = default;
};

// Reads every process's task information, sweep after sweep, keeping between
// sweeps what makes the next one cheaper. One caller at a time; it must not
// outlive the table that made it.
class ProcessSweep {
public:
    virtual ~ProcessSweep() = default;

    // Every process id >= 1 whose task information could be read, in
    // increasing id order, each once. `entries` is overwritten; its storage
    // (the names' too) serves again, so a steady sweep allocates nothing.
    virtual void read(std::vector<ProcessTaskEntry>& entries) = 0;
};

class ProcessTable;

// The sweep any table can make: the list, then each process's task information.
class ListedProcessSweep final : public ProcessSweep {
public:
    explicit ListedProcessSweep(const ProcessTable& table) : table_(table) {}
    void read(std::vector<ProcessTaskEntry>& entries) override;

private:
    const ProcessTable& table_;
};

// The machine's process list with each process's task information: what the
// process CPU sampler expects of the platform. Calls may come from any thread.
// A process may end at any moment; every call then simply gives nothing.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // Every process (not thread) id >= 1; empty when the list cannot be read.
    virtual std::vector<std::int32_t> processIdentifiers() const = 0;

    // Cheap enough to call for every process at every sample.
    virtual std::optional<ProcessTaskInformation> taskInformation(std::int32_t processIdentifier) const = 0;

    // The full name where the short command name was cut; empty otherwise.
    // Raw bytes. Costlier: callers keep it while the process runs one
    // program. `task` is the task information just read, `executablePath`
    // what `executablePath` gave for the process.
    virtual std::string fullName(std::int32_t processIdentifier, const ProcessTaskInformation& task,
                                 const std::optional<std::string>& executablePath) const = 0;

    // The executable's path as raw bytes; nothing for kernel threads and
    // processes that may not be inspected.
    virtual std::optional<std::string> executablePath(std::int32_t processIdentifier) const = 0;

    virtual ProcessTimebase timebase() const = 0;

    // A sweep over this table, for a caller that reads every process again
    // and again.
    virtual std::unique_ptr<ProcessSweep> makeSweep() const { return std::make_unique<ListedProcessSweep>(*this); }
};

inline void ListedProcessSweep::read(std::vector<ProcessTaskEntry>& entries) {
    auto identifiers = table_.processIdentifiers();
    std::erase_if(identifiers, [](std::int32_t identifier) { return identifier < 1; });
    std::sort(identifiers.begin(), identifiers.end());
    identifiers.erase(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
    std::size_t count = 0;
    for (const auto identifier : identifiers) {
        auto task = table_.taskInformation(identifier);
        if (!task) {
            continue;
        }
        if (count == entries.size()) {
            entries.emplace_back();
        }
        entries[count].processIdentifier = identifier;
        entries[count].task = std::move(*task);
        ++count;
    }
    entries.resize(count);
}

} // namespace torrivane
