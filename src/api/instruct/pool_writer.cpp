#include "api/instruct/pool_writer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/instruct/arm_copy.h"
#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_state.h"
#include "api/writer/cdu_pool_line.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_record.h"
#include "parser/driver/deal_header_fields.h"

const char CMO_MSG_INSTRUCT_POOLS_NULL[] =
    "Parsing collateral in memory for deal %.200s. INSTRUCT_POOL_INFO = NULL ";
const char CMO_MSG_INSTRUCT_POOL_TEXT_LONG[] =
    "Parsing collateral in memory for deal %.200s. INSTRUCT pool %.21s %s of more than %d "
    "characters ";

namespace {

// The collateral-source code the callback receives; the settings record carries none yet.
constexpr int32_t kCollatSource = 0;
// Room of the merge text that one pool line is written into, besides its extra text.
constexpr size_t kLineRoom = 32768;
constexpr int32_t kZipChars = 5;

INSTRUCT_POOL_INFO *first_chain(cmop deal, cm_instruct_state &state) {
  cm_instruct_swap swap(deal);
  state.instruct_kind = INSTRUCT_POOLS;
  INSTRUCT_POOL_INFO *chain = nullptr;
  auto fcn = reinterpret_cast<ocmo_instruct_collat_fcn>(deal->instruct_fcns[CMO_INSTRUCT_COLLAT_FCN]);
  const int32_t yymm = (deal->clock.latest_cdu_date / 100) % 10000;
  fcn(swap.handle(), &chain, yymm, kCollatSource, 0, 0);
  swap.undo();
  state.instruct_pending = chain;
  if (!chain) {
    cm_instruct_release_state(deal);
    char msg[300];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_POOLS_NULL, deal->deal_name.c_str());
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  }
  return chain;
}

bool any_byte(const char *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return true;
  return false;
}

// The first field of the record whose place in the pool record is not known here, or NULL:
// such values are refused by name rather than dropped.
const char *unplaced_field(const INSTRUCT_POOL_INFO &r) {
  if (r.ipi_code) return "ipi_code";
  if (r.ipi_amount3 != 0.0 || r.ipi_amount4 != 0.0) return "ipi_amount3/ipi_amount4";
  if (r.ipi_amount5 != 0.0 || r.ipi_amount6 != 0.0) return "ipi_amount5/ipi_amount6";
  if (r.ipi_amount7 != 0.0 || r.ipi_amount8 != 0.0) return "ipi_amount7/ipi_amount8";
  if (r.ipi_flag1 || r.ipi_flag2) return "ipi_flag1/ipi_flag2";
  if (r.ipi_term3) return "ipi_term3";
  if (r.ipi_pct1 != 0.0 || r.ipi_pct2 != 0.0) return "ipi_pct1/ipi_pct2";
  if (r.ipi_int1 || r.ipi_int2 || r.ipi_int3 || r.ipi_int4) return "ipi_int1-ipi_int4";
  if (any_byte(r.ipi_block1, sizeof r.ipi_block1) || any_byte(r.ipi_block2, sizeof r.ipi_block2))
    return "ipi_block1/ipi_block2";
  return nullptr;
}

// Refuses by name what this writer cannot put into the pool record yet; true when it can.
bool pool_record_supported(cmop deal, const INSTRUCT_POOL_INFO &r) {
  if (r.ipi_servp)
    return cm_not_supported(deal, "INSTRUCT pools: servicing texts", "cm_copy_piservinfo_struct") !=
           0;
  if (const char *field = unplaced_field(r))
    return cm_not_supported(deal, "INSTRUCT pools: the pool-record field", field) != 0;
  return true;
}

// Copies a name field of the record into a pool name of CMO_PI_NAME_SIZE; false when it is
// longer than the pool name holds.
bool copy_name(char *to, const char *from, size_t from_size) {
  const size_t n = strnlen(from, from_size);
  if (n >= static_cast<size_t>(CMO_PI_NAME_SIZE)) return false;
  std::memcpy(to, from, n);
  to[n] = '\0';
  return true;
}

void too_long(cmop deal, const INSTRUCT_POOL_INFO &r, const char *what, int32_t limit) {
  char msg[400];
  std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_POOL_TEXT_LONG, deal->deal_name.c_str(),
                r.ipi_name, what, limit);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
}

// The pool record of the line: the record's terms, the deal's agency and balloon-schedule mode,
// whole ownership. The line's balance is the original balance that the factor applies to.
void fill_pool(cmop deal, const INSTRUCT_POOL_INFO &r, pool &p) {
  if (!copy_name(p.pi_pnum, r.ipi_name, sizeof r.ipi_name))
    return too_long(deal, r, "name", CMO_PI_NAME_SIZE - 1);
  if (!copy_name(p.pi_pooltype, r.ipi_type, sizeof r.ipi_type))
    return too_long(deal, r, "type", CMO_PI_NAME_SIZE - 1);
  if (strnlen(r.ipi_zip, sizeof r.ipi_zip) > static_cast<size_t>(kZipChars))
    return too_long(deal, r, "ZIP code", kZipChars);
  p.pi_cftype = r.ipi_kind;
  p.pi_agency = deal->coll.collat_agency;
  p.pi_balloon_sched = deal->coll.default_balloon_sched;
  p.pi_factor = r.ipi_factor;
  p.pi_wac = r.ipi_wac;
  p.pi_origbal = r.ipi_balance;
  p.pi_origterm = r.ipi_orig_term;
  p.pi_remterm = p.pi_bv_remterm = r.ipi_rem_term;
  p.pi_wala = p.pi_age_since_issue = r.ipi_wala;
  p.pi_groupno = r.ipi_group;
  p.pi_pct = p.pi_int_pct = 100.0;
  std::memcpy(p.pi_state, r.ipi_state, sizeof p.pi_state - 1);
  std::memcpy(p.pi_zip, r.ipi_zip, strnlen(r.ipi_zip, sizeof r.ipi_zip));
}

// The collateral line of one record, through the update-file writer's pool line.
std::string pool_line(cmop deal, OCMO *handle, const INSTRUCT_POOL_INFO &r) {
  if (!pool_record_supported(deal, r)) return {};
  struct pool_holder {
    cmop deal;
    pool *p;
    ~pool_holder() { cm_free_pip(deal, p); }
  } held{deal, cm_new_pip(deal)};
  if (!held.p) return {};
  fill_pool(deal, r, *held.p);
  if (!cm_copy_instruct_arm_chain(deal, r, *held.p)) return {};
  const size_t extra = r.ipi_extra ? std::strlen(r.ipi_extra) : 0;
  std::vector<char> text(kLineRoom + extra + 1, '\0');
  cdu_sink out{deal, nullptr, text.data()};
  cdu_pool_line_args args;
  args.handle = handle;
  args.status_text = r.ipi_extra;
  args.no_check = 1;
  args.arm = held.p->pi_armp;
  handle->ocmo_deal_category = deal->deal_category; // the line's coupon form follows it
  cm_write_cdu_1pool(out, *held.p, args);
  return text.data();
}

} // namespace

int cm_wrmem_one_pool(cmop deal, std::string &merge) {
  cm_instruct_state &state = cm_instruct_state_of(deal);
  auto *pool_record = static_cast<INSTRUCT_POOL_INFO *>(state.instruct_cursor);
  if (!state.instruct_pending) pool_record = first_chain(deal, state);
  if (!pool_record) {
    cm_instruct_release_state(deal);
    return 1;
  }
  // The chain is released before an error leaves: nothing else would release it.
  struct release_on_error {
    cmop deal;
    bool done = false;
    ~release_on_error() {
      if (!done) cm_instruct_release_state(deal);
    }
  } guard{deal};
  merge = pool_line(deal, cm_instruct_top_handle(deal), *pool_record);
  guard.done = true;
  state.instruct_cursor = pool_record->ipi_next;
  return 0;
}
