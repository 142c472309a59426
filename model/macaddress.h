#pragma once

#include <string>

/// A MAC address as arp printed it ("00-11-22-33-44-55", either case) in the lower-case
/// colon form scripts read ("00:11:22:33:44:55"); text that is no MAC address stays as it
/// is. Two writings of one card's address give the same text.
std::string MacAddressInColonForm(const std::string& macAddress);

/// The same in the lower-case dash form the tables show, as arp prints it
/// ("00-11-22-33-44-55"): one form in every table, whatever form was kept.
std::string MacAddressInDashForm(const std::string& macAddress);
