// Criteria search of the deal-database index: a criteria expression over the properties of a
// tranche index record (a fixed vocabulary) or over the fields of a data-history record, set up
// by ocmodb_find_init and consumed by ocmodb_find; and the lookup of one tranche's index record
// by CUSIP or by deal and tranche name (ocmodb_bond_info).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/dbindex/index_desc.h"
#include "api/ocmo_dates.h"
#include "api/ocmodb.h"
#include "deal/errors/errdie.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "parser/lexer/keywords.h"
#include "util/text.h"

// The tranche index vocabulary; a name's position is its symbol code.
const char *const cmodb_symnames[] = {
    // tranche-type tokens, 0 to 25
    "AD", "COM", "CPT", "LIQ", "NSJ", "PAC", "SCH", "SEQ", "SJ", "STP", "SUP", "TAC", "XAC",
    "PAC1", "PAC2", "ACC", "DLY", "FIX", "FLT", "INV", "IO", "PO", "NTL", "NPR", "PZ", "Z",
    // indexes, 26 to 47
    "LIBOR_1MO", "LIBOR_3MO", "LIBOR_6MO", "LIBOR_1YR", "CMT_3MO", "CMT_1YR", "CMT_5YR",
    "CMT_7YR", "CMT_10YR", "COFI_11", "PRIME", "CMT_3YR", "CMT_2YR", "CMT_6MO", "YEN", "CMT_30YR",
    "CONTRACT", "COF", "CD_6MO", "MONEY_MKT", "LIBOR_2YR_SWAP", "LIBOR_10YR_SWAP",
    // properties, 48 to 77
    "RES", "WAL", "LOCKOUT", "MATURES", "PAC_LO", "PAC_HI", "PAC_WIDTH", "WAL_1YR", "WAL_2YR",
    "WAL_3YR", "WAL_4YR", "WAL_5YR", "WAL_7YR", "WAL_10YR", "NET", "WAC", "WAM", "WALA", "PSA",
    "FNMA_DEAL", "GNMA_DEAL", "FHLMC_DEAL", "FHLMCG_DEAL", "PRIVATE_DEAL", "WHOLE_LOAN_DEAL",
    "FNMA", "GNMA", "FHLMC", "FHLMCG", "WL",
    // issuers, 78 to 101
    "PHM", "RFC", "RYL", "RYF", "ADV", "CWF", "CWC", "INM", "CMF", "CAP", "CMC", "GEC", "SMS",
    "NASC", "PNC", "CMS", "SASI", "GTMH", "ABS", "RTC", "BT", "FNMF", "CHEM", "TMS", nullptr};
// The criteria's functions: a placeholder that every call answers with 0.
const char *const cmodb_userfuncs[] = {"huhwuzzat", nullptr};

extern int32_t cmodbinf_curdate;

namespace {

// Each code must equal the name's position in cmodb_symnames, because the parser numbers symbols
// by that list: "RES" stands at 48 and "PHM" at 78. Adding or moving a name means changing both
// together, or criteria read the wrong property.
enum : int32_t {
  SYM_FIRST_INDEX = 26, SYM_RES = 48, SYM_WAL, SYM_LOCKOUT, SYM_MATURES, SYM_PAC_LO, SYM_PAC_HI,
  SYM_PAC_WIDTH, SYM_WAL_1YR, SYM_WAL_2YR, SYM_WAL_3YR, SYM_WAL_4YR, SYM_WAL_5YR, SYM_WAL_7YR,
  SYM_WAL_10YR, SYM_NET, SYM_WAC, SYM_WAM, SYM_WALA, SYM_PSA, SYM_FNMA_DEAL, SYM_GNMA_DEAL,
  SYM_FHLMC_DEAL, SYM_FHLMCG_DEAL, SYM_PRIVATE_DEAL, SYM_WHOLE_LOAN_DEAL, SYM_FNMA, SYM_GNMA,
  SYM_FHLMC, SYM_FHLMCG, SYM_WL, SYM_FIRST_ISSUER, SYM_COUNT = 102,
};

// Positions of the data-history fields (datahist_fld_names), whose numbers the open found.
enum : int32_t {
  // The parser takes the field list itself as the vocabulary, so these positions are also the
  // symbol codes and the subscripts of desc.fldnos.
  H_DEALNAME, H_ITEMNAME, H_TRGRPNAME, H_LATESTDATE, H_EARLIESTDATE, H_DATAVAL_N, H_DATAVAL_1,
};

// The test is a strict greater-than, so a true condition (1.0) selects and 0.0 or a negative value
// rejects. A bare property works too: the criteria "WAL" alone select records whose rwal exceeds
// 1e-5.
constexpr double kSelected = CMODB_SELECTED;
// So small that ordinary values must be identical as doubles: 0.1 + 0.2 against 0.3 differs by
// about 5.6e-17 and does not count as the same.
constexpr double kSameValue = 1e-32;

// What a symbol callback evaluates against: the handle and, for the tranche index, the record.
struct search_arg {
  OCMODB *db;
  // Null during the trial evaluation of find_init, which runs only the history callback; that
  // callback reads the file's current record instead.
  const OCMODBREC *rec;
};

double truth(bool b) { return b ? 1.0 : 0.0; }

bool starts(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Some '_'-separated part of the tranche type contains the token.
bool has_type_token(const char *trtype, const char *token) {
  std::string type = trtype;
  size_t from = 0;
  for (;;) {
    const size_t cut = type.find('_', from);
    // The match is a substring within one part, so type "PAC1_FLT" answers both PAC and PAC1, and
    // a "PZ" part also answers Z. On the last part cut is npos and the oversized length is clamped
    // to the end of the text.
    if (type.substr(from, cut - from).find(token) != std::string::npos) return true;
    if (cut == std::string::npos) return false;
    from = cut + 1;
  }
}

// Years from the index's as-of date to the first day of a YYMM month.
double years_to(int32_t yymm) {
  const int32_t yy = yymm / 100, mm = yymm % 100;
  // Two-digit years pivot at 71: 7106 becomes 19710601 and 2506 becomes 20250601. The month
  // difference is divided by 12.0, so 18 months give 1.5 years.
  const int32_t year = yy >= 71 ? 1900 + yy : 2000 + yy;
  return ocmo_YyyyMmDd_diffmo(year * 10000 + mm * 100 + 1, cmodbinf_curdate) / 12.0;
}

double wal_band(double wal, int32_t sym) {
  // Neighbouring bounds form seven bands, open below and closed above, so a number falls in
  // exactly one. WAL_5YR is band 4, above 4.5 up to 6.0: a life of 6.0 belongs to it and 6.1 to
  // WAL_7YR. The WAL_ codes must stay consecutive for the subtraction to hold.
  static const double kBounds[] = {-HUGE_VAL, 1.5, 2.5, 3.5, 4.5, 6.0, 8.5, HUGE_VAL};
  const int32_t band = sym - SYM_WAL_1YR;
  return truth(wal > kBounds[band] && wal <= kBounds[band + 1]);
}

double agency_issuer(const OCMODBREC &r, int32_t sym) {
  // The collateral code comes from looking the issuer's name up in ocmoagency_name_mbs, so the
  // order of issuers in the vocabulary need not follow coltype.
  return truth(r.coltype == cmpclist(cmodb_symnames[sym], ocmoagency_name_mbs));
}

// The value of a tranche index symbol for the record under test.
double cmodb_eval_symnames(void *cbarg, int32_t symno, int32_t) {
  // Binding the reference needs a real record, so this callback must not run with a null rec.
  const OCMODBREC &r = *static_cast<search_arg *>(cbarg)->rec;
  if (symno >= 0 && symno < SYM_FIRST_INDEX) return truth(has_type_token(r.trtype, cmodb_symnames[symno]));
  // indexdep counts from the first index name: CMT_3MO is symbol 30 and matches indexdep 4.
  if (symno >= SYM_FIRST_INDEX && symno < SYM_RES) return truth(r.indexdep == symno - SYM_FIRST_INDEX);
  if (symno >= SYM_WAL_1YR && symno <= SYM_WAL_10YR) return wal_band(r.rwal, symno);
  if (symno >= SYM_FIRST_ISSUER && symno < SYM_COUNT) return agency_issuer(r, symno);
  const char *deal = r.dealname;
  switch (symno) {
  case SYM_RES: return truth(r.trname[0] == 'R');
  case SYM_WAL: return r.rwal;
  case SYM_LOCKOUT: return years_to(r.rlock);
  case SYM_MATURES: return years_to(r.rmatur);
  case SYM_PAC_LO: return r.collarlo;
  case SYM_PAC_HI: return r.collarhi;
  // When both collar ends exceed 9990 the width is 0 rather than their difference, so 9991 and
  // 9999 give 0, not 8. One such end alone still gives the plain difference.
  case SYM_PAC_WIDTH: return r.collarlo > 9990 && r.collarhi > 9990 ? 0.0 : r.collarhi - r.collarlo;
  case SYM_NET: return r.netrate;
  case SYM_WAC: return r.wac;
  case SYM_WAM: return r.wam;
  case SYM_WALA: return r.wala;
  case SYM_PSA: return r.rpsa;
  case SYM_FNMA_DEAL: return truth(starts(deal, "FNM") || starts(deal, "FNW"));
  case SYM_GNMA_DEAL: return truth(starts(deal, "GNM"));
  case SYM_FHLMC_DEAL: return truth(starts(deal, "FHL"));
  // A seven-character FHL name answers this symbol and FHLMC_DEAL as well.
  case SYM_FHLMCG_DEAL: return truth(starts(deal, "FHL") && std::strlen(deal) == 7);
  case SYM_PRIVATE_DEAL:
    return truth(!starts(deal, "FHL") && !starts(deal, "FNM") && !starts(deal, "GNM") &&
                 r.coltype < 10);
  case SYM_WHOLE_LOAN_DEAL:
  case SYM_WL: return truth(r.coltype >= 10);
  case SYM_FNMA: return truth(r.coltype == 1);
  case SYM_GNMA: return truth(r.coltype == 0 || r.coltype == 7);
  // Code 8 counts here and under FHLMCG, so FHLMC is the wider of the two tests.
  case SYM_FHLMC: return truth(r.coltype == 2 || r.coltype == 8);
  case SYM_FHLMCG: return truth(r.coltype == 8);
  // The ranges above and the cases cover codes 0 to 101, so only a code outside the vocabulary
  // arrives here.
  default: cm_errdie(nullptr, CMO_ERRCHK_FATAL, nullptr, "Bad Database Search symbol", "", "");
  }
  return 0.0;
}

double cmodb_eval_userfuncs(void *, int32_t, double *, int32_t, int32_t, int32_t) { return 0.0; }

// The value of a data-history field of the current file record; an assignment to it tests the
// field against the assigned value, and during the set-up's trial evaluation the lowest-coded
// assigned field becomes the search's seek key.
double cmodb_eval_symnames_new(void *cbarg, int32_t symno, int32_t) {
  OCMODB *db = static_cast<search_arg *>(cbarg)->db;
  cmodb_desc &desc = *db->ocmodb_desc;
  const auto criteria = static_cast<exprp>(db->ocmodb_criteria);
  const int32_t fldno = desc.fldnos[static_cast<size_t>(symno)];
  // A field the file lacks has number -1 and yields DP_NA_DBL instead of a read.
  const double value = fldno >= 0 ? dp_fld_dblval(desc.idx_dpp, fldno, criteria) : DP_NA_DBL;
  double assigned = 0.0;
  void *unused = nullptr;
  // Outside an assignment the symbol is simply its field's value; in one, the assigned number is
  // compared and nothing is written to the record.
  if (!parseval_assign_val(criteria, &assigned, &unused)) return value;
  // The lowest code wins whatever the order in the criteria: if positions 2 and 0 are both
  // assigned, the key ends as 0. A field missing from the file cannot become the key, since there
  // would be nothing to seek on.
  if (desc.trial && fldno >= 0 && (desc.key_sym < 0 || symno < desc.key_sym)) {
    desc.key_sym = symno;
    desc.key_val = assigned;
  }
  return truth(std::fabs(value - assigned) < kSameValue);
}

// Parses the criteria against the vocabulary of the descriptor's kind.
exprp parse_criteria(const cmodb_desc &desc, const char *text, char *errmsg_out) {
  const char *const *symbols = desc.kind == CMODB_KIND_INDEX ? cmodb_symnames : desc.fldnames;
  return cmodb_parse_criteria(text, symbols, cmodb_userfuncs, errmsg_out);
}

double evaluate(OCMODB *db, const OCMODBREC *rec) {
  // The argument lives on the stack, so callbacks may use it only while this evaluation runs.
  search_arg arg{db, rec};
  const auto criteria = static_cast<exprp>(db->ocmodb_criteria);
  const bool index = db->ocmodb_desc->kind == CMODB_KIND_INDEX;
  return eval_expr_full(&arg, criteria, index ? cmodb_eval_symnames : cmodb_eval_symnames_new,
                        cmodb_eval_userfuncs, 0, nullptr, nullptr, 0.0);
}

void release_criteria(OCMODB *db) {
  auto criteria = static_cast<exprp>(db->ocmodb_criteria);
  if (criteria) free_expr_unlink(criteria);
  db->ocmodb_criteria = nullptr;
}

int32_t find_init(OCMODB *db, const char *criteria, char *errmsg_out) {
  cmodb_check_handle(db, "OCMODB_FIND_INIT:  bad OCMODB pointer");
  if (db->ocmodb_ids_only)
    cm_errdie(nullptr, CMO_ERRCHK_FATAL, nullptr,
              "OCMODB_FIND_INIT:  can't run due to only Cusips parsed", "", "");
  char own[CMODB_MESSAGE_ROOM + 1];
  // A caller's buffer must hold CMODB_MESSAGE_ROOM + 1 bytes, 201 in all; without one, messages go
  // to the local buffer and are dropped.
  char *msg = errmsg_out ? errmsg_out : own;
  msg[0] = '\0';
  cmodb_desc &desc = *db->ocmodb_desc;
  // The old criteria and key go before anything new is parsed, so a failed parse leaves no
  // criteria in force and no stale key to steer the reads.
  release_criteria(db);
  desc.key_sym = -1;
  if (desc.kind == CMODB_KIND_PERFDATA) return cmodb_pd_find_init(db, criteria, msg);
  if (criteria) {
    db->ocmodb_criteria = parse_criteria(desc, criteria, msg);
    if (db->ocmodb_criteria && desc.kind != CMODB_KIND_INDEX) {
      desc.trial = 1;
      // Only the side effect matters: with trial set, the callback records key_sym and key_val,
      // and the result is discarded. The tranche index skips this step because its callback needs
      // a record and sets no key.
      evaluate(db, nullptr);
      desc.trial = 0;
    }
  }
  // Each set-up starts the search again from the first list record or the start of the file.
  if (db->ocmodb_reclist) db->ocmodb_cursor = db->ocmodb_reclist;
  else if (desc.idx_dpp) dp_seek_datapipe(desc.idx_dpp, 0, 0);
  else return 0;
  // 1 covers both absent criteria and criteria that failed to parse; the message text tells them
  // apart.
  return db->ocmodb_criteria ? 0 : 1;
}

// The bond-information filters, used when no criteria are in force.
bool filters_select(const cmodb_desc &desc, const OCMODBREC &rec) {
  // A tranche name alone selects nothing, because it only narrows a CUSIP or deal match. A CUSIP
  // takes precedence over a deal name and is matched as a prefix, so eight characters find a
  // nine-character trcusip.
  bool selected = false;
  if (desc.bi_cusip) selected = starts(rec.trcusip, desc.bi_cusip);
  else if (desc.bi_dealname) selected = std::strcmp(rec.dealname, desc.bi_dealname) == 0;
  return selected && (!desc.bi_trname || std::strcmp(rec.trname, desc.bi_trname) == 0);
}

bool select(OCMODB *db, const OCMODBREC &rec) {
  const cmodb_desc &desc = *db->ocmodb_desc;
  // This comes before the plock test, so a bond lookup can find records that a criteria search
  // passes over.
  if (!db->ocmodb_criteria) return filters_select(desc, rec);
  if (desc.kind == CMODB_KIND_INDEX && rec.plock <= 0 && !db->ocmodb_include_all) return false;
  return evaluate(db, &rec) > kSelected;
}

// The history view of a result record from the current data-history line; the previous value
// array is released.
void fill_history_record(const cmodb_desc &desc, OCMODBREC *rec) {
  dpp dp = desc.idx_dpp;
  auto fld = [&](int32_t k) { return desc.fldnos[static_cast<size_t>(k)]; };
  cmodb_copy_field(dp, fld(H_DEALNAME), rec->dealname, sizeof rec->dealname);
  cmodb_copy_field(dp, fld(H_TRGRPNAME), rec->trgrpname, sizeof rec->trgrpname);
  cmodb_copy_field(dp, fld(H_ITEMNAME), rec->itemname, sizeof rec->itemname);
  rec->latestdate = cmodb_int_field(dp, fld(H_LATESTDATE));
  rec->earliestdate = cmodb_int_field(dp, fld(H_EARLIESTDATE));
  rec->dataval_n = cmodb_int_field(dp, fld(H_DATAVAL_N));
  // histvals must be null or an array from an earlier fill when the record comes in, so the caller
  // has to initialise it before the first search.
  orvexsys_free(rec->histvals, 0, cmodb_ctx());
  const int32_t n = rec->dataval_n > 0 ? rec->dataval_n : 0;
  // The two spare elements keep the size above zero when there are no values; the loop below
  // leaves them unset.
  rec->histvals = static_cast<double *>(orvexsys_sizemalloc_exact(
      static_cast<int32_t>((n + 2) * sizeof(double)), cmodb_ctx(), nullptr));
  const int32_t first = fld(H_DATAVAL_1);
  for (int32_t i = 0; i < n; ++i) {
    // Values sit in consecutive fields from H_DATAVAL_1. If dataval_n promises more than the
    // record has, the rest become -1.0: with first 6 and nflds 8, the third value would be field 8
    // and is replaced.
    const int32_t f = first >= 0 && first + i < dp->nflds ? first + i : -1;
    rec->histvals[i] = cmodb_double_field(dp, f, -1.0);
  }
}

// The next record of the open file, sought by the search key when there is one.
bool read_next(cmodb_desc &desc, OCMODB *db) {
  dpp dp = desc.idx_dpp;
  if (desc.key_sym >= 0) {
    const int32_t fldno = desc.fldnos[static_cast<size_t>(desc.key_sym)];
    // The key is set and sought before each read, and a failed seek ends the search. The key only
    // narrows the reading; find still evaluates the full criteria on what is read.
    dp_set_fld_dblval(dp, fldno, desc.key_val, static_cast<exprp>(db->ocmodb_criteria));
    if (dp_seek_datapipe(dp, 4, fldno) != 0) return false;
  }
  return dp_read_datapipe(dp) == 0;
}

int32_t find(OCMODB *db, OCMODBREC *rec) {
  cmodb_check_handle(db, "OCMODB_FIND:  bad OCMODB pointer");
  cmodb_desc &desc = *db->ocmodb_desc;
  if (desc.kind == CMODB_KIND_PERFDATA) return cmodb_pd_find(db, rec);
  if (desc.kind == CMODB_KIND_INDEX && db->ocmodb_reclist) {
    for (OCMODBREC *r = db->ocmodb_cursor; r; r = r->next) {
      if (!select(db, *r)) continue;
      *rec = *r;
      // Stepping past the hit lets the next call resume behind it.
      db->ocmodb_cursor = r->next;
      return 1;
    }
    // Further calls keep returning 0 until a new set-up resets the cursor.
    db->ocmodb_cursor = nullptr;
    return 0;
  }
  if (!desc.idx_dpp) return 0;
  // Each record is unpacked into the caller's rec before it is tested, so after a return of 0 rec
  // may hold the last rejected record.
  while (read_next(desc, db)) {
    if (desc.kind == CMODB_KIND_INDEX) cmodb_fill_index_record(desc, rec);
    else fill_history_record(desc, rec);
    // Without criteria a history search returns every record, while the tranche index falls back
    // to the bond-information filters inside select.
    if (desc.kind == CMODB_KIND_INDEX ? select(db, *rec)
                                      : !db->ocmodb_criteria || evaluate(db, rec) > kSelected)
      return 1;
  }
  return 0;
}

std::string upper_trimmed(const char *text) {
  // Only trailing blanks are removed; leading ones stay and take part in the comparison.
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  upcasestr(s.data());
  return s;
}

int32_t bond_info(OCMODB *db, const char *cusip, const char *dealname, const char *trname,
                  OCMODBREC *rec) {
  cmodb_check_handle(db, "OCMODB_BOND_INFO:  bad OCMODB pointer");
  if (!rec)
    cm_errdie(nullptr, CMO_ERRCHK_FATAL, nullptr, "OCMODB_BOND_INFO:  ocmodbrecp is NULL", "", "");
  // A CUSIP of any length but 8 or 9 counts as not found, before the index is touched.
  if (cusip && (std::strlen(cusip) < 8 || std::strlen(cusip) > 9)) return 0;
  std::string c = cusip ? cusip : "";
  upcasestr(c.data());
  const std::string d = dealname ? upper_trimmed(dealname) : "";
  const std::string t = trname ? upper_trimmed(trname) : "";
  cmodb_desc &desc = *db->ocmodb_desc;
  if (desc.kind != CMODB_KIND_INDEX)
    cm_errdie(nullptr, CMO_ERRCHK_FATAL, nullptr, "OCMODB_BOND_INFO: not initialized for CMODBINF",
              "", "");
  void *criteria = db->ocmodb_criteria;
  const int32_t key = desc.key_sym;
  // The running search's criteria are set aside in a local; clearing the handle's pointer keeps
  // find_init from freeing them.
  db->ocmodb_criteria = nullptr;
  // The filters borrow the text of c, d and t, which must therefore outlive the find call.
  desc.bi_cusip = cusip ? c.c_str() : nullptr;
  desc.bi_dealname = dealname ? d.c_str() : nullptr;
  desc.bi_trname = trname ? t.c_str() : nullptr;
  // With null criteria this just rewinds and clears the key, and its return of 1 is expected.
  find_init(db, nullptr, nullptr);
  const int32_t found = find(db, rec);
  db->ocmodb_criteria = criteria;
  desc.key_sym = key;
  // The local strings end with this function, so the borrowed pointers must not stay in the
  // descriptor.
  desc.bi_cusip = desc.bi_dealname = desc.bi_trname = nullptr;
  return found;
}

} // namespace

void cmodb_put_message(char *out, const char *text) {
  // The output needs room for CMODB_MESSAGE_ROOM characters and the terminator; longer text is
  // cut.
  std::snprintf(out, CMODB_MESSAGE_ROOM + 1, "%s", text);
}

exprp cmodb_parse_criteria(const char *text, const char *const *symbols,
                           const char *const *functions, char *errmsg_out) {
  char msg[EXPR_MSG_MAX + 1] = {};
  int32_t errpos = -1;
  exprp e = pars_expr_full(text, symbols, functions, msg, &errpos, text, nullptr, cmodb_ctx());
  if (!e) {
    cmodb_put_message(errmsg_out, msg);
    return nullptr;
  }
  // errpos starts at -1, so a value from 0 up alongside a valid expression marks where parsing
  // stopped early.
  if (errpos >= 0) {
    // The criteria are one expression: text after it would be left out of the test.
    char room[CMODB_MESSAGE_ROOM + 1];
    std::snprintf(room, sizeof room, "OCMODB_FIND_INIT: criteria end before position %d", errpos);
    cmodb_put_message(errmsg_out, room);
    // The expression is owned here until it is returned, so this rejection has to free it; on
    // success the caller takes it over.
    free_expr_unlink(e);
    return nullptr;
  }
  return e;
}

void cmodb_release_criteria(OCMODB *db) { release_criteria(db); }

extern "C" {

int32_t ocmodb_find_init(OCMODB *db, const char *criteria, char *errmsg_out) {
  return cmodb_c_boundary([&] { return find_init(db, criteria, errmsg_out); });
}

int32_t ocmodb_find(OCMODB *db, OCMODBREC *rec) {
  return cmodb_c_boundary([&] { return find(db, rec); });
}

// Returns 1 with rec filled when a record matches and 0 otherwise; the handle must be open on the
// tranche index, or the call stops fatally.
int32_t ocmodb_bond_info(OCMODB *db, const char *cusip, const char *dealname, const char *trname,
                         OCMODBREC *rec) {
  return cmodb_c_boundary([&] { return bond_info(db, cusip, dealname, trname, rec); });
}

} // extern "C"
