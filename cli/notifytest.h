#pragma once

#include "cli/notifyoptions.h"

#include <memory>

class ISender;

/// --notify-test: sends the test message to every channel of the notifications file at
/// once and prints one line per channel, in the file's order: "CHANNEL: sent" or
/// "CHANNEL: not sent: WHY". Returns the exit status: 0 when every channel took it, 1
/// when some did not, 2 when the file cannot be used or names no channel.
int RunNotifyTest(const NotifyChoices& choices, std::shared_ptr<ISender> sender);
