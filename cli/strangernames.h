#pragma once

// Whom lanterix-check --strangers asks for the strangers' DNS names: the description
// file's DNS server, one reverse lookup per stranger (RecordStrangerSightings asks it).

#include "engine/strangerwatch.h"

#include <string>

struct StrangerChoices;

/// The watch's namer: the file's DNS server asked; none under --no-stranger-names or
/// when dnsServer is no IPv4 address (addresses given without --dns).
StrangerNamer NamerFor(const StrangerChoices& choices, const std::string& dnsServer);
