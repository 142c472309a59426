// Reads /api/hosts again and again and writes what it holds into the table, as the
// Lanterix window's grid shows a check. Every text goes in as text, never as markup.
"use strict";

const kRefreshMs = 5000;
const kColumns = ["Name", "Description", "MAC address", "Maker", "IP address", "DNS name",
                  "State", "Last seen"];
const kPresentWithoutPingTip = "present: answered on the local link (ARP), but not to ping";

let shownCheck = null;      // the "started" of the check on show
let shownStates = new Map(); // address -> state text, to mark what changed

function time(iso) {
  return iso ? new Date(iso).toLocaleString() : "";
}

// The MAC address as arp prints it and the window shows it.
function macText(host) {
  return host.macAddress ? host.macAddress.replaceAll(":", "-") : "";
}

function dnsText(host) {
  if (host.dnsName !== null) return host.dnsName;
  return host.dnsNameMissing === "no name" ? "-unknown-" : "";
}

function stateText(host) {
  return host.state === null ? "unknown" : host.state;
}

function countsText(hosts) {
  const counts = { alive: 0, dead: 0, unknown: 0 };
  let presentWithoutPing = 0;
  for (const host of hosts) {
    const state = stateText(host);
    counts[state in counts ? state : "unknown"] += 1;
    if (host.present && state !== "alive") presentWithoutPing += 1;
  }
  const parts = Object.entries(counts).filter(([, n]) => n > 0).map(([s, n]) => `${n} ${s}`);
  let text = parts.length ? parts.join(", ") : "no hosts";
  if (presentWithoutPing > 0) text += `; ${presentWithoutPing} present without answering ping`;
  return text;
}

function cell(row, column, text) {
  const td = row.insertCell();
  td.dataset.label = kColumns[column];
  td.textContent = text;
  return td;
}

function show(check) {
  document.getElementById("title").textContent = check.title;
  document.title = `${check.title} - Lanterix`;
  const body = document.querySelector("#hosts tbody");
  const rows = document.createDocumentFragment();
  const states = new Map();
  let previousName = null;
  for (const host of check.hosts) {
    const row = document.createElement("tr");
    row.dataset.address = host.address;
    // Consecutive hosts of one name (one computer, several cards) show the name once.
    cell(row, 0, host.name === previousName ? "" : host.name);
    previousName = host.name;
    cell(row, 1, host.description);
    const mac = cell(row, 2, macText(host));
    if (host.vendor) mac.title = host.vendor;
    cell(row, 3, host.vendor || "");
    cell(row, 4, host.address);
    cell(row, 5, dnsText(host));
    const state = stateText(host);
    const td = cell(row, 6, state);
    td.classList.add("state");
    if (host.present && state !== "alive") {
      td.classList.add("present");
      td.title = kPresentWithoutPingTip;
    } else if (state === "alive" || state === "dead") {
      td.classList.add(state);
    }
    const was = shownStates.get(host.address);
    if (shownCheck !== null && was !== undefined && was !== `${state}/${host.present}`)
      td.classList.add("changed");
    states.set(host.address, `${state}/${host.present}`);
    cell(row, 7, time(host.lastSeen));
    rows.append(row);
  }
  body.replaceChildren(rows);
  body.classList.remove("stale");
  shownStates = states;
  shownCheck = check.started;
  const ended = new Date(Date.parse(check.started) + (check.durationSeconds || 0) * 1000);
  const notes = check.notes.length ? ` ${check.notes.join(". ")}.` : "";
  document.getElementById("status").textContent =
    `Checked at ${ended.toLocaleTimeString()}: ${countsText(check.hosts)}.${notes}`;
}

function trouble(text) {
  const line = document.getElementById("trouble");
  line.textContent = text;
  line.hidden = text === "";
  if (text) document.querySelector("#hosts tbody").classList.add("stale");
}

async function refresh() {
  try {
    const response = await fetch("api/hosts", { cache: "no-store" });
    if (response.status === 503) {
      trouble("");
      return;  // no check has ended yet
    }
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    const check = await response.json();
    if (check.started !== shownCheck) show(check);
    trouble("");
  } catch (error) {
    trouble(`Cannot read the hosts from lanterix-check (${error.message}); showing the last ones read.`);
  } finally {
    setTimeout(refresh, kRefreshMs);
  }
}

refresh();
