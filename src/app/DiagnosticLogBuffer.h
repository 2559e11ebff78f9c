#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DiagnosticLogEvent.h"

namespace torrivane {

// The diagnostic events in the form the buffer file holds them. A full buffer
// holds thousands of events for as long as the program runs, so each is kept
// as its piece of the file (its encoding, indented as an element of the
// pretty-printed array) in one block shared by all, beside its exact time;
// the event itself is kept only when it cannot be encoded. The file's bytes
// are then the block as it is, and its length is known from the sizes alone.
class DiagnosticLogBuffer {
public:
    DiagnosticLogBuffer() = default;
    DiagnosticLogBuffer(DiagnosticLogBuffer&&) noexcept = default;
    DiagnosticLogBuffer& operator=(DiagnosticLogBuffer&&) noexcept = default;

    void append(DiagnosticLogEvent event);
    void dropFirst();
    // Drops every event whose time (seconds since 1970) is before `cutoff`.
    void dropEarlierThan(double cutoff);
    // Empty, and the memory given back.
    void clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // False when an event cannot be encoded: the file is then empty.
    bool isEncodable() const { return unencodedEvents_ == 0; }
    // The length of `encoded()` when every event is encodable.
    std::size_t encodedLength() const;
    // The file's bytes: the events as a pretty-printed JSON array ("[]" when
    // there are none), or nothing at all when one cannot be encoded.
    std::string encoded() const;
    // The events, oldest first, decoded from their pieces.
    std::vector<DiagnosticLogEvent> events() const;

private:
    struct Entry {
        double timestamp = 0;  // seconds since 1970, exact
        std::size_t bytes = 0; // of its piece in the block, without the separator after it
        std::unique_ptr<const DiagnosticLogEvent> unencoded;
    };

    void compactIfWorthIt();

    std::deque<Entry> entries_;
    // The pieces of `entries_` from `start_`, each followed by ",\n"; before
    // `start_` those of dropped events, cut away now and then.
    std::string block_;
    std::size_t start_ = 0;
    std::size_t pieceBytes_ = 0; // of the pieces together, without separators
    std::size_t unencodedEvents_ = 0;
};

} // namespace torrivane
