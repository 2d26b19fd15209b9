#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sandbox/spv_message.h"

namespace tarvokin::sandbox {

// The "FACTURA PRIMITA" messages the demo company receives from a handful of suppliers, made at
// an even pace: `count` over 58 days. A series is anchored at the moment it began: its first
// `count` messages are spread over the 58 days before the anchor, and more follow at the same
// pace for as long as the series is kept. Message k of a series is made at a fixed moment and
// its id, upload index, number, amounts and XML follow from its sequence number alone, so a
// message keeps who it is as long as the series is kept (RealisticState keeps it with its state).
// Not thread-safe: the owner serialises calls.
class ReceivedInvoices {
public:
    static constexpr std::uint64_t firstMessageId = 3000900001;
    static constexpr std::uint64_t firstUploadIndex = 5000900001;
    // Messages older than this are forgotten; ANAF's lists reach 60 days back.
    static constexpr std::chrono::milliseconds kept{std::chrono::hours(24 * 90)};

    struct Series {
        std::string companyCif;
        int count = 0; // per 58 days
        std::int64_t anchorMillis = 0;
        std::uint64_t firstSequence = 0; // of message 0; ids and indexes count from it
    };

    // `stored` when it was made for the same company and count; otherwise a new series anchored
    // at `nowMillis`, numbered after every message `stored` had made by then.
    static Series continuing(const std::optional<Series> &stored, const std::string &companyCif,
                             int count, std::int64_t nowMillis);

    ReceivedInvoices() = default;
    // The messages of `series` made within `kept` before `nowMillis`, and none later.
    ReceivedInvoices(Series series, std::int64_t nowMillis);

    const Series &series() const { return series_; }
    // Adds the messages made by `nowMillis` and forgets those older than `kept`; a message once
    // forgotten is not made again, even for an earlier `nowMillis`.
    void advance(std::int64_t nowMillis);
    // Oldest first, so ids ascend.
    const std::deque<SpvMessage> &messages() const { return messages_; }
    const SpvMessage *find(std::uint64_t id) const;

private:
    // When message k of `series` is made; `series.count` must be above 0.
    static std::int64_t madeAt(const Series &series, std::uint64_t k);
    // The first message of `series` made after `millis`; `series.count` must be above 0.
    static std::uint64_t firstAfter(const Series &series, std::int64_t millis);
    SpvMessage make(std::uint64_t k) const;

    Series series_;
    std::uint64_t next_ = 0; // the next message to make
    std::deque<SpvMessage> messages_;
};

} // namespace tarvokin::sandbox
