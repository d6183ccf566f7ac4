// The replay file: a plain header (readable before anything is unpacked) and a zlib-packed body
// whose frame times and inputs are delta coded column by column. Reading never trusts the file:
// every count is bounded before memory is taken and every value is checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/replay.h"

inline constexpr uint8_t kReplayFormat = 1;

enum class ReplayError : uint8_t {
    None,
    NotReplay,      // no replay magic
    UnknownFormat,  // a replay of another file format
    Truncated,      // ends before its own sizes say it does
    TooLarge,       // a count or size past the bounds of replay.h
    Corrupt,        // the packed body does not unpack to what the header says
    BadValue,       // a value the game cannot produce (non-finite, out of range, out of order)
    TrailingBytes,  // bytes after the end
};

std::string EncodeReplay(const Replay& replay);
// Fills `replay` on success; on failure `replay` is unspecified and `detail` (when given) says
// which field was bad.
ReplayError DecodeReplay(std::string_view bytes, Replay& replay, std::string* detail = nullptr);
// One line for a person: "truncated file", ...
const char* DescribeReplayError(ReplayError error);
