/*
 * Turns the record a body callback returns into deal-file text held in memory. cm_wrmem_cdi_body
 * calls the callback with the handle swapped to the deal, takes its own copy of the record, checks
 * the agency code, has cm_write_cdi_body compose the text, and stores it if it fits. The agency
 * check has to come before the composing, which uses the code as a table index.
 */
#include "api/instruct/body_writer.h"

#include <cstdio>
#include <cstring>

#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_chains.h"
#include "api/instruct/instruct_text.h"
#include "api/ocmo_instruct.h"
#include "deal/errors/errdie.h"
#include "parser/driver/deal_header_fields.h"
#include "parser/driver/file_start.h"
#include "parser/lexer/keywords.h"

const char CMO_MSG_INSTRUCT_BODY_NULL[] = "Parsing CDI body in memory  INSTRUCT_BODY_INFO = NULL ";
const char CMO_MSG_INSTRUCT_BAD_AGENCY[] =
    "Parsing CDI body in memory  INSTRUCT_BODY_INFO agency code %d has no agency name ";
const char CMO_MSG_INSTRUCT_BODY_LONG[] =
    "Parsing CDI body in memory  body text of %zu characters exceeds the %d a memory body holds ";

namespace {

constexpr int kAgencyNames = 100; // codes 0-99 of ocmoagency_name_mbs

// Any other code gives two blanks, which leaves the speed line without a unit.
const char *speed_unit_word(uint8_t unit) {
  switch (unit) {
  case 11: return "  SMM";
  case 12: return "  CPR";
  case 14: return "  ABS";
  case 15: return "  MHP";
  default: return "  ";
  }
}

// A std::string must not be built from a null pointer, so a text the caller left out becomes an
// empty one.
std::string text_of(const char *p) { return p ? p : ""; }

// The texts are duplicated, not pointed at, so the result outlives the caller's record.
cm_instruct_body copy_body(const INSTRUCT_BODY_INFO &r) {
  cm_instruct_body b;
  b.dealer = text_of(r.ibd_dealer);
  b.deal_size = r.ibd_deal_size;
  b.pricing_speed = r.ibd_pricing_speed;
  b.pricing_speed_unit = static_cast<uint8_t>(r.ibd_pricing_speed_unit);
  b.issue_date = r.ibd_issue_date;
  b.settle_date = r.ibd_settle_date;
  b.business_center = text_of(r.ibd_business_center);
  b.optredeem = text_of(r.ibd_optredeem);
  b.record_delay = r.ibd_record_delay;
  b.payrules = text_of(r.ibd_payrules);
  b.agency = static_cast<uint8_t>(r.ibd_agency);
  b.factor_date = r.ibd_factor_date;
  b.delay = r.ibd_delay;
  b.use_bv_for_0psa = static_cast<uint8_t>(r.ibd_use_bv_for_0psa);
  return b;
}

void fatal(cmop deal, const char *msg) { cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", ""); }

} // namespace

// The text is added behind whatever `out` already holds. The agency must be below kAgencyNames,
// which is not checked here.
void cm_write_cdi_body(const char *deal_name, const cm_instruct_body &b, std::string &out) {
  cm_instruct_printf(out, "! %s.CDI\n!\n! CDI body created by INSTRUCT feature.\n!", deal_name);
  cm_instruct_printf(out, "\n! DEALER: %s", b.dealer.c_str());
  cm_instruct_printf(out, "\n! DEAL SIZE: $%.2f", b.deal_size);
  // The speed is printed without decimals and the unit follows the percent sign: 175 with unit 12
  // gives "175 %  CPR".
  cm_instruct_printf(out, "\n! PRICING SPEED:  %.0f %%", b.pricing_speed);
  out += speed_unit_word(b.pricing_speed_unit);
  cm_instruct_printf(out, "\n! ISSUE DATE: %ld", static_cast<long>(b.issue_date));
  cm_instruct_printf(out, "\n! SETTLEMENT DATE:  %ld", static_cast<long>(b.settle_date));
  cm_instruct_printf(out, "\n! OPTIONAL REDEMPTION: %s\n!", b.optredeem.c_str());
  cm_instruct_printf(out, "\n! Record date delay: %d\n!\n", b.record_delay);
  if (!b.business_center.empty())
    cm_instruct_printf(out, "\nDEAL_BUSINESS_CENTER %s\n!\n", b.business_center.c_str());
  // The placeholder records that the tranche, schedule and pool writers' records replace.
  out += "\nTRANCHE \"INSTRUCT\" \n!";
  cm_instruct_printf(out, "\n! CMO Block Payment Rules\n%s\n!", b.payrules.c_str());
  out += "\nSCHEDULE \"INSTRUCT\"\n  999999\n!\n";
  // The collateral group that the pools belong to unless a line names another.
  out += "\nGROUP 0";
  out += "\n!----------------------\nCOLLATERAL\n!";
  out += "\n!           Factor         ---Delay---";
  out += "\n!  Type      Date          P/Y      BV    Use BV for 0%PSA";
  // The BV column is derived as one less than the P/Y delay, so a delay of 14 prints 14 and 13.
  cm_instruct_printf(out, "\n   %s    %ld        %2d       %2d", ocmoagency_name_mbs[b.agency],
                     static_cast<long>(b.factor_date), b.delay, b.delay - 1);
  out += b.use_bv_for_0psa ? "  TRUE" : "  FALSE";
  out += "\n!\n! Pool # Type \n";
}

// The return value is 1 on every path, so it does not tell a caller whether a body was written.
int cm_wrmem_cdi_body(cmop deal) {
  cm_instruct_body body;
  {
    cm_instruct_swap swap(deal);
    cm_instruct_chain<INSTRUCT_BODY_INFO, cm_free_ibdp> record;
    auto fcn = reinterpret_cast<ocmo_instruct_body_fcn>(
        deal->instruct_fcns[CMO_INSTRUCT_BODY_FCN]);
    fcn(swap.handle(), record.out());
    // The handle is restored by hand here because the error for a missing record is raised before
    // the scope ends.
    swap.undo();
    // The comma expression raises the error first and then yields 1.
    if (!record.get()) return fatal(deal, CMO_MSG_INSTRUCT_BODY_NULL), 1;
    // The copy has to be made inside this block, since the record is released at its closing
    // brace.
    body = copy_body(*record.get());
  }
  if (body.agency >= kAgencyNames) {
    char msg[200];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_BAD_AGENCY, body.agency);
    return fatal(deal, msg), 1;
  }
  // An empty centre leaves the deal's present value alone.
  if (!body.business_center.empty()) deal->conv.bdcenter = body.business_center;
  std::string text;
  cm_write_cdi_body(deal->deal_name.c_str(), body, text);
  // A text of exactly CMO_BODY_CHARS characters is accepted. The terminator is not counted here,
  // but the copy below writes it too.
  if (text.size() > static_cast<size_t>(CMO_BODY_CHARS)) {
    char msg[200];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_BODY_LONG, text.size(), CMO_BODY_CHARS);
    return fatal(deal, msg), 1;
  }
  qbuff *q = cm_alloc_body_qbuff(deal);
  // Without a buffer the text is dropped and nothing further is raised here.
  if (q) std::memcpy(q->data, text.c_str(), text.size() + 1);
  return 1;
}
