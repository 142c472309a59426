#pragma once

#include <cstddef>

/// Tells the system that a large block about to be filled may be backed by huge pages:
/// fewer, larger pages make the first touch of megabytes (a host list of 100,000 hosts
/// holds about 20 MB) many times cheaper. Blocks too small for a huge page are left as
/// they are; where the system offers no such thing, nothing happens.
void AdviseHugePages(void* data, std::size_t bytes);
