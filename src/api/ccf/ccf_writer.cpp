// ocmo_override_asset_write_ccf: writes the period cash flows that ocmo_stats left in the handle
// for one tranche as a CCF file, a datapipe file with its format at its head.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/ccf/ccf_fields.h"
#include "api/ccf/ccf_messages.h"
#include "api/foundation/entry_shell.h"
#include "api/ocmo_ccf.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_vscan.h"
#include "api/ocmo_tranchenum.h"
#include "clock/deal_clock.h"
#include "clock/update_history.h"
#include "datapipe/datapipe.h"
#include "deal/items/blocks.h"
#include "deal/items/cluster_fields.h"
#include "deal/items/pools.h"
#include "parser/define/define_queries.h"
#include "parser/lexer/item_names.h"
#include "payment/interest/tranche_record.h"

namespace {

// The limit counts the closing NULL entry as well. The fullest header has 19 lines up to
// CUR_COUPON, 4 format lines, 22 vector fields, =END and the NULL entry, 47 in all, so there is
// room for three more.
constexpr int32_t kMaxHeaderLines = 50;
constexpr int32_t kCollateralPseudoTranche = 4;

// Two pairs of names, because a portfolio is checked under one pair and written under another. For
// a plain handle both pairs are the caller's own texts.
struct ccf_names {
  OCMO *h;                    // the handle the file is written from
  const char *deal_id, *tr_id; // checked against the handle
  const char *deal_out, *tr_out; // written into the file
};

// The handle's tranche vector of a kind of ocmotv_name_list, NULL when the handle keeps none.
const double *kind_vector(const OCMO *h, const char *kind) {
  // The name list and ocmot_vkind share one index. The search ends at the fixed count or at the
  // first NULL name, whichever comes first.
  for (int32_t k = 0; k < OCMO_N_TRANCHE_VECTORS && ocmotv_name_list[k]; ++k)
    if (std::strcmp(ocmotv_name_list[k], kind) == 0) return h->ocmot_vkind[k];
  return nullptr;
}

// The four vectors that every statistics run keeps stand beside the kind table too.
const double *stats_vector(const OCMO *h, const char *kind) {
  // The kind table has precedence; the four vectors below are used only when it has no vector for
  // the kind.
  if (const double *v = kind_vector(h, kind)) return v;
  if (std::strcmp(kind, "PRINCIPAL") == 0) return h->ocmot_vprincipal;
  if (std::strcmp(kind, "INTEREST") == 0) return h->ocmot_vinterest;
  if (std::strcmp(kind, "CASHFLOW") == 0) return h->ocmot_vcashflow;
  if (std::strcmp(kind, "BALANCE") == 0) return h->ocmot_vbalance;
  return nullptr;
}

// Lets a vector the handle does not keep count as 0 in a sum.
double at(const double *v, int32_t i) { return v ? v[i] : 0.0; }

// One vector field of a record: its name and its value for record i, or no field at all.
struct ccf_field {
  const char *name;
  // Holds CF_LENGTH + 1 values, one for each record from 0 on; write_records indexes it without a
  // further check.
  std::vector<double> values;
};

struct ccf_tranche {
  int32_t t = 0;
  const char *name = nullptr;
  bool collateral = false;
  int32_t length = 0; // CF_LENGTH
};

// A vector the handle does not keep leaves its field out of the file altogether. Otherwise n + 1
// values are copied, so the source must reach index n.
void add_copy(std::vector<ccf_field> &f, const char *name, const double *v, int32_t n) {
  if (!v) return;
  f.push_back({name, std::vector<double>(v, v + n + 1)});
}

// Builds the one list that both collect_header, for the format lines, and write_records, for the
// values, go through. A field added here therefore appears in both, and it counts towards
// kMaxHeaderLines.
std::vector<ccf_field> vector_fields(const OCMO *h, const ccf_tranche &tr, int32_t months_h) {
  const int32_t n = tr.length;
  auto v = [&](const char *kind) { return stats_vector(h, kind); };
  std::vector<ccf_field> f;
  add_copy(f, "VPRINCIPAL", v("PRINCIPAL"), n);
  add_copy(f, "VINTEREST", v("INTEREST"), n);
  add_copy(f, "VCASHFLOW", v("CASHFLOW"), n);
  add_copy(f, "VBALANCE", v("BALANCE"), n);
  add_copy(f, "VSCHEDPRINCIPAL", v("SCHEDPRINCIPAL"), n);
  add_copy(f, "VOPTIMALINTEREST", v(tr.collateral ? "COLLAT_OPTIMALINTEREST" : "OPTIMALINTEREST"), n);
  const std::vector<double> zeros(n + 1, 0.0);
  if (tr.collateral) {
    add_copy(f, "VLOSSPRINCIPAL", v("COLLAT_LIQUIDATED"), n);
    add_copy(f, "VRECOVPRINCIPAL", v("COLLAT_RECOVERED"), n);
    // The collateral's interest loss is written as zeros, so the field is in the file for it too.
    f.push_back({"VLOSSINTEREST", zeros});
  } else {
    const double *wd = v("WRITEDOWN"), *pb = v("PRINCSHORTPAIDBACK");
    ccf_field loss{"VLOSSPRINCIPAL", zeros}, recov{"VRECOVPRINCIPAL", zeros}, lint{"VLOSSINTEREST", zeros};
    const double *ta = v("INTSHORTTOACCUM"), *tp = v("INTSHORTPAIDBACK");
    const double *cs = v("COUPONCAPSHORT"), *cp = v("PAYBACKCPCAPSHORT"), *lost = v("INTSHORTLOST");
    for (int32_t i = 0; i <= n; ++i) {
      // The paid-back amount is added to the loss and also written as the recovery, so the two net
      // to the writedown: a writedown of 100 with 30 paid back gives a loss of 130 and a recovery
      // of 30.
      loss.values[i] = at(wd, i) + at(pb, i);
      recov.values[i] = at(pb, i);
      // Without both accumulation vectors the interest loss stays 0 for the record, even if there
      // is a lost shortfall.
      if (!ta || !tp) continue;
      // Shortfall added less shortfall paid back, the same for the coupon cap when both its
      // vectors exist, and the lost part. With 50 added, 20 paid back, cap amounts of 10 and 4 and
      // 3 lost, the value is 50 - 20 + 6 + 3 = 39.
      lint.values[i] = ta[i] - tp[i] + (cs && cp ? cs[i] - cp[i] : 0.0) + at(lost, i);
    }
    f.push_back(loss);
    f.push_back(recov);
    f.push_back(lint);
  }
  // The performing balance repeats VBALANCE, for the collateral as well as for a tranche.
  add_copy(f, "VPERFORMING_BAL", v("BALANCE"), n);
  add_copy(f, "VPREPAYPENALTY", v("PREPAYPENALTY"), n);
  // These four fields are in every file, as zeros when the handle lacks the vector; add_copy would
  // leave them out.
  for (const char *k : {"INTSHORTACCUM", "PIKCURBAL", "PIKCURPMT", "PIKCURAMT"}) {
    ccf_field x{nullptr, zeros};
    x.name = std::strcmp(k, "INTSHORTACCUM") == 0 ? "VDEFINTBAL"
             : std::strcmp(k, "PIKCURBAL") == 0   ? "VPIKCURBAL"
             : std::strcmp(k, "PIKCURPMT") == 0   ? "VPIKCURPMT"
                                                  : "VPIKCURAMT";
    if (const double *p = v(k)) x.values.assign(p, p + n + 1);
    f.push_back(x);
  }
  add_copy(f, "VDAYS_ACCRUED", v("DAYS_ACCRUED"), n);
  add_copy(f, "VCOUPON", v("COUPON"), n);
  if (const double *u = v("UNREALIZED_WRITEDOWNACCUM")) {
    // Records before the latest update month carry that month's accumulated writedown.
    ccf_field x{"VUNREALIZED_WRITEDOWNACCUM", std::vector<double>(u, u + n + 1)};
    // The range test keeps u[months_h] inside the n + 1 values. With months_h at 3, records 0 to 2
    // take the value of record 3; at 0, or outside the range, the vector is written as it stands.
    if (months_h >= 0 && months_h <= n)
      for (int32_t i = 0; i < months_h; ++i) x.values[i] = u[months_h];
    f.push_back(x);
  }
  add_copy(f, "VIMPLIED_WRITEDOWN", v("IMPLIED_WRITEDOWN"), n);
  add_copy(f, "VCOUPONCAPSHORT", v("COUPONCAPSHORT"), n);
  add_copy(f, "VPAYBACKCPCAPSHORT", v("PAYBACKCPCAPSHORT"), n);
  // The same vector already went into VLOSSINTEREST for a tranche, so the two fields overlap.
  add_copy(f, "VNSINTSHORT", v("INTSHORTLOST"), n);
  return f;
}

// The tranche's payments per year: from the pay frequency of its first block, else the deal's
// months per period.
int32_t payments_per_year(cmop deal, const tranche *t) {
  int32_t months = deal->blocks.cmo_months_per_period;
  if (t && t->t_blocks && t->t_blocks->blk) months = t->t_blocks->blk->blk_cur_freq;
  // The frequency is in months between payments: 3 gives 4 payments a year. The division drops the
  // remainder, so more than 12 months gives 0, as does a frequency of 0 or less.
  return months > 0 ? 12 / months : 0;
}

// The tranche's pay date of the first payment-rule month after the deal's latest update.
int32_t first_forecasted_date(OCMO *h, const ccf_tranche &tr) {
  cmop deal = h->ocmo_cmop;
  int32_t m = ocmo_YyyyMmDd_addmo(cm_latest_update_date(deal), 1);
  // A deal without payments per year is searched for a year at most.
  const int32_t per_year = payments_per_year(deal, nullptr);
  // The months per period again, worked back from the payments: 4 a year allows 3 steps.
  const int32_t limit = per_year > 0 ? 12 / per_year : 12;
  for (int32_t n = 0; !cm_is_payrule_cdu_date(deal, m);) {
    const int32_t paid_down = deal->paid_down_date;
    // A paid-down date of 99999999 ends the search at once. With another nonzero date it ends when
    // the month's deal pay date reaches that date. In both cases the month reached so far is used.
    if (paid_down != 0 &&
        (paid_down == 99999999 ||
         ocmo_date_convert(h, OCMODATE_CDUDATE_TO_DEALPAYDATE, m, nullptr, nullptr) >= paid_down))
      break;
    // Counts before stepping: with a limit of 3 the month moves on three times and the fourth
    // round ends the search, so a deal without a matching month cannot loop forever.
    if (++n > limit) break;
    m = ocmo_YyyyMmDd_addmo(m, 1);
  }
  const int32_t p = ocmo_date_convert(h, OCMODATE_CDUDATE_TO_DEALPAYDATE, m, nullptr, nullptr);
  void *name = const_cast<char *>(tr.name);
  // The deal's pay date is turned into the tranche's month number and back, so the result is the
  // tranche's own date for that month.
  const int32_t k = ocmo_date_convert(h, OCMODATE_DATE_TO_TRMONTH, p, nullptr, name);
  return ocmo_date_convert(h, OCMODATE_TRMONTH_TO_DATE, k, nullptr, name);
}

// CUR_COUPON, by where the deal takes re-REMIC information from: the coupon of the
// weighted-average pool behind the tranche, or the tranche's current coupon; 0 without either.
double current_coupon(cmop deal, const char *name) {
  switch (cm_get_reremic_info_from(deal)) {
  case 0: {
    const pool *w = cm_get_tranche_wavg_pip(deal, name, nullptr);
    return w ? w->pi_wac : 0.0;
  }
  case 1: {
    const trp t = get_tranche_trp_choice(deal, name);
    return t ? t->t_coupon : 0.0;
  }
  default: return 0.0;
  }
}

int32_t no_writedown_flag(OCMO *h, int32_t t) {
  // The answer is left in the handle's ocmo_addl_infop, so it is read only after the call
  // succeeded. A failed query or a missing record gives flag 0.
  if (ocmo_addl_info(h, 153, t) != 0 || !h->ocmo_addl_infop) return 0;
  return h->ocmo_addl_infop->retval_int;
}

std::string fmt(const char *f, auto... a) {
  // Text beyond 4095 characters is cut, not reported, so longer lines need a larger buffer.
  char buf[4096];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// The format lines of the file, ending with the NULL entry.
void collect_header(cmop deal, OCMO *h, const OCMO_ACCF *p, const ccf_names &nm,
                    const ccf_tranche &tr, const std::vector<ccf_field> &fields,
                    std::vector<char *> &lines, int32_t &count) {
  // One number picks the tranche's entry in the handle's notional, original face and date data,
  // while the tranche record is found by name. That record may be NULL, hence the fallbacks for
  // maturity and the payback flag.
  const int32_t t = tr.t;
  const trp trec = get_tranche_trp_choice(deal, tr.name);
  std::vector<std::string> text = {
      fmt("! Orvex CCF file for %s,%s", nm.deal_out, nm.tr_out),
      "=MAX_RECORD_LENGTH 20000 ", "=END_WITH_NEWLINE ", "=SOFT_FLDPOS ",
      fmt("=ENV SUBS_VERSION \"%s\"", ocmo_version_chk(OCMO_VERSION))};
  if (p->accf_comment_str) text.push_back(fmt("=ENV COMMENT \"%s\"", p->accf_comment_str));
  if (nm.deal_out) text.push_back(fmt("=ENV ID1_DEALNAME \"%s\"", nm.deal_out));
  if (nm.tr_out) text.push_back(fmt("=ENV ID2_TRNAME \"%s\"", nm.tr_out));
  // The kind table is preferred when the handle has one; its value is written as it is, not
  // reduced to 0 or 1.
  const int32_t notional = h->ocmo_tr_notional_kind ? h->ocmo_tr_notional_kind[t]
                                                    : h->ocmo_tr_is_notional[t];
  const long maturity = trec ? trec->t_legal_maturity : 0;
  // One month before the date of month 1: if that is 20240225, the base pay date is 20240125.
  text.push_back(fmt("=ENV BASE_PAYDATE %ld",
                     static_cast<long>(ocmo_YyyyMmDd_addmo(ocmo_month2date(h, 1), -1))));
  text.push_back(fmt("=ENV FIRST_FORECASTED_DATE %ld", static_cast<long>(first_forecasted_date(h, tr))));
  text.push_back(fmt("=ENV ORIG_FIRST_PAYDATE %ld", static_cast<long>(ocmo_tr_month2date(h, t, 1))));
  // The number of the last record, one less than the number of records; the reader's loop bound
  // depends on it.
  text.push_back(fmt("=ENV CF_LENGTH %d", tr.length));
  text.push_back(fmt("=ENV NOTIONAL_FLAG %d", notional));
  text.push_back(fmt("=ENV NO_WRITEDOWN_FLAG %d", no_writedown_flag(h, t)));
  text.push_back(fmt("=ENV PRINCSHORT_PAYBACK_AS_INT_FLAG %d",
                     trec && cm_t_princshort_payback_as_int(deal, trec) ? 1 : 0));
  text.push_back(fmt("=ENV FREQ %d", payments_per_year(deal, trec)));
  text.push_back(fmt("=ENV MATURITY %ld", maturity));
  text.push_back(fmt("=ENV FACE_AMT %f", h->ocmo_tr_orig_face[t]));
  text.push_back(fmt("=ENV CUR_COUPON %f", current_coupon(deal, tr.name)));
  text.push_back("=FORMAT  ");
  text.push_back(" SNAME_______________________ VECTOR SPOSMARK EPOSMARK REPTYPE___ DECIMALS    ");
  // NUM, VPAYDATES and every vector field need a format line, because write_records finds the
  // field numbers by these names.
  text.push_back(" NUM                                 \"\"        \"=\"      INT                ");
  text.push_back(" VPAYDATES                           \"=\"       \"=\"      FLOAT          0   ");
  for (const ccf_field &f : fields)
    text.push_back(fmt(" %-24s            \"=\"       \"=\"      FLOAT          9    ", f.name));
  text.push_back("=END  ");
  // Every line and the NULL entry are kept, so the count check below sees them all.
  lines.assign(text.size() + 1, nullptr);
  // The copies belong to the array from here on, and the caller has to release them with
  // cm_free_ccf_header_lines.
  for (const std::string &s : text) cm_make_ccf_header_line(deal, lines.data(), s.c_str(), &count);
  cm_make_ccf_header_line(deal, lines.data(), nullptr, &count);
}

int write_records(OCMO *h, dpp dp, const OCMO_ACCF *p, const ccf_tranche &tr,
                  const std::vector<ccf_field> &fields) {
  // The field numbers are looked up once, in the order of fields, so that index k means the same
  // field in both lists.
  std::vector<int32_t> fldno;
  for (const ccf_field &f : fields) fldno.push_back(dp_fldname_to_fldno(dp, f.name));
  const int32_t num = dp_fldname_to_fldno(dp, "NUM"), pay = dp_fldname_to_fldno(dp, "VPAYDATES");
  void *name = const_cast<char *>(tr.name);
  for (int32_t i = 0; i <= tr.length; ++i) {
    // Starts each record empty, so nothing of the record before is carried into it.
    dp_clear_datavals(dp);
    dp_set_fld_dblval(dp, num, i, nullptr);
    // Record i stands for tranche month i less the forecast offset: with an offset of 2, record 0
    // is month -2 and record 2 is month 0.
    dp_set_fld_dblval(dp, pay,
                      ocmo_date_convert(h, OCMODATE_TRMONTH_TO_DATE, i - h->ocmot_fcast_offset,
                                        nullptr, name),
                      nullptr);
    for (size_t k = 0; k < fields.size(); ++k) dp_set_fld_dblval(dp, fldno[k], fields[k].values[i], nullptr);
    if (dp_write_datapipe(dp) != 0)
      return ccf_fail(p->accf_errmsg, fmt("Unable to write into file %s ", p->accf_filename));
  }
  return 0;
}

// Steps before the entry shell: the names and the caller's texts.
int check_request(OCMO *handle, const OCMO_ACCF *p, ccf_names &nm) {
  char *msg = p->accf_errmsg;
  const char *fn = p->accf_filename ? p->accf_filename : "";
  // A text of exactly the maximum length is accepted, here and for the two identifiers below.
  if (p->accf_comment_str && std::strlen(p->accf_comment_str) > MAX_CCF_COMMENT_STR_LENGTH)
    return ccf_fail(msg, fmt("Unable to write into file %s - length of accf_comment_str exceeds "
                             "MAX_CCF_COMMENT_STR_LENGTH", fn));
  // The comment is written as one =ENV line: a line break in it would end the header there.
  if (p->accf_comment_str && std::strpbrk(p->accf_comment_str, "\r\n"))
    return ccf_fail(msg, fmt("Unable to write into file %s - accf_comment_str holds a line break",
                             fn));
  if (p->accf_id1_dealname && std::strlen(p->accf_id1_dealname) > MAX_CCF_ID_STR_LENGTH)
    return ccf_fail(msg, fmt("Unable to write into file %s - length of id1 (dealname) exceeds "
                             "MAX_CCF_ID_STR_LENGTH", fn));
  if (p->accf_id2_trname && std::strlen(p->accf_id2_trname) > MAX_CCF_ID_STR_LENGTH)
    return ccf_fail(msg, fmt("Unable to write into file %s - length id2 (trname) exceeds "
                             "MAX_CCF_ID_STR_LENGTH", fn));
  // Other modes pass with only their texts checked; the entry point refuses them by mode
  // afterwards.
  if (p->accf_rw_mode != OCMORWCCF_WRITE_FROM_STATS) return 0;
  if (!nm.deal_id || !nm.tr_id)
    return ccf_fail(msg, "Must set the accf_id1_dealname and accf_id2_trname to the appropriate "
                         "deal/tranche for the CCF write function");
  const char *dealname = nm.h->ocmo_dealname ? nm.h->ocmo_dealname : "";
  if (std::strcmp(nm.deal_id, dealname) != 0)
    return ccf_fail(msg, fmt("Write CCF requested for deal %s which does not match deal %s found "
                             "in provided OCMO pointer", nm.deal_id, dealname));
  // The two handles differ only when the caller's handle led to a portfolio handle.
  const bool portfolio = nm.h != handle;
  const int32_t done = nm.h->ocmot_trancheno;
  // The handle must hold finished statistics: a portfolio's must be those of
  // OCMO_TRANCHE_OVERRIDE, and a plain handle's those of a tranche number of 0 or more.
  if (portfolio ? done != OCMO_TRANCHE_OVERRIDE : done < 0)
    return ccf_fail(msg, "Write CCF called prior to running ocmo_stats()");
  // The vectors in the handle belong to the last tranche that was run, so another tranche's name
  // would label the wrong cash flows.
  if (!portfolio && ocmo_tranchenum(nm.h, nm.tr_id) != done)
    return ccf_fail(msg, fmt("Write CCF requested for tranche %s which does not match tranche for "
                             "which ocmo_stats() was called", nm.tr_id));
  return 0;
}

} // namespace

// Picks the handle and names, checks the request, then inside the entry shell gathers the fields,
// makes the format lines from them, opens the file with those lines and writes the records. The
// result is 0 only when every record was written, otherwise 2.
extern "C" OCMO_API int ocmo_override_asset_write_ccf(OCMO *ocmop, OCMO_ACCF *p) {
  if (!ocmop) return ccf_fail(p->accf_errmsg, "OCMO_OVERRIDE_ASSET_WRITE_CCF: Null OCMO pointer ");
  ccf_names nm{ocmop, p->accf_id1_dealname, p->accf_id2_trname, p->accf_id1_dealname,
               p->accf_id2_trname};
  // A portfolio handle takes the place of the caller's, with fixed names: PORTF and A are checked
  // against it, PORTFOLIO and AGG go into the file.
  if (ocmop->ocmo_portf_ocmop)
    nm = {ocmop->ocmo_portf_ocmop, "PORTF", "A", "PORTFOLIO", "AGG"};
  if (check_request(ocmop, p, nm) != 0) return 2;
  // Starts as failed, so each early return in the shell needs only its message.
  int result = 2;
  if (ocmo_entry(nm.h, "OCMO_OVERRIDE_ASSET_WRITE_CCF", [&] {
        // Refused before anything is computed: outside mode 3 the identifiers are unchecked.
        if (p->accf_rw_mode != OCMORWCCF_WRITE_FROM_STATS) {
          ccf_fail(p->accf_errmsg, fmt("ocmo_override_asset_write_ccf() called with accf_rw_mode= %d.  "
                                       "Only OCMORWCCF_WRITE_FROM_STATS mode is allowed ",
                                       p->accf_rw_mode));
          return;
        }
        OCMO *h = nm.h;
        cmop deal = h->ocmo_cmop;
        ccf_tranche tr;
        tr.t = ocmo_tranchenum(h, nm.tr_id);
        // The handle's own spelling of the name is used when it has one, the requested text
        // otherwise.
        tr.name = tr.t >= 0 && h->ocmo_tranche_names ? h->ocmo_tranche_names[tr.t] : nm.tr_id;
        tr.collateral = h->ocmo_tr_kind && tr.t >= 0 && h->ocmo_tr_kind[tr.t] == kCollateralPseudoTranche;
        tr.length = h->ocmot_matures;
        const int32_t months_h = deal->clock.cdu_months_after_base;
        const std::vector<ccf_field> fields = vector_fields(h, tr, months_h);
        std::vector<char *> lines;
        int32_t count = 0;
        collect_header(deal, h, p, nm, tr, fields, lines, count);
        // Releases the line copies on every way out of the shell. It is made after collect_header,
        // because it keeps the count by value, and before the datapipe, so that the file is closed
        // before the lines it was opened with are released.
        struct line_copies {
          cmop d; std::vector<char *> &l; int32_t n;
          ~line_copies() { cm_free_ccf_header_lines(d, l.data(), n); }
        } held{deal, lines, count};
        if (count > kMaxHeaderLines) {
          ccf_fail(p->accf_errmsg, "Internal error: Incorrect header lines count");
          return;
        }
        if (!p->accf_filename) {
          ccf_fail(p->accf_errmsg, "Unable to open file  for writing ");
          return;
        }
        // The format lines, ended by their NULL entry, take the place of a format file and are
        // written at the head of the output.
        dp_closer out{dp_open_datapipe(p->accf_filename, DP_WRITE_WITH_FMT, lines.data(),
                                       DP_FMT_LINES, nullptr, nullptr)};
        if (!out.dp) {
          ccf_fail(p->accf_errmsg, fmt("Unable to open file %s for writing ", p->accf_filename));
          return;
        }
        result = write_records(h, out.dp, p, tr, fields) == 0 ? 0 : 2;
      }) != 0)
    return 2;
  return result;
}
