// The distribution rows of an update file (see cdu_dist_rows.h).
#include "api/writer/cdu_dist_rows.h"

#include <initializer_list>

#include "api/writer/cdu_sink.h"

namespace {

// A column: the value slot it shows, kNa for the "NA" placeholder; eight decimals or two.
constexpr int32_t kNa = -1;
struct column {
  int32_t slot;
  bool fine = false;
};
using columns = std::initializer_list<column>;

// The order is that of kTrancheNames in cdu_dist_tables.cpp, not of the slots: slot 7 is printed
// 19th, under BeginBal$NTL. Changing one list without the other puts values under the wrong names.
const columns kTrancheFull = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {8}, {9}, {10}, {11},
                              {12}, {13}, {14}, {15}, {16}, {18, true}, {19}, {7}, {17}, {20}};
const columns kTrancheShort = {{0}, {1}, {2}, {3}, {4}, {5}, {6}};
const columns kCouponCap = {{21}, {22}, {23}};
const columns kCollatFull = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {8}, {9}, {10}, {11},
                             {12}, {13}, {14, true}, {kNa}, {16}, {18}, {19}, {7}, {kNa}, {20}};
// Keeps the ten positions of the short heading; the two placeholders stand under Princ$Sched and
// Princ$Unsch, so the later values do not shift left.
const columns kCollatShort = {{0}, {1}, {kNa}, {kNa}, {4}, {5}, {6}, {8}, {9}, {10}};
const columns kCredit = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {8}, {9}, {10}};
const columns kExpense = {{0}, {1}, {2}};
const columns kHedge = {{0}, {6}};

// The width is a minimum: 1234.5 prints as 1234.50 padded to 16 characters, while a longer number
// widens its column. The leading blank still separates it from its neighbour. kNa is tested first
// because -1 is no valid index.
void append(std::string &out, const OCMO_WCDUDST &row, const columns &cols) {
  for (const column &c : cols) {
    if (c.slot == kNa)
      out += cdu_format(" %16s", "NA");
    else
      out += cdu_format(c.fine ? " %16.8f" : " %16.2f", row.wcdudst_values[c.slot]);
  }
}

// Must accept the same kinds that cm_wcdu_dist_table_of_kind assigns to the tranche table, or rows
// would not fit their heading.
bool tranche_row(int32_t kind) { return (kind >= 0 && kind <= 3) || kind == 9 || kind == 15; }

// The columns of a row kind other than a tranche row; NULL for a kind without a row.
const columns *other_columns(int32_t kind, bool full) {
  if (kind == CMO_WCDU_DIST_COLLATERAL) return full ? &kCollatFull : &kCollatShort;
  if (kind >= CMO_WCDU_DIST_FIRST_CREDIT && kind <= CMO_WCDU_DIST_LAST_CREDIT) return &kCredit;
  if (kind == CMO_WCDU_DIST_EXPENSE) return &kExpense;
  // Kinds 12 and 13 are the hedge rows; they use the tranche slots for interest and notional
  // balance.
  if (kind == 12 || kind == 13) return &kHedge;
  return nullptr;
}

} // namespace

bool cm_cdu_dist_full_columns(int32_t deal_category) {
  return deal_category == 2 || (deal_category >= 8 && deal_category <= 10);
}

std::string cm_cdu_dist_row(const OCMO_WCDUDST &row, int32_t deal_category, bool couponcap,
                            int32_t cdu_version) {
  const bool full = cm_cdu_dist_full_columns(deal_category);
  const columns *cols = tranche_row(row.wcdudst_kind) ? (full ? &kTrancheFull : &kTrancheShort)
                                                      : other_columns(row.wcdudst_kind, full);
  if (!cols) return {};
  std::string out = cdu_format("  %-15s", row.wcdudst_name ? row.wcdudst_name : "");
  append(out, row, *cols);
  // The heading adds these columns on couponcap alone, so rows line up only when the version
  // passed is above 3; the table writer passes 4 for tranches.
  if (tranche_row(row.wcdudst_kind) && couponcap && cdu_version > 3) append(out, row, kCouponCap);
  return out + "\n";
}

extern "C" OCMO_API void ocmo_write_cdu_1dst(OCMO *ocmop, FILE *fp, char *mem, OCMO_WCDUDST *dst,
                                             int32_t cdu_version) {
  cmop deal = ocmop->ocmo_cmop;
  const std::string text = cm_cdu_dist_row(*dst, ocmop->ocmo_deal_category,
                                           deal->blocks.cmo_has_cpncap != 0, cdu_version);
  // A kind without a row, or a call with neither file nor memory target, writes nothing and raises
  // no error.
  if (text.empty() || (!fp && !mem)) return;
  cdu_sink out{deal, fp, mem};
  out.put(text);
}
