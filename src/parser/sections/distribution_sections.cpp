// Distribution sections: the header with its optional version and, from version 4, its title
// line; then one data record per tranche up to a record that begins with "!".
#include "parser/sections/distribution_sections.h"

#include <strings.h>

#include <bitset>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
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
constexpr int32_t kPrincPaid = 0;
constexpr int32_t kOrigBal = 4;       // collateral Orig$Bal
constexpr int32_t kCurBal = 6;        // collateral Cur$Bal
constexpr int32_t kLossAccum = 16;    // collateral Loss$Accum, not in the layout of versions 1-2
constexpr double kNotInLayout = -8888888.0;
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

} // namespace

// Tranche items: the index in this list.
const char *const ocmodist_name_list[CMO_N_DIST_ITEMS + 1] = {
    "Princ$Paid",     "Int$Paid",       "Princ$Sched",   "Princ$Unsch",     "Princ$AccDir",
    "Princ$Accru",    "Bal$Ntl",        "BeginBal$NTL",  "Princ$Optimal",   "Princ$Loss",
    "Princ$RealLoss", "Princ$RLossAccum", "Int$Optimal", "Int$PaidBack",    "Int$ShfNSup",
    "Int$ShfSup",     "Int$ShfAccum",   "Int$RealLoss",  "Prep$Penalty",    "Excessdef$Int",
    "Class%Prepay",   "ClassEntitl",    "PYbasis$Bal",   "CoupcapShf",      "AccumCoupcapShf",
    "PaybackCPcapShort", nullptr,
};
static_assert(std::size(tranche{}.t_dist) == CMO_N_DIST_ITEMS);

namespace {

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
      if (strcasecmp(ocmodist_name_list[i], title) == 0) return i;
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
  case CMO_DIST_COLLATERAL: return collateral;
  case CMO_DIST_CREDIT: return credit;
  case CMO_DIST_EXPENSE: return t->t_expp != nullptr;
  default: return hedge;
  }
}

bool is_collateral_kind(trp t) {
  return record_applies(t, CMO_DIST_COLLATERAL);
}

// The items one record gave.
using item_set = std::bitset<CMO_N_DIST_ITEMS>;

item_set read_old_columns(cmop deal, trp t, int32_t ncolumns, const int32_t *items) {
  const bool long_layout = ncolumns == static_cast<int32_t>(std::size(kLongColumns));
  item_set read;
  for (int32_t c = 0; c < ncolumns; ++c) {
    const bool plain = c < 2 || (long_layout && c == ncolumns - 1);
    t->t_dist[items[c]] = plain ? pars_dblna(deal) : pars_dblna_collars(deal);
    read.set(static_cast<size_t>(items[c]));
  }
  return read;
}

item_set read_titled_columns(cmop deal, trp t, int32_t ncolumns, const int32_t *items) {
  item_set read;
  for (int32_t c = 0; c < ncolumns; ++c) {
    const double value = pars_dblna(deal);
    if (items[c] == kNoItem) continue;
    t->t_dist[items[c]] = value;
    read.set(static_cast<size_t>(items[c]));
  }
  return read;
}

// The balance items, which a balance schedule restates by its current entry alone.
bool is_balance_item(int32_t item) {
  return item == 6 || item == 11 || item == 16 || item == 22 || item == 24;
}

// Restates the items the record gave through the schedule that the tranche's blocks share: as
// the first block's entries stand at the update date, back to the original balance's terms.
// Items 20 and 21 are ratios and stay as read.
void restate_through_schedule(cmop deal, trp t, const item_set &read) {
  const trblk *l = t->t_blocks;
  const blkp b = !l ? nullptr : l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
  if (!b) return;
  const pbbrp cur = b->b_pbbr_cdu, prev = b->b_pbbr_cdu_prev, first = b->b_pbbr_applied;
  for (int32_t i = 0; i < CMO_N_DIST_ITEMS; ++i) {
    if (i == 20 || i == 21 || !read.test(static_cast<size_t>(i))) continue;
    double &v = t->t_dist[i];
    const pbbrp by = is_balance_item(i)         ? cur
                     : !cur                     ? nullptr
                     : cur->pbbr_timing == 0    ? cur
                     : cur->pbbr_timing == 1    ? prev
                                                : nullptr;
    if (by && by->pbbr_ratio > 0.0) v /= by->pbbr_ratio;
    if (first && first->pbbr_balance > 0.0) v *= first->pbbr_ratio;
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

// Releases a scratch tranche.
struct scratch_free {
  cmop deal;
  void operator()(tranche *t) const { cmo_free_tranche(deal, &t); }
};

// A collateral record for a group without a tranche of its own: its first record gives the
// group's original balance (and, in the latest update file, the current balance); a group that
// has one ignores later records.
void pars_group_distribution(cmop deal, const std::string &written, int32_t version,
                             const std::vector<int32_t> &items) {
  const int32_t groupno = cm_collat_name_to_groupno(deal, written.c_str());
  if (groupno < 0) return;
  group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return;
  }
  if (g->sect.grp_dist_origbal != 0.0) return;
  std::unique_ptr<tranche, scratch_free> scratch(cmo_alloc_record<tranche>(deal),
                                                 scratch_free{deal});
  if (!scratch) return;
  scratch->t_kind = CMO_TK_COLLATERAL;
  pars_one_tranche_distribution(deal, scratch.get(), CMO_DIST_COLLATERAL, version,
                                static_cast<int32_t>(items.size()), items.data());
  g->sect.grp_dist_origbal = scratch->t_dist[kOrigBal];
  if (deal->clock.cdu_date == deal->clock.latest_cdu_date)
    g->sect.grp_dist_curbal_latest = scratch->t_dist[kCurBal];
}

// The tranche name a collateral record stands for: a number n that names no tranche is the
// collateral pseudo tranche COLLAT_n (COLLAT for 0).
std::string collateral_tranche_name(cmop deal, const std::string &written) {
  if (written.empty() || !std::isdigit(static_cast<unsigned char>(written[0])) ||
      get_tranche_trp_choice(deal, written.c_str()))
    return written;
  const long n = std::strtol(written.c_str(), nullptr, 10);
  return n == 0 ? "COLLAT" : "COLLAT_" + std::to_string(n);
}

// One data record: into every tranche of the name; a collateral record without a tranche goes
// to its group.
void pars_data_record(cmop deal, int32_t kind, int32_t version,
                      const std::vector<int32_t> &items) {
  cm_pars_tmp_trname(deal);
  const std::string written = cm_longname(&deal->items.tmp_trname);
  const bool collateral = kind == CMO_DIST_COLLATERAL;
  const std::string name = collateral ? collateral_tranche_name(deal, written) : written;
  if (collateral && !get_tranche_trp_choice(deal, name.c_str())) {
    if (!deal->make_collat_tranche) pars_group_distribution(deal, written, version, items);
    return;
  }
  char *const after_name = deal->rec_cursor;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (name != cm_longname(&t->t_name)) continue;
    deal->rec_cursor = after_name;
    pars_one_tranche_distribution(deal, t, kind, version, static_cast<int32_t>(items.size()),
                                  items.data());
    if (!collateral) continue;
    if (group *g = cm_group_at(deal, cm_collat_name_to_groupno(deal, written.c_str())))
      g->sect.grp_dist_curbal = t->t_dist[kCurBal];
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
    pars_data_record(deal, kind, version, items);
    if (cm_drive_next_record(deal) || *deal->rec_cursor == '!') return;
  }
}

} // namespace

void pars_one_tranche_distribution(cmop deal, trp t, int32_t kind, int32_t version,
                                   int32_t ncolumns, const int32_t *items) {
  t->t_has_dist = 1;
  t->t_dist_version = static_cast<uint8_t>(version == 0 ? 1 : version);
  item_set read;
  if (version < 4) {
    read = read_old_columns(deal, t, ncolumns, items);
    if (kind == CMO_DIST_COLLATERAL && version < 3) t->t_dist[kLossAccum] = kNotInLayout;
  } else {
    if (!record_applies(t, kind)) return;
    read = read_titled_columns(deal, t, ncolumns, items);
    // A forecast reports no principal paid for the collateral up to the search's limit month.
    if (deal->sect.cmo_forecasted_cdu && deal->clock.cdu_date <= deal->clock.cdu_limit_date &&
        is_collateral_kind(t))
      t->t_dist[kPrincPaid] = 0.0;
  }
  if (t->t_pbbr_kind == 2) {
    cm_errdief(deal, 0, CMO_MSG_DIST_PBBR_DIFFER, deal->deal_name.c_str(),
               cm_longname(&t->t_name));
    return;
  }
  if (t->t_pbbr_kind == 1) restate_through_schedule(deal, t, read);
  if (kind == CMO_DIST_TRANCHE) drop_unaccumulated_coupcap(t);
}

int32_t cm_collat_name_to_groupno(cmop deal, const char *name) {
  if (std::strncmp(name, "COLLAT", 6) != 0) return -1;
  if (name[6] == '\0') return 0;
  if (name[6] != '_') return -1;
  const char *rest = name + 7;
  if (!*rest) return -1; // (an empty name would match an unnamed group)
  const int32_t named = get_group_int_choice(deal, rest);
  if (named >= 0) return named;
  for (const char *c = rest; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return -1;
  const long n = std::strtol(rest, nullptr, 10);
  if (n < 1 || n > deal->max_groupno || !cm_group_at(deal, static_cast<int32_t>(n))) return -1;
  return static_cast<int32_t>(n);
}

void pars_distribution(cmop deal, int32_t kind) {
  skip_past_end_of_tkn(deal);
  pars_maybe_char(deal, ':');
  pars_skip_blanks(deal);
  int32_t version = 0;
  if (pars_maybe_word(deal, "VERSION")) version = pars_longint(deal);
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
