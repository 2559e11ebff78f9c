#include "app/DiagnosticLogBuffer.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

namespace torrivane {

namespace {

constexpr std::string_view separator = ",\n";

// Dropped pieces are cut from the block once they are this large and a
// quarter of it: each cut copies the block once.
constexpr std::size_t smallestCut = 64 * 1024;

// One event as it stands inside the pretty-printed array: every line indented
// one level, exactly as the array's own encoding would place it.
void appendPiece(std::string& block, const DiagnosticLogEvent& event) {
    const std::string object = encodedDiagnosticLogEvent(event).dump(4);
    block.append("    ");
    for (const char character : object) {
        block.push_back(character);
        if (character == '\n') {
            block.append("    ");
        }
    }
}

} // namespace

void DiagnosticLogBuffer::append(DiagnosticLogEvent event) {
    Entry entry{secondsSince1970(event.timestamp), 0, nullptr};
    const std::size_t before = block_.size();
    try {
        appendPiece(block_, event);
        entry.bytes = block_.size() - before;
        block_.append(separator);
        pieceBytes_ += entry.bytes;
    } catch (const nlohmann::json::exception&) {
        block_.resize(before);
        entry.unencoded = std::make_unique<const DiagnosticLogEvent>(std::move(event));
        ++unencodedEvents_;
    }
    entries_.push_back(std::move(entry));
}

void DiagnosticLogBuffer::dropFirst() {
    const Entry& first = entries_.front();
    if (first.unencoded) {
        --unencodedEvents_;
    } else {
        start_ += first.bytes + separator.size();
        pieceBytes_ -= first.bytes;
    }
    entries_.pop_front();
    compactIfWorthIt();
}

void DiagnosticLogBuffer::dropEarlierThan(double cutoff) {
    const auto expired = [cutoff](const Entry& entry) { return entry.timestamp < cutoff; };
    // Events arrive in time order, so the expired ones are usually the oldest.
    while (!entries_.empty() && expired(entries_.front())) {
        dropFirst();
    }
    if (std::none_of(entries_.begin(), entries_.end(), expired)) {
        return;
    }
    DiagnosticLogBuffer kept;
    kept.block_.reserve(block_.size() - start_);
    std::size_t offset = start_;
    for (auto& entry : entries_) {
        const std::size_t piece = entry.unencoded ? 0 : entry.bytes + separator.size();
        if (!expired(entry)) {
            kept.block_.append(block_, offset, piece);
            kept.pieceBytes_ += entry.unencoded ? 0 : entry.bytes;
            kept.unencodedEvents_ += entry.unencoded ? 1 : 0;
            kept.entries_.push_back(std::move(entry));
        }
        offset += piece;
    }
    *this = std::move(kept);
}

void DiagnosticLogBuffer::clear() {
    *this = DiagnosticLogBuffer();
}

std::size_t DiagnosticLogBuffer::encodedLength() const {
    // "[\n", the pieces separated by ",\n", "\n]"; an empty array is "[]".
    return entries_.empty() ? 2 : 4 + pieceBytes_ + separator.size() * (entries_.size() - 1);
}

std::string DiagnosticLogBuffer::encoded() const {
    if (!isEncodable()) {
        return {};
    }
    if (entries_.empty()) {
        return "[]";
    }
    std::string data;
    data.reserve(encodedLength());
    data.append("[\n");
    data.append(block_, start_, block_.size() - start_ - separator.size());
    data.append("\n]");
    return data;
}

std::vector<DiagnosticLogEvent> DiagnosticLogBuffer::events() const {
    std::vector<DiagnosticLogEvent> events;
    events.reserve(entries_.size());
    std::size_t offset = start_;
    for (const auto& entry : entries_) {
        if (entry.unencoded) {
            events.push_back(*entry.unencoded);
            continue;
        }
        // A piece is this buffer's own encoding of a valid event, so it
        // decodes; the file keeps whole seconds, the buffer the exact time.
        const std::string_view piece = std::string_view(block_).substr(offset, entry.bytes);
        auto decoded = decodedDiagnosticLogEvent(nlohmann::json::parse(piece.begin(), piece.end()));
        decoded->timestamp = dateFromSecondsSince1970(entry.timestamp);
        events.push_back(std::move(*decoded));
        offset += entry.bytes + separator.size();
    }
    return events;
}

void DiagnosticLogBuffer::compactIfWorthIt() {
    if (entries_.empty()) {
        clear();
        return;
    }
    if (start_ < smallestCut || start_ < (block_.size() - start_) / 4) {
        return;
    }
    // A new block of the exact size, so that the old one's memory goes back.
    std::string block;
    block.reserve(block_.size() - start_);
    block.append(block_, start_);
    block_ = std::move(block);
    start_ = 0;
}

} // namespace torrivane
