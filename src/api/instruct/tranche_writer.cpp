/*
 * Writes all tranches of a deal as one piece of deal-language text. The callback's chain is walked
 * once; each tranche is checked and then written, so the writing functions rely on the checks for
 * table indexes, row counts and index names. Checks report by returning a message, and only the
 * entry point raises errors. What the text needs from the deal comes through a small environment
 * record, so the checking and writing functions never touch the deal record directly.
 */
#include "api/instruct/tranche_writer.h"

#include <cstdio>

#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_chains.h"
#include "api/instruct/instruct_text.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/record/index_registry.h"
#include "parser/driver/deal_header_fields.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

const char CMO_MSG_INSTRUCT_TRBLK_NULL[] =
    "Parsing CDI tranches in memory INSTRUCT_TRBLK_INFO = NULL ";
const char CMO_MSG_INSTRUCT_NO_BLOCK[] =
    "Parsing record in memory INSTRUCT tranche need at least one block.";
const char CMO_MSG_INSTRUCT_BAD_BDAY[] = "Invalid businessday method for INSTRUCT block";
const char CMO_MSG_INSTRUCT_BAD_DAYCOUNT[] = "Invalid daycount method for INSTRUCT block";
const char CMO_MSG_INSTRUCT_BAD_CAPFLRS[] =
    "Invalid number of cap/floor rows %d for INSTRUCT block of tranche %s";
const char CMO_MSG_INSTRUCT_BAD_FREQ[] =
    "Invalid payments or resets per year %d for INSTRUCT block of tranche %s";
const char CMO_MSG_INSTRUCT_BAD_INDEX[] = "Invalid index %d for INSTRUCT block of tranche %s";

namespace {

constexpr int32_t kLastBdayMethod = 13;  // COMBINATION
constexpr int32_t kLastDaycount = 6;     // ACTUALCY365; 7 VECTOR has no fixed method
constexpr int32_t kVectorDaycount = 7;
constexpr int32_t kOwnIndex = 9999;      // written as index 0
constexpr double kNoMargin = 1e7;
constexpr const char *kDefaultCenter = "NYC";

// Indexed by months per period, not by payments per year: 4 payments a year are 3 months, "Q"; 2
// are 6 months, "S"; 1 is 12 months, "A".
const char *const kFreqWords[13] = {"NO", "M", "?", "Q", "?", "?", "S",
                                    "?",  "?", "?", "?", "?", "A"};

// Months per period of a count per year (0 meaning 12).
int32_t months_of(int32_t per_year) { return 12 / (per_year == 0 ? 12 : per_year); }

const char *freq_word(int32_t months) { return months > 12 ? "NO" : kFreqWords[months]; }

// For other methods the block's offset is ignored.
bool bday_has_offset(int32_t method) {
  return method == 6 || method == 7 || method == 8 || method == 9 || method == 12;
}

// The single-precision value that the USE PCT clause keeps.
double single(double v) { return static_cast<double>(static_cast<float>(v)); }

std::string formatted(const char *fmt, int32_t n, const char *name) {
  char msg[200];
  std::snprintf(msg, sizeof msg, fmt, n, name);
  return msg;
}

// The upper limits keep the later look-ups inside the business-day and day-count name tables and
// the cap/floor array. A block that does not float returns before the reset, cap/floor and index
// checks, so leftover values in those fields do not matter. A formula makes the index number
// irrelevant.
std::string check_block(const cm_instruct_tranche_env &env, const INSTRUCT_BLK_INFO &b,
                        const char *name) {
  if (b.iblk_bd_method > kLastBdayMethod) return CMO_MSG_INSTRUCT_BAD_BDAY;
  if (b.iblk_daycount < 0 || b.iblk_daycount > kLastDaycount) return CMO_MSG_INSTRUCT_BAD_DAYCOUNT;
  if (b.iblk_pay_per_year < 0) return formatted(CMO_MSG_INSTRUCT_BAD_FREQ, b.iblk_pay_per_year, name);
  if (!b.iblk_float) return {};
  if (b.iblk_reset_per_year < 0)
    return formatted(CMO_MSG_INSTRUCT_BAD_FREQ, b.iblk_reset_per_year, name);
  if (b.iblk_n_capflrs < 0 || b.iblk_n_capflrs > INSTRUCT_MAX_CAPFLRS)
    return formatted(CMO_MSG_INSTRUCT_BAD_CAPFLRS, b.iblk_n_capflrs, name);
  // The name is looked up under the mapped number, while the message shows the number the caller
  // gave.
  const int32_t index = b.iblk_index == kOwnIndex ? 0 : b.iblk_index;
  if (!b.iblk_formula && (!env.index_name || env.index_name(env.context, index).empty()))
    return formatted(CMO_MSG_INSTRUCT_BAD_INDEX, b.iblk_index, name);
  return {};
}

void write_business_day(const cm_instruct_tranche_env &env, const INSTRUCT_BLK_INFO &b,
                        std::string &out) {
  if (b.iblk_bd_method <= 0) return;
  std::string fragment;
  cm_instruct_printf(fragment, " BUSINESS_DAY %s ", blk_businessday_list[b.iblk_bd_method]);
  if (bday_has_offset(b.iblk_bd_method)) cm_instruct_printf(fragment, " %d ", b.iblk_bd_offset);
  // The block's own centre wins, then the deal's, then the default. The clause is written only
  // when the result differs from the deal's centre: a block without one inherits silently from a
  // deal that has one, but in a deal without one it gets the default written out.
  const std::string center = b.iblk_bd_center       ? b.iblk_bd_center
                             : !env.deal_business_center.empty() ? env.deal_business_center
                                                                 : kDefaultCenter;
  if (center != env.deal_business_center)
    cm_instruct_printf(fragment, " BUSINESS_CENTER %s ", center.c_str());
  out += fragment;
}

// One half of a cap/floor row: the bound relative to the previous coupon, or the bound itself.
void write_bound(bool prev, double step, double bound, const char *word, std::string &out) {
  // With a previous-coupon bound, a zero step leaves just PREV and drops the absolute bound. A
  // step of 1.5 with a cap of 10 gives "PREV + 1.500000000 MAX 10.000000000"; a negative step
  // brings its own minus sign.
  if (!prev) return cm_instruct_printf(out, " %.9f", bound);
  out += " PREV";
  if (step == 0.0) return;
  if (step > 0.0) out += " +";
  cm_instruct_printf(out, " %.9f %s %.9f ", step, word, bound);
}

void write_float(const cm_instruct_tranche_env &env, const INSTRUCT_BLK_INFO &b,
                 std::string &out) {
  out += "  FLOAT ";
  // Monthly resets are the unwritten case: a count of 0 or 12 gives 1 month and no RESET clause.
  const int32_t reset = months_of(b.iblk_reset_per_year);
  if (reset != 1) cm_instruct_printf(out, " RESET  %s ", freq_word(reset));
  if (b.iblk_formula) {
    cm_instruct_printf(out, "\n( %s )", b.iblk_formula);
  } else {
    const int32_t index = b.iblk_index == kOwnIndex ? 0 : b.iblk_index;
    // A margin above the limit counts as not given and becomes 0.
    const double margin = b.iblk_index_margin > kNoMargin ? 0.0 : b.iblk_index_margin;
    cm_instruct_printf(out, "\n  %.9f * %s + %.9f ", b.iblk_index_mult,
                       env.index_name(env.context, index).c_str(), margin);
  }
  // The floater parser reads a cap/floor line after the coupon line in every case: a block
  // without rows gets the line of no limits.
  const int32_t rows = b.iblk_n_capflrs;
  if (rows == 0) cm_instruct_printf(out, "\n %.0f %.0f", CMO_NO_FLOOR, CMO_NO_CEILING);
  for (int32_t i = 0; i < rows; ++i) {
    const INSTRUCT_CAPFLR_INFO &r = b.iblk_capflrs[i];
    // Dates appear only when there are at least two rows; a single row applies without a date, and
    // its date field is ignored.
    if (rows >= 2) cm_instruct_printf(out, "\n%ld ", static_cast<long>(r.icf_date));
    else out += "\n ";
    // Floor first, then cap: the order in which the floater parser reads the row, each with
    // the bound word it expects (MIN for the floor, MAX for the cap).
    write_bound(r.icf_floor_prev, r.icf_floor_step, r.icf_floor, "MIN", out);
    write_bound(r.icf_cap_prev, r.icf_cap_step, r.icf_cap, "MAX", out);
    if (r.icf_reset != 0.0) cm_instruct_printf(out, " %.9f ", r.icf_reset);
  }
  // Only the dated form is a list of open length, so only it needs the closing date.
  if (rows > 1) out += "\n99999999";
}

void write_block(const cm_instruct_tranche_env &env, const INSTRUCT_BLK_INFO &b,
                 std::string &out) {
  // A block defined as percentages of another named block is complete with this one line; its
  // balance, coupon, dates and all other fields are ignored. The percentages go through single
  // precision first, so 33.3 is written as 33.299999237.
  if (b.iblk_use_pct && b.iblk_use_pct_of) {
    cm_instruct_printf(out, "\n   BLOCK USE PCT %.9f %.9f OF \"%s\"", single(b.iblk_use_pct1),
                       single(b.iblk_use_pct2), b.iblk_use_pct_of);
    return;
  }
  cm_instruct_printf(out, "\n   BLOCK %.2f AT %.9f DELAY %d DATED %ld NEXT %ld ",
                     b.iblk_balance, b.iblk_coupon, b.iblk_delay,
                     static_cast<long>(b.iblk_dated_date), static_cast<long>(b.iblk_next_date));
  write_business_day(env, b, out);
  if (b.iblk_daycount != 0 && b.iblk_daycount != kVectorDaycount)
    cm_instruct_printf(out, " DAYCOUNT %s ", blk_daycount_list[b.iblk_daycount]);
  // As with resets, a monthly frequency is left out.
  const int32_t months = months_of(b.iblk_pay_per_year);
  if (months != 1) cm_instruct_printf(out, "  FREQ %s ", freq_word(months));
  if (b.iblk_notional) {
    if (b.iblk_notional_text) cm_instruct_printf(out, "%s ", b.iblk_notional_text);
    else out += " NOTIONAL ";
  }
  if (b.iblk_surplus) out += " SURPLUS ";
  if (b.iblk_collection) out += " COLLECTION ";
  if (b.iblk_fungible) out += " FUNGIBLE ";
  if (b.iblk_group > 0) cm_instruct_printf(out, " GROUP %d", b.iblk_group);
  // Percentages without a named block come after the ordinary terms and end the record, so the
  // floating-rate terms are not written even when the float flag is set.
  if (b.iblk_use_pct) {
    cm_instruct_printf(out, " USE PCT %.9f %.9f ", single(b.iblk_use_pct1),
                       single(b.iblk_use_pct2));
    return;
  }
  if (b.iblk_float) write_float(env, b, out);
}

std::string env_index_name(const void *context, int32_t k) {
  return cm_env_index_name(const_cast<cmop>(static_cast<const cmo *>(context)), k);
}

void fatal(cmop deal, const std::string &msg) {
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg.c_str(), "", "");
}

} // namespace

// Stops at the first failing block in chain order, so one message is reported per tranche even if
// several blocks are wrong.
std::string cm_check_1tranche(const cm_instruct_tranche_env &env,
                              const INSTRUCT_TRBLK_INFO &t) {
  if (!t.itr_blkp) return CMO_MSG_INSTRUCT_NO_BLOCK;
  for (const INSTRUCT_BLK_INFO *b = t.itr_blkp; b; b = b->iblk_next) {
    std::string msg = check_block(env, *b, t.itr_name);
    if (!msg.empty()) return msg;
  }
  return {};
}

// Call only after cm_check_1tranche has returned an empty message for the same record and
// environment: the table look-ups and the index-name call here are not checked again.
void cm_write_1tranche(const cm_instruct_tranche_env &env, const INSTRUCT_TRBLK_INFO &t,
                       std::string &out) {
  cm_instruct_printf(out, "\nTRANCHE \"%s\" ", t.itr_name);
  if (t.itr_type) cm_instruct_printf(out, " %s ", t.itr_type);
  // Kind 2 gets both words, PSEUDO here and COMPONENT after the optional basis; kind 1 gets PSEUDO
  // alone.
  if (t.itr_pseudo == 1 || t.itr_pseudo == 2) out += " PSEUDO ";
  if (t.itr_cab_basis > 0.0) cm_instruct_printf(out, "  ! CAB_BASIS %16.2f ", t.itr_cab_basis);
  if (t.itr_pseudo == 2) out += " COMPONENT ";
  for (const INSTRUCT_BLK_INFO *b = t.itr_blkp; b; b = b->iblk_next) write_block(env, *b, out);
  // The identifier section of the tranche, closed by its "!" record.
  out += "\nTRANCHE CUSIP";
  // An empty identifier is written as nine zeros, so the date that may follow keeps its position
  // in the line.
  cm_instruct_printf(out, "\n \"%s\"  %s  ", t.itr_name,
                     t.itr_cusip[0] ? t.itr_cusip : "000000000");
  if (t.itr_date >= 1) cm_instruct_printf(out, " %ld ", static_cast<long>(t.itr_date));
  out += "\n!";
}

void cm_wrmem_tranches(cmop deal, std::string &merge) {
  cm_instruct_swap swap(deal);
  // The holder frees the whole chain on every return below, including the error returns.
  cm_instruct_chain<INSTRUCT_TRBLK_INFO, cm_free_itrp> chain;
  auto fcn = reinterpret_cast<ocmo_instruct_trblk_fcn>(deal->instruct_fcns[CMO_INSTRUCT_TRBLK_FCN]);
  fcn(swap.handle(), chain.out());
  // The swap is undone before any error is raised or index name is looked up on the deal.
  swap.undo();
  if (!chain.get()) return fatal(deal, CMO_MSG_INSTRUCT_TRBLK_NULL);
  cm_instruct_tranche_env env;
  env.deal_business_center = deal->conv.bdcenter;
  env.index_name = &env_index_name;
  env.context = deal;
  // The text is collected apart from the merge text, which is replaced only after every tranche
  // has passed; a failure in the third tranche leaves it as it was, without the first two.
  std::string text;
  for (const INSTRUCT_TRBLK_INFO *t = chain.get(); t; t = t->itr_next) {
    const std::string msg = cm_check_1tranche(env, *t);
    if (!msg.empty()) return fatal(deal, msg);
    cm_write_1tranche(env, *t, text);
  }
  merge = std::move(text);
}
