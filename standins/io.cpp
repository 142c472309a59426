#include "standins/io.h"

#include "model/wholewrite.h"

namespace standin {

bool Out(std::string_view text) { return WriteAll(1, text); }
bool Err(std::string_view text) { return WriteAll(2, text); }

}  // namespace standin
