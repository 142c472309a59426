#pragma once

#include <string_view>

namespace standin {

/// All of text to standard output / standard error; false when the descriptor refuses it.
bool Out(std::string_view text);
bool Err(std::string_view text);

}  // namespace standin
