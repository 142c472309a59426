#pragma once

#include "notify/message.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

/// The e-mail of a message (RFC 5322 with MIME, lines ending in CR LF): Date, From, To,
/// Subject (encoded per RFC 2047 when it is not plain ASCII), Auto-Submitted, and the text
/// as UTF-8 in base64, which no mail server's limits on lines or 8-bit data can break.
std::string MailText(const Message& message, const std::string& from,
                     const std::vector<std::string>& to, std::chrono::system_clock::time_point date);

/// bytes in base64 (RFC 4648), without line breaks.
std::string Base64(std::string_view bytes);
