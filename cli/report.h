#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

/// One host of a finished check as the headless program reports it.
struct ReportRow {
  int number = 0;  ///< host number, from 1, as the window's grid row
  std::string name;
  std::string description;
  std::string address;
  std::optional<std::string> state;  ///< "alive", "dead" or "unknown"
  std::optional<std::string> macAddress;
  std::optional<std::string> dnsName;
  std::optional<std::string> vendor;  ///< maker of the network card, from the MAC address
};

/// A finished check of one description file.
struct CheckReport {
  std::string title;
  std::string dnsServer;
  std::chrono::system_clock::time_point started;
  std::chrono::duration<double> duration{};
  std::vector<ReportRow> rows;
};
