#pragma once

#include <string>
#include <string_view>

/// Bytes made from a text, or why the text was refused (then bytes is empty).
struct BytesOrError {
  std::string bytes;
  std::string error;
};

/// A network card's address as Windows' arp prints it (aa-bb-cc-dd-ee-ff) or with colons,
/// in either case: its six bytes. Group (multicast, broadcast) addresses and the all-zero
/// address are refused: no card answers to them.
BytesOrError ParseMacAddress(std::string_view text);

/// A SecureOn password, written like a MAC address with 4 or 6 pairs of hex digits
/// (xx-xx-xx-xx or xx-xx-xx-xx-xx-xx, dashes or colons): its 4 or 6 bytes.
BytesOrError ParseSecureOnPassword(std::string_view text);

/// The magic packet that wakes the card with address mac: 6 bytes 0xFF, the card's 6 bytes
/// 16 times, then the password's bytes if there is one (102, 106 or 108 bytes). Both texts
/// are checked as above; an empty password means none.
BytesOrError MagicPacket(std::string_view mac, std::string_view password = {});
