#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace standin {

/// The first IPv4 "nameserver" of a resolv.conf text, or nullopt when it names none.
std::optional<std::uint32_t> FirstNameserver(std::string_view resolvConf);

}  // namespace standin
