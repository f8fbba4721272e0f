#pragma once
// The answer of one command in what the module sends after it was written.
// A module that echoes sends the command back before it answers, so what
// stands before that echo (the late answer of an earlier command, an
// unsolicited line such as RING or +CREG:) is no answer to it. A module
// that does not echo (it refused ATE1, or the user typed ATE0) sends its
// answer alone: nothing then tells it from what came before, and the whole
// read is taken, as it always was.

#include <cstdint>
#include <string>
#include <string_view>

#include "AtLink.h"

// Where the last echo of command (as written, its CR included) begins in
// read; npos when read holds none. The last: an earlier command with the
// same text may have sent its echo late too.
size_t FindOwnEcho(std::string_view read, std::string_view command);

// What answers command in read: the bytes after its last echo, or the whole
// read when it holds no echo.
std::string_view OwnAnswer(std::string_view read, std::string_view command);

// How long a result standing in the unread bytes without the echo before it
// waits for the echo that would make it the answer of an earlier command.
inline constexpr uint32_t kEchoGraceMs = 100;

// Right after command was written: waits up to ms for its echo and reads
// everything up to the end of the last echo in, so that the waits and reads
// that follow see only what answers it. A module that does not echo is known
// by a result (a final or error result of either form) that stands in the
// unread bytes with no echo before it and none after it within kEchoGraceMs:
// then nothing is read. Returns what was read (empty without the echo), for
// the terminal's panes.
std::string ReadThroughEcho(IAtLink& link, std::string_view command, uint32_t ms);

// What is left of ms since the link's time `since`.
uint32_t MsLeft(IAtLink& link, uint64_t since, uint32_t ms);
