#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTableWidget;

// How the grid's result columns (MAC address, DNS name, State) look beyond their text.

/// Shows the result columns dimmed while a check runs (they still hold the last check's
/// results), or as usual again.
void DimResults(QTableWidget& grid, bool dimmed);

/// What a row's ping run gave: its replies as the tooltip says them ("3 of 4 replies,
/// 2 ms (1-5 ms)"; empty without a ping run) and whether the host is alive but loses
/// at least the threshold of its requests.
struct PingLook {
  QString replies{};
  bool unsteady = false;
};

/// Tints every State cell after its text (green alive, red dead); a row with a change
/// note has changed since the last check: its State is bold and the note its tooltip.
/// changes[r] belongs to host row r + 1; missing or empty notes mean unchanged. A row
/// whose presentWithoutPing[r] is true answered on the local link but not to ping: its
/// State keeps its text, gets a tint of its own and says so in its tooltip. A row's
/// pings[r] puts its replies in the tooltip; an unsteady host keeps its text ("alive"),
/// gets a tint of its own and its tooltip begins "alive, unsteady".
void StyleStates(QTableWidget& grid, const std::vector<QString>& changes = {},
                 const std::vector<bool>& presentWithoutPing = {},
                 const std::vector<PingLook>& pings = {});

/// The tooltip of the State of a host present without answering ping.
inline constexpr const char* kPresentWithoutPingTip =
    "present: answered on the local link (ARP), but not to ping";

/// Shows the MAC address cells that an earlier check read, not the last one, as
/// remembered: dimmed, their tooltip "from the check at 10:41". readAt[r] belongs to host
/// row r + 1: when the check that read its address began; a row whose time is now's, or
/// that has none, is shown as usual. Every MAC cell's tooltip starts over.
void ShowRememberedMacs(QTableWidget& grid, const std::vector<QDateTime>& readAt,
                        const QDateTime& now);

/// Adds to every filled MAC address cell's tooltip the card's maker, as makerOf tells it
/// (after what the tooltip says already); a cell whose maker is unknown keeps its tooltip.
void ShowMakers(QTableWidget& grid,
                const std::function<std::optional<std::string>(const std::string&)>& makerOf);
