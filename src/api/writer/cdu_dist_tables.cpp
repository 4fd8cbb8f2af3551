// The distribution tables of an update file (see cdu_dist_tables.h).
//
// Each row is filled from the handle's per-period vectors that the statistics of its item leave
// (ocmo_stats), read at the row's index. The vectors are named by the tranche column they feed;
// the pseudo tranches' tables read the same vectors, which carry their own figures (a credit
// enhancement's reinvestment income in the interest-shortfall payback vector, a group's original
// balance in the accretion-directed principal vector, and so on), so each table has its own map
// from value slots of the row record to vectors. The row writer (ocmo_write_cdu_1dst) prints each
// slot under its column.
//
// Every title line begins with a blank, so that the reader takes the table as a section: a title
// written as a comment would leave the rows after it as records of no known kind, which the
// reader refuses.
//
// The statistics vectors start at the period before the tranche's first period: the update
// month is entry 0 of a tranche entitled from the first period of the run, and lies later for a
// tranche entitled before it. The update month is entry 0 on the deal's scale (the period before
// the run's first period); a forward-run writer moves it on.
#include "api/writer/cdu_dist_tables.h"

#include <algorithm>
#include <string>

#include "api/ocmo_stats.h"
#include "api/writer/cdu_dist_rows.h"
#include "deal/errors/errdie.h"
#include "deal/input/parser_state.h"
#include "deal/items/blocks.h"
#include "clock/tranche_dates.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/sections/distribution_sections.h"
#include "symbols/collateral/credit_values.h"

const char CMO_MSG_WCDU_CREDIT_LAST[] =
    "OCMO_WRITE_CDU: Credit pseudo tranches must be the last in tranche list";
const char CMO_MSG_WCDU_EXPENSE_LAST[] =
    "OCMO_WRITE_CDU: Expense pseudo tranches must be the last in tranche list";
const char CMO_MSG_WCDU_HEDGE_LAST[] =
    "OCMO_WRITE_CDU: Hedge pseudo tranches must be the last in tranche list";
const char CMO_MSG_WCDU_COLLAT_LAST[] =
    "OCMO_WRITE_CDU: COLLAT pseudo tranches must be the last in tranche list";

namespace {

// The update month's index into the handle's vectors on the deal's period scale.
constexpr int32_t kUpdateMonthIndex = 0;
// The tranche-vector kind COUPONCAPSHORT (its place in ocmotv_name_list), which has no fixed
// vector of its own in the handle.
constexpr int32_t kCouponCapShortKind = 25;

// The handle's per-period vectors, named by the tranche column they feed.
enum source : int32_t {
  V_NONE, V_INT_PAID, V_PRINC_PAID, V_SCHED, V_UNSCHED, V_ACCDIR, V_ACCRU, V_BAL_NTL,
  V_BEGBAL_NTL, V_OPTIMAL, V_LOSS, V_REALLOSS, V_RLOSSACCUM, V_INT_OPTIMAL, V_INT_PAIDBACK,
  V_SHF_NSUP, V_SHF_SUP, V_SHF_ACCUM, V_INT_REALLOSS, V_PREP_PENALTY, V_CLASS_PREPAY,
  V_CLASS_ENTITL, V_CPCAP_SHORT, V_ACCUM_CPCAP, V_PAYBACK_CPCAP
};

const double *vector_of(const OCMO *h, source s) {
  switch (s) {
  case V_NONE: return nullptr;
  case V_INT_PAID: return h->ocmot_vinterest;                  // Int$Paid
  case V_PRINC_PAID: return h->ocmot_vprincipal;               // Princ$Paid
  case V_SCHED: return h->ocmot_vschedprincipal;               // Princ$Sched
  case V_UNSCHED: return h->ocmot_vunschedprincipal;           // Princ$Unsch
  case V_ACCDIR: return h->ocmot_vaccrdirprincipal;            // Princ$AccDir
  case V_ACCRU: return h->ocmot_vaccruedprincipal;             // Princ$Accru
  case V_BAL_NTL: return h->ocmot_vnotional_bal;               // Bal$Ntl
  case V_BEGBAL_NTL: return h->ocmot_vbegnotional_bal;         // BeginBal$NTL
  case V_OPTIMAL: return h->ocmot_voptimalprincipal;           // Princ$Optimal
  case V_LOSS: return h->ocmot_vlossprincipal;                 // Princ$Loss
  case V_REALLOSS: return h->ocmot_vwritedown;                 // Princ$RealLoss
  case V_RLOSSACCUM: return h->ocmot_vwritedownaccum;          // Princ$RLossAccum
  case V_INT_OPTIMAL: return h->ocmot_voptimalinterest;        // Int$Optimal
  case V_INT_PAIDBACK: return h->ocmot_vintshortpaidback;      // Int$PaidBack
  case V_SHF_NSUP: return h->ocmot_vintshortlost;              // Int$ShfNSup
  case V_SHF_SUP: return h->ocmot_vintshorttoaccum;            // Int$ShfSup
  case V_SHF_ACCUM: return h->ocmot_vintshortaccum;            // Int$ShfAccum
  case V_INT_REALLOSS: return h->ocmot_vintwritedown;          // Int$RealLoss
  case V_PREP_PENALTY: return h->ocmot_vprepaypenalty;         // Prep$Penalty
  case V_CLASS_PREPAY: return h->ocmot_vclass_prepaypct;       // Class%Prepay
  case V_CLASS_ENTITL: return h->ocmot_vclass_entitled;        // ClassEntitl
  case V_CPCAP_SHORT: return h->ocmot_vkind[kCouponCapShortKind]; // CoupcapShf
  case V_ACCUM_CPCAP: return h->ocmot_vaccumcpcapshort;        // AccumCoupcapShf
  case V_PAYBACK_CPCAP: return h->ocmot_vpaybackcpcapshort;    // PaybackCPcapShort
  }
  return nullptr;
}

// Value slots of the row record, by table (see cdu_dist_rows.h for the columns of each slot).
using slot_map = source[OCMO_WCDUDST_NVALUES];
// Tranche rows; collateral and hedge rows print the same slots under their own columns.
const slot_map kTrancheSlots = {
    V_INT_PAID,  V_PRINC_PAID,   V_SCHED,       V_UNSCHED,     V_ACCDIR,       V_ACCRU,
    V_BAL_NTL,   V_BEGBAL_NTL,   V_OPTIMAL,     V_LOSS,        V_REALLOSS,     V_RLOSSACCUM,
    V_INT_OPTIMAL, V_INT_PAIDBACK, V_SHF_NSUP,  V_SHF_SUP,     V_SHF_ACCUM,    V_INT_REALLOSS,
    V_CLASS_PREPAY, V_CLASS_ENTITL, V_PREP_PENALTY, V_CPCAP_SHORT, V_ACCUM_CPCAP, V_PAYBACK_CPCAP};
// Credit rows: Cur$Reinv, Cur$Deposit, Withd$Intshort, Withd$Loss, Withd$Excess, Cur$Bal,
// Init$Bal, -, Withd$Other, Bal$Cap, TotPay$Cap.
const slot_map kCreditSlots = {V_INT_PAIDBACK, V_SHF_NSUP, V_SCHED,   V_UNSCHED,
                               V_ACCDIR,       V_ACCRU,    V_BAL_NTL, V_NONE,
                               V_OPTIMAL,      V_LOSS,     V_REALLOSS};
// Expense rows: Cur$Due, Cur$Paid, Cur$Unpaid.
const slot_map kExpenseSlots = {V_REALLOSS, V_INT_PAID, V_SCHED};

const slot_map &slots_of(cdu_dist_table table) {
  if (table == CMO_WCDU_TABLE_CREDIT) return kCreditSlots;
  if (table == CMO_WCDU_TABLE_EXPENSE) return kExpenseSlots;
  return kTrancheSlots;
}

// The format version each table is written in.
int32_t version_of(cdu_dist_table table) { return table == CMO_WCDU_TABLE_CREDIT ? 3 : 4; }

// The column names of the tables after "Name". The short sets of the tranche and collateral
// tables are the first columns of their full sets.
const char *const kTrancheNames[] = {
    "Int$Paid",     "Princ$Paid",  "Princ$Sched",  "Princ$Unsch",  "Princ$AccDir",
    "Princ$Accru",  "Bal$Ntl",     "Princ$Optimal", "Princ$Loss",  "Princ$RealLoss",
    "Princ$RLossAccum", "Int$Optimal", "Int$PaidBack", "Int$ShfNSup", "Int$ShfSup",
    "Int$ShfAccum", "Class%Prepay", "ClassEntitl", "BeginBal$NTL", "Int$RealLoss",
    "Prep$Penalty"};
const char *const kCreditNames[] = {"Cur$Reinv",    "Cur$Deposit", "Withd$Intshort",
                                    "Withd$Loss",   "Withd$Excess", "Cur$Bal",
                                    "Init$Bal",     "Withd$Other", "Bal$Cap", "TotPay$Cap"};
const char *const kExpenseNames[] = {"Cur$Due", "Cur$Paid", "Cur$Unpaid"};
const char *const kHedgeNames[] = {"Int$Paid", "Bal$Ntl"};
const char *const kCollatNames[] = {
    "Int$Paid",      "Princ$Paid",   "Princ$Sched",  "Princ$Unsch", "Orig$Bal",
    "Prev$Bal",      "Cur$Bal",      "Princ$Liquid", "Princ$Recov", "Servfee$Gross",
    "Servfee$Mast",  "Servfee$Comp", "Servfee$Trust", "GrossMargin", "NA",
    "Loss$Accum",    "ShiftInt%",    "ReduceTest",   "Negam",       "NA",
    "Prep$Penalty"};
constexpr size_t kTrancheShort = 7, kCollatShort = 10;

// The columns of a table: its names and how many of them.
struct column_set {
  const char *const *names;
  size_t n;
};
template <size_t N> column_set all(const char *const (&names)[N]) { return {names, N}; }

// The coupon-cap columns: entries 23 to 25 of the distribution names, the last one wider.
constexpr size_t kFirstCouponCapName = 23;
constexpr size_t kLastCouponCapName = 25;

// The names of the columns, each right-justified in 16 characters after a blank.
std::string column_names(column_set columns) {
  std::string text;
  for (size_t i = 0; i < columns.n; ++i) text += cdu_format(" %16.16s", columns.names[i]);
  return text;
}

const char *title_of(cdu_dist_table table) {
  switch (table) {
  case CMO_WCDU_TABLE_TRANCHE: return "Tranche_Distributions";
  case CMO_WCDU_TABLE_CREDIT: return "Credit_Distributions";
  case CMO_WCDU_TABLE_EXPENSE: return "Expense_Distributions";
  case CMO_WCDU_TABLE_HEDGE: return "Hedge_Distributions";
  default: return "Collateral_Distributions";
  }
}

column_set columns_of(cdu_dist_table table, bool full) {
  switch (table) {
  case CMO_WCDU_TABLE_TRANCHE:
    return full ? all(kTrancheNames) : column_set{kTrancheNames, kTrancheShort};
  case CMO_WCDU_TABLE_CREDIT: return all(kCreditNames);
  case CMO_WCDU_TABLE_EXPENSE: return all(kExpenseNames);
  case CMO_WCDU_TABLE_HEDGE: return all(kHedgeNames);
  default: return full ? all(kCollatNames) : column_set{kCollatNames, kCollatShort};
  }
}

// The order error a table's mode raises for an item of an earlier table.
const char *order_error(cdu_dist_table mode) {
  switch (mode) {
  case CMO_WCDU_TABLE_CREDIT: return CMO_MSG_WCDU_CREDIT_LAST;
  case CMO_WCDU_TABLE_EXPENSE: return CMO_MSG_WCDU_EXPENSE_LAST;
  case CMO_WCDU_TABLE_HEDGE: return CMO_MSG_WCDU_HEDGE_LAST;
  default: return CMO_MSG_WCDU_COLLAT_LAST;
  }
}

// The period from which the tranche's statistics vectors count: the period it became entitled
// to its cash flows, else its first pay period, else period 1.
int32_t first_period(cmop deal, const tranche *t) {
  if (t->t_entitled_per > 0) return t->t_entitled_per;
  const int32_t first_pay = cm_tranche_marks(deal, t).first_payper;
  return first_pay > 0 ? first_pay : 1;
}

// The value of a vector at an entry; 0 for a missing vector or an entry outside the run's
// periods (a negative index, or one the hook moved past the vectors' end).
double value_at(const OCMO *h, const double *v, int32_t index) {
  return v && index >= 0 && index <= h->ocmot_matures ? v[index] : 0.0;
}

// What one pass works with.
struct dist_pass {
  cdu_write_state &w;
  bool full, couponcap;
  cdu_dist_table mode = CMO_WCDU_TABLE_TRANCHE;
  OCMO_WCDUDST row{};
};

void fill(dist_pass &p, cdu_dist_table table, int32_t index) {
  const slot_map &slots = slots_of(table);
  for (int32_t i = 0; i < OCMO_WCDUDST_NVALUES; ++i)
    p.row.wcdudst_values[i] = value_at(p.w.h, vector_of(p.w.h, slots[i]), index);
}

// Tranche rows of the wide categories carry the accumulated realised loss and shortfall when
// the row falls outside the run; the coupon-cap columns the accumulated cap shortfall. Reads at
// the offset stay within the run's periods.
void past_the_run(dist_pass &p, int32_t index, int32_t offset) {
  const OCMO *h = p.w.h;
  const int32_t last = h->ocmot_matures;
  const bool outside = index < 0 || index > last;
  const bool at_offset = offset >= 0 && offset <= last;
  double *v = p.row.wcdudst_values;
  if (p.full && last > 0 && outside) {
    v[11] = value_at(h, h->ocmot_vwritedownaccum, last);
    v[16] = value_at(h, h->ocmot_vintshortaccum, last);
  }
  if (p.full && at_offset) {
    v[16] = value_at(h, h->ocmot_vintshortaccum, offset);
    const double loss = value_at(h, h->ocmot_vwritedownaccum, offset);
    if (loss > 0.0) v[11] = loss;
  }
  if (p.couponcap && outside && at_offset) v[22] = value_at(h, h->ocmot_vaccumcpcapshort, offset);
}

// One row: the item's statistics, its index (the hook may move it for tranche and hedge rows),
// the amounts, and the row written in its table's version. False when the statistics failed
// and their error came back (taken by a trap): the pass stops rather than write a row of
// another item's figures.
bool write_row(dist_pass &p, cdu_dist_table table, trp t) {
  cdu_write_state &w = p.w;
  const int32_t trno = t->t_trno;
  if (ocmo_stats(w.h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0) != 0) return false;
  const int32_t offset = kUpdateMonthIndex - (first_period(w.deal, t) - w.deal->clock.startper);
  int32_t index = cm_wcdu_dist_row_index(w, trno, offset);
  if (table == CMO_WCDU_TABLE_TRANCHE || table == CMO_WCDU_TABLE_HEDGE) {
    int32_t numbers[3] = {trno, index, offset};
    w.ask("TRDIST:", numbers);
    index = numbers[1];
  }
  fill(p, table, index);
  if (table == CMO_WCDU_TABLE_TRANCHE) past_the_run(p, index, offset);
  if (table == CMO_WCDU_TABLE_CREDIT && t->t_credp)
    p.row.wcdudst_values[5] = cmsymbl_credit_val(w.deal, t->t_credp);
  if (table == CMO_WCDU_TABLE_COLLATERAL && w.h->ocmot_matures > 0 &&
      (index < 0 || index > w.h->ocmot_matures))
    p.row.wcdudst_values[4] = w.h->ocmo_tr_orig_face[trno];
  p.row.wcdudst_kind = w.h->ocmo_tr_kind[trno];
  p.row.wcdudst_name = cm_longname(&t->t_name);
  ocmo_write_cdu_1dst(w.h, w.out.fp, nullptr, &p.row, version_of(table));
  return true;
}

// Whether the item gets a row: a kind-3 tranche only when its name is no real tranche's; every
// item but the collateral only in a deal with payment rules.
bool has_row(const dist_pass &p, cdu_dist_table table, int32_t kind, trp t) {
  if (kind == CMO_TK_CLASS && cm_name_is_real_tranche(p.w.deal, cm_longname(&t->t_name)))
    return false;
  return table == CMO_WCDU_TABLE_COLLATERAL || p.w.deal->hdr.payrules_seen;
}

// One item of the pass: the order check, the change of table, the row. False after an order
// error or failed statistics.
bool visit(dist_pass &p, int32_t trno) {
  cdu_write_state &w = p.w;
  const int32_t kind = w.h->ocmo_tr_kind[trno];
  const cdu_dist_table table = cm_wcdu_dist_table_of_kind(kind);
  if (table == CMO_WCDU_TABLE_NONE) return true;
  if (table < p.mode) {
    cm_errdie(w.deal, CMO_ERRCHK_FATAL, nullptr, order_error(p.mode), "", "");
    return false;
  }
  if (table > p.mode) {
    p.mode = table;
    w.out.put(cm_wcdu_dist_header(table, w.h->ocmo_deal_category, p.couponcap));
  }
  trp t = cm_tr_lookup(w.deal, trno);
  return !t || !has_row(p, table, kind, t) || write_row(p, table, t);
}

} // namespace

cdu_dist_table cm_wcdu_dist_table_of_kind(int32_t kind) {
  switch (kind) {
  case 0: case 1: case 2: case 3: case 9: case 15: return CMO_WCDU_TABLE_TRANCHE;
  case 5: case 6: case 7: return CMO_WCDU_TABLE_CREDIT;
  case 10: return CMO_WCDU_TABLE_EXPENSE;
  case 12: case 13: return CMO_WCDU_TABLE_HEDGE;
  case 4: return CMO_WCDU_TABLE_COLLATERAL;
  default: return CMO_WCDU_TABLE_NONE;
  }
}

std::string cm_wcdu_dist_header(cdu_dist_table table, int32_t deal_category, bool couponcap) {
  const bool full = cm_cdu_dist_full_columns(deal_category);
  std::string text = cdu_format("!\n %s:  version %d\n", title_of(table), version_of(table));
  text += cdu_format("! %-15.15s", "Name") + column_names(columns_of(table, full));
  if (table == CMO_WCDU_TABLE_TRANCHE && couponcap) {
    const size_t n = kLastCouponCapName - kFirstCouponCapName;
    text += column_names({ocmodist_name_list + kFirstCouponCapName, n});
    text += cdu_format(" %17.17s", ocmodist_name_list[kLastCouponCapName]);
  }
  return text + "\n";
}

int32_t cm_wcdu_dist_row_index(const cdu_write_state &w, int32_t trno, int32_t offset) {
  const tranche *t = cm_tr_lookup(w.deal, trno);
  const int32_t index = std::max(offset, 0);
  if (!t) return -1;
  if (first_period(w.deal, t) - 1 + index > w.deal->clock.endper) return -1;
  if (index > w.h->ocmot_matures) return -1;
  return index;
}

void cm_wcdu_write_dist_tables(cdu_write_state &w) {
  dist_pass p{w, cm_cdu_dist_full_columns(w.h->ocmo_deal_category),
              w.deal->blocks.cmo_has_cpncap != 0};
  w.out.put(cm_wcdu_dist_header(CMO_WCDU_TABLE_TRANCHE, w.h->ocmo_deal_category, p.couponcap));
  const int32_t first = w.h->ocmo_has_residual ? 0 : 1;
  for (int32_t trno = first; trno <= w.h->ocmo_ntranches; ++trno)
    if (!visit(p, trno)) return;
  w.out.put("!\n");
}
