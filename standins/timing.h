#pragma once

// Every pacing and time-out value of the stand-in tools, kept together so that the
// speed of a whole check can be tuned in one place.

#include <chrono>
#include <cstddef>

namespace standin {

using Millis = std::chrono::milliseconds;

// ping.exe: number of echo requests, and the payload each one carries.
inline constexpr int kPingCount = 4;
inline constexpr std::size_t kPingPayloadSize = 32;
// The next echo request goes out as soon as the previous one is answered, and at the
// latest this long after the previous one was sent.
inline constexpr Millis kPingPacing{250};
// A request with no answer this long after it was sent counts as timed out.
inline constexpr Millis kPingTimeout{1000};

// nslookup.exe: each DNS query waits this long for an answer, and is sent this often.
inline constexpr Millis kDnsTryTimeout{2000};
inline constexpr int kDnsTries = 2;

// cmd: how long the interpreter waits for a first input line before it shows its first
// prompt on its own. A line that arrives within it is echoed in the same write as the
// prompt, so a reader never sees a bare prompt before the command.
inline constexpr Millis kFirstInputWait{50};

}  // namespace standin
