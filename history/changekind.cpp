#include "history/changekind.h"


namespace {

struct KindEntry {
  ChangeKind kind;
  std::int64_t code;  ///< kept in the history file: below 63, never reused
  std::string_view word;
  bool announced;
};

constexpr KindEntry kKinds[] = {
    {ChangeKind::Changed, 0, "changed", false},
    {ChangeKind::Came, 1, "came", true},
    {ChangeKind::Went, 2, "went", true},
    {ChangeKind::Unsteady, 3, "unsteady", true},
    {ChangeKind::Steady, 4, "steady", true},
    {ChangeKind::New, 5, "new", true},
    {ChangeKind::Moved, 6, "moved", true},
};

const KindEntry& EntryOf(ChangeKind kind) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];  // every kind has its entry
}

}  // namespace

std::string_view ChangeKindWord(ChangeKind kind) { return EntryOf(kind).word; }

bool IsAnnounced(ChangeKind kind) { return EntryOf(kind).announced; }

std::int64_t ChangeKindCode(ChangeKind kind) { return EntryOf(kind).code; }

std::optional<ChangeKind> ChangeKindOfCode(std::int64_t code) {
  for (const KindEntry& entry : kKinds) {
    if (entry.code == code) return entry.kind;
  }
  return std::nullopt;
}

std::int64_t AnnouncedKindCodes() {
  std::int64_t bits = 0;
  for (const KindEntry& entry : kKinds) {
    if (entry.announced) bits |= std::int64_t{1} << entry.code;
  }
  return bits;
}
