#pragma once

#include "evaluation/hostresult.h"
#include "history/historyrecords.h"
#include "model/computer.h"

#include <vector>

/// The hosts of a finished check as the history takes them, one row each in file order
/// with the check's result for it (results may be shorter than hosts): present as
/// IsPresent tells (it answered a ping, or on the local link), no state as unknown, and
/// the grid's "-unknown-" DNS name as none read.
std::vector<HostObservation> ObservationsOf(const TComputers& hosts, const HostResults& results);

/// One observation per address, in the order of first appearance. A host listed twice is
/// present when any of its rows is (the state then comes from that row); a name, MAC
/// address or DNS name missing in its first row comes from a later one.
std::vector<HostObservation> OnePerHost(const std::vector<HostObservation>& rows);
