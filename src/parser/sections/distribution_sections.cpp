// Distribution sections: the header with its optional version and, from version 4, its title
// line; then one data record per tranche up to a record that begins with "!".
#include "parser/sections/distribution_sections.h"

#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_DIST_UNKNOWN_ITEM[] = "unknown distribution item name - %s";
const char CMO_MSG_DIST_PBBR_DIFFER[] =
    "For deal %.200s tranche %s, blocks have different ORIGBAL_REDUCED_TO structure, CDU can't "
    "have tranche distribution info";

namespace {

constexpr int32_t kNoItem = -1;
constexpr int32_t kAccumCoupcapShf = 24;
constexpr int32_t kCoupcapShortfallKind = 4;
constexpr uint8_t kNoAccum = 3;
// Pseudo-tranche kinds that have no named constant: credit enhancements 5 to 7, hedge legs 12,
// hedges 13, XRS groups 14, the collateral NET to IO views 100 and above.
constexpr int8_t kTkCreditFirst = 5;
constexpr int8_t kTkCreditLast = 7;
constexpr int8_t kTkHedgeLeg = 12;
constexpr int8_t kTkHedge = 13;
constexpr int8_t kTkXrsGroup = 14;
constexpr int8_t kTkCollatNet = 100;

struct item_title {
  const char *title;
  int32_t item;
};

// Tranche items: the index in this list.
const char *const kTrancheTitles[] = {
    "Princ$Paid",     "Int$Paid",       "Princ$Sched",   "Princ$Unsch",     "Princ$AccDir",
    "Princ$Accru",    "Bal$Ntl",        "BeginBal$NTL",  "Princ$Optimal",   "Princ$Loss",
    "Princ$RealLoss", "Princ$RLossAccum", "Int$Optimal", "Int$PaidBack",    "Int$ShfNSup",
    "Int$ShfSup",     "Int$ShfAccum",   "Int$RealLoss",  "Prep$Penalty",    "Excessdef$Int",
    "Class%Prepay",   "ClassEntitl",    "PYbasis$Bal",   "CoupcapShf",      "AccumCoupcapShf",
    "PaybackCPcapShort",
};
static_assert(std::size(kTrancheTitles) == CMO_N_DIST_ITEMS);
static_assert(std::size(tranche{}.t_dist) == CMO_N_DIST_ITEMS);

const item_title kCollateralTitles[] = {
    {"Princ$Paid", 0},     {"Int$Paid", 1},       {"Princ$Sched", 2},    {"Princ$Unsch", 3},
    {"Orig$Bal", 4},       {"Prev$Bal", 5},       {"Cur$Bal", 6},        {"Princ$Liquid", 8},
    {"Princ$Recov", 9},    {"Servfee$Gross", 10}, {"Servfee$Mast", 11},  {"Servfee$Comp", 12},
    {"Servfee$Trust", 13}, {"GrossMargin", 14},   {"Expenses", 15},      {"Loss$Accum", 16},
    {"ShiftInt%", 20},     {"ReduceTest", 21},    {"Negam", 7},          {"Excessdef$Int", 19},
    {"Prep$Penalty", 18},  {nullptr, 0},
};
const item_title kCreditTitles[] = {
    {"Cur$Reinv", 13},     {"Cur$Deposit", 14}, {"Withd$Intshort", 2}, {"Withd$Loss", 3},
    {"Withd$Excess", 4},   {"Cur$Bal", 5},      {"Init$Bal", 6},       {"Withd$Other", 8},
    {"Bal$Cap", 9},        {"TotPay$Cap", 10},  {nullptr, 0},
};
const item_title kExpenseTitles[] = {
    {"Cur$Due", 1}, {"Cur$Paid", 0}, {"Cur$Unpaid", 2}, {nullptr, 0}};
const item_title kHedgeTitles[] = {{"Int$Paid", 1}, {"Bal$Ntl", 6}, {nullptr, 0}};

// Columns of versions 1 to 3, which have no title line.
const int32_t kCreditColumns[] = {13, 14, 2, 3, 4, 5, 6, 8, 9, 10};
const int32_t kOldCollateralColumns[] = {1, 0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 20, 21, 14};
const int32_t kLongColumns[] = {1,  0,  2,  3,  4,  5,  6,  8, 9, 10, 11,
                                12, 13, 14, 15, 16, 20, 21, 7, 17, 18};

// The item a version-4 title names for the kind, or -1 when it is in no list.
int32_t title_item(int32_t kind, const char *title) {
  if (kind == CMO_DIST_TRANCHE) {
    for (int32_t i = 0; i < CMO_N_DIST_ITEMS; ++i)
      if (strcasecmp(kTrancheTitles[i], title) == 0) return i;
    return kNoItem;
  }
  const item_title *list = kind == CMO_DIST_COLLATERAL ? kCollateralTitles
                           : kind == CMO_DIST_CREDIT   ? kCreditTitles
                           : kind == CMO_DIST_EXPENSE  ? kExpenseTitles
                                                       : kHedgeTitles;
  for (; list->title; ++list)
    if (strcasecmp(list->title, title) == 0) return list->item;
  return kNoItem;
}

// The title line of a version-4 section: an optional "!", NAME, then one title per column.
std::vector<int32_t> pars_title_line(cmop deal, int32_t kind) {
  std::vector<int32_t> items;
  if (cm_drive_next_record(deal)) return items;
  pars_maybe_char(deal, '!');
  pars_skip_blanks(deal);
  pars_exact_word(deal, "NAME");
  for (;;) {
    pars_skip_blanks(deal);
    if (!pars_data_remains(deal)) return items;
    char title[21] = {};
    pars_name_expand(deal, title, ' ', 1, 20, "Tranche Distribution Title");
    if (strcasecmp(title, "NA") == 0) {
      items.push_back(kNoItem);
      continue;
    }
    const int32_t item = title_item(kind, title);
    if (item == kNoItem) cm_graded_errdief(deal, 12, CMO_MSG_DIST_UNKNOWN_ITEM, title);
    items.push_back(item);
  }
}

// The fixed columns of versions 1 to 3.
std::vector<int32_t> old_columns(int32_t kind, int32_t version) {
  if (kind == CMO_DIST_CREDIT) return {std::begin(kCreditColumns), std::end(kCreditColumns)};
  if (kind == CMO_DIST_COLLATERAL && version < 3)
    return {std::begin(kOldCollateralColumns), std::end(kOldCollateralColumns)};
  return {std::begin(kLongColumns), std::end(kLongColumns)};
}

// Version 4 fills a tranche only from the section of its own kind.
bool record_applies(trp t, int32_t kind) {
  const int8_t k = t->t_kind;
  const bool collateral = k == CMO_TK_COLLATERAL || k == kTkXrsGroup || k >= kTkCollatNet;
  const bool credit = k >= kTkCreditFirst && k <= kTkCreditLast;
  const bool hedge = k == kTkHedgeLeg || k == kTkHedge;
  switch (kind) {
  case CMO_DIST_TRANCHE: return !collateral && !credit && !hedge && !t->t_expp;
  case CMO_DIST_EXPENSE: return t->t_expp != nullptr;
  default: return false;
  }
}

void read_old_columns(cmop deal, trp t, int32_t ncolumns, const int32_t *items) {
  const bool long_layout = ncolumns == static_cast<int32_t>(std::size(kLongColumns));
  for (int32_t c = 0; c < ncolumns; ++c) {
    const bool plain = c < 2 || (long_layout && c == ncolumns - 1);
    t->t_dist[items[c]] = plain ? pars_dblna(deal) : pars_dblna_collars(deal);
  }
}

void read_titled_columns(cmop deal, trp t, int32_t ncolumns, const int32_t *items) {
  for (int32_t c = 0; c < ncolumns; ++c) {
    const double value = pars_dblna(deal);
    if (items[c] != kNoItem) t->t_dist[items[c]] = value;
  }
}

// A class that does not accumulate coupon-cap shortfalls reports none accumulated.
void drop_unaccumulated_coupcap(trp t) {
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const cmo_class *c = l->blk ? l->blk->blk_classp : nullptr;
    if (c && c->class_shortfalls_earn_int[kCoupcapShortfallKind] == kNoAccum) {
      t->t_dist[kAccumCoupcapShf] = 0.0;
      return;
    }
  }
}

// Reads the data records of the section into the tranches they name.
void pars_data_records(cmop deal, int32_t kind, int32_t version,
                       const std::vector<int32_t> &items) {
  // Comment records between the header and the first data record are passed over.
  do {
    if (cm_drive_next_record(deal)) return;
  } while (*deal->rec_cursor == '!');
  for (;;) {
    cm_pars_tmp_trname(deal);
    const std::string name = cm_longname(&deal->items.tmp_trname);
    char *const after_name = deal->rec_cursor;
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
      if (name != cm_longname(&t->t_name)) continue;
      deal->rec_cursor = after_name;
      pars_one_tranche_distribution(deal, t, kind, version, static_cast<int32_t>(items.size()),
                                    items.data());
    }
    if (cm_drive_next_record(deal) || *deal->rec_cursor == '!') return;
  }
}

// Reads records up to the one that begins with "!" (left current), or to the end of the data.
void skip_section(cmop deal) {
  while (!cm_drive_next_record(deal))
    if (*deal->rec_cursor == '!') return;
}

} // namespace

void pars_one_tranche_distribution(cmop deal, trp t, int32_t kind, int32_t version,
                                   int32_t ncolumns, const int32_t *items) {
  t->t_has_dist = 1;
  t->t_dist_version = static_cast<uint8_t>(version == 0 ? 1 : version);
  if (version < 4) {
    read_old_columns(deal, t, ncolumns, items);
  } else {
    if (!record_applies(t, kind)) return;
    read_titled_columns(deal, t, ncolumns, items);
  }
  if (t->t_pbbr_kind == 2) {
    cm_errdief(deal, 0, CMO_MSG_DIST_PBBR_DIFFER, deal->deal_name.c_str(),
               cm_longname(&t->t_name));
    return;
  }
  if (t->t_pbbr_kind == 1) {
    cm_not_supported(deal, "Distribution items restated through a balance schedule of tranche",
                     cm_longname(&t->t_name));
    return;
  }
  if (kind == CMO_DIST_TRANCHE) drop_unaccumulated_coupcap(t);
}

void pars_distribution(cmop deal, int32_t kind) {
  skip_past_end_of_tkn(deal);
  pars_maybe_char(deal, ':');
  pars_skip_blanks(deal);
  int32_t version = 0;
  if (pars_maybe_word(deal, "VERSION")) version = pars_longint(deal);
  if (kind == CMO_DIST_COLLATERAL || kind == CMO_DIST_CREDIT || kind == CMO_DIST_HEDGE) {
    const char *what = kind == CMO_DIST_COLLATERAL ? "COLLATERAL_DISTRIBUTIONS"
                       : kind == CMO_DIST_CREDIT   ? "CREDIT_DISTRIBUTIONS"
                                                   : "HEDGE_DISTRIBUTIONS";
    cm_not_supported(deal, "Distribution section", what);
    skip_section(deal); // when the report comes back, the data records are not records
    return;
  }
  const std::vector<int32_t> items =
      version >= 4 ? pars_title_line(deal, kind) : old_columns(kind, version);
  deal->sect.cmo_dist_section_seen = 1;
  pars_data_records(deal, kind, version, items);
}

int cm_pars_distribution_record(cmop deal, int32_t rectype) {
  const int32_t kind = rectype == CMO_RT_COLLATERAL_DISTRIBUTIONS ? CMO_DIST_COLLATERAL
                       : rectype == CMO_RT_CREDIT_DISTRIBUTIONS   ? CMO_DIST_CREDIT
                       : rectype == CMO_RT_EXPENSE_DISTRIBUTIONS  ? CMO_DIST_EXPENSE
                       : rectype == CMO_RT_HEDGE_DISTRIBUTIONS    ? CMO_DIST_HEDGE
                                                                  : CMO_DIST_TRANCHE;
  pars_distribution(deal, kind);
  // The section's "!" record is current: the dispatcher reads on after it.
  return 0;
}
