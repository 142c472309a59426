#pragma once

#include <string_view>

// The status page that lanterix-check --listen serves at /, its script and its style,
// built into the program from cli/statuspage/ (cmake/EmbedText.cmake).
extern const std::string_view kStatusPageHtml;
extern const std::string_view kStatusPageScript;
extern const std::string_view kStatusPageStyle;
