// The reinvestment-collateral section.
#include <algorithm>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/collateral/collat_sections.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/derivation/cdo_data.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_DUP_REINV[] = "Duplicated REINV_COLLAT in deal %.200s";
const char CMO_MSG_REINV_NOT_FOLLOWED[] =
    "REINVESTMENT_COLLATERAL section should be followed by COLLATERAL section ";

namespace {

constexpr char kSectionEndChar = 11;

// The line is reinvestment collateral: its private internal block's asset information says so.
void mark_reinvestment(cmop deal, pool *pip) {
  pi_internal *own = cm_pi_private_internal(deal, pip);
  if (!own) return;
  if (!own->pint_asset_info) {
    own->pint_asset_info = cmo_alloc_record<pi_asset_info>(deal);
    if (!own->pint_asset_info) return;
    own->pint_asset_info->ai_ref_value = CMO_AI_REF_VALUE_UNSET;
  }
  own->pint_asset_info->ai_reinv = 1;
}

// Keeps the record at the cursor as the end of the template's collateral-line text (a purchase
// parses the text again into the pool it buys); records after the first join it line by line.
void keep_line_text(cmop deal, const pool *pip, const std::string &record) {
  if (!pip) return;
  auto &texts = cm_collat_run(deal).template_texts;
  for (auto &t : texts)
    if (t.first == pip) {
      t.second += "\n" + record;
      return;
    }
  texts.emplace_back(pip, record);
}

// An M or D line: a new pool at the end of the reinvestment list.
pool *reinv_line(cmop deal, pool *&last, char kind) {
  pool *pip = cm_new_pip(deal);
  if (!pip) return last;
  cmo_collat_fields &c = deal->coll;
  if (last) last->pi_next = pip;
  else c.reinv_pools = pip;
  last = pip;
  ++c.n_reinv;
  pool *cur = pip;
  const std::string record = deal->rec_cursor;
  cmo_pars_collat_line_to_pip(deal, &cur, 0, 1, kind, nullptr, nullptr);
  mark_reinvestment(deal, pip);
  keep_line_text(deal, pip, record);
  return pip;
}

// A record of a known type: COLLATERAL and the other records ending the collateral end the
// section (a record that is no collateral record is refused); CPR, STATE and SCHEDULE are
// passed over; COLLAT_CONTEXSEN skips or opens its section. Returns true at the section's end.
enum reinv_step { kGoOn, kPending, kEnd };
reinv_step reinv_keyword_record(cmop deal, int32_t rectype) {
  if (rectype == CMO_RT_COLLATERAL) return kEnd;
  if (cmo_test_end_of_collat(deal, rectype)) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_REINV_NOT_FOLLOWED, "", "");
    return kEnd;
  }
  if (rectype != CMO_RT_COLLAT_CONTEXSEN) return kGoOn;
  switch (cm_pars_collat_contexsen(deal)) {
  case CMO_CONTEXSEN_APPLIES: // the rest of the record, if any, is read as a record of the section
    pars_skip_blanks(deal);
    return *deal->rec_cursor ? kPending : kGoOn;
  case CMO_CONTEXSEN_NEXT_CURRENT:
    return kPending;
  default:
    return kEnd;
  }
}

void read_section(cmop deal) {
  pool *last = nullptr;
  pool *cur = nullptr;
  bool pending = false;
  for (;;) {
    if (!pending && cm_drive_next_record(deal)) return;
    pending = false;
    pars_skip_blanks(deal);
    const char c = *deal->rec_cursor;
    if (c == '\0' || c == kSectionEndChar) return;
    const int32_t rectype = cm_test_rectype(deal);
    if (rectype == -1) continue;
    if (rectype >= 0) {
      const reinv_step step = reinv_keyword_record(deal, rectype);
      if (step == kEnd) return;
      pending = step == kPending;
      continue;
    }
    if (c == 'M' || c == 'D') cur = reinv_line(deal, last, c);
    else if (c == 'S') {
      const std::string record = deal->rec_cursor;
      pending = cmo_pars_collat_line_to_pip(deal, &cur, 0, 1, 'S', nullptr, nullptr) != 0;
      keep_line_text(deal, cur, record);
    }
    else {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_REINV_NOT_FOLLOWED, "", "");
      return;
    }
  }
}

// The vector of the reinvestment pools in list order, ended by NULL, and their largest
// remaining term.
void build_vector(cmo_collat_fields &c) {
  c.v_reinv.clear();
  c.max_reinv_remterm = 0;
  for (pool *pip = c.reinv_pools; pip; pip = pip->pi_next) {
    c.v_reinv.push_back(pip);
    c.max_reinv_remterm = std::max({c.max_reinv_remterm, pip->pi_remterm, pip->pi_bv_remterm});
  }
  c.v_reinv.push_back(nullptr);
}

} // namespace

void cm_pars_reinv_collat(cmop deal) {
  cmo_collat_fields &c = deal->coll;
  if (!c.v_reinv.empty() || c.reinv_pools) {
    if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DUP_REINV, deal->deal_name.c_str());
    cm_free_vpips_reinv_collat(deal);
  }
  c.max_reinv_remterm = 0;
  const uint8_t saved_reading = c.reading_reinv;
  c.reading_reinv = 1;
  try {
    read_section(deal);
  } catch (...) {
    // The pools of this section go with the error; the error goes on to the outer handler.
    c.reading_reinv = saved_reading;
    cm_free_vpips_reinv_collat(deal);
    throw;
  }
  c.reading_reinv = saved_reading;
  if (c.reinv_pools && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS) && cm_deal_wants_cdo_data(deal))
    cmo_derive_cdo_data(deal, c.reinv_pools, 0, nullptr);
  build_vector(c);
}

int cm_drive_reinv_collateral(cmop deal, int32_t) {
  cm_pars_reinv_collat(deal);
  return 1;
}
