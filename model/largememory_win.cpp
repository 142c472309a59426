#include "model/largememory.h"

// Windows gives large pages only to processes with a special privilege: normal pages.
void AdviseHugePages(void*, std::size_t) {}
