// Payment-rule sections of DEFINE records (see parser/define/payrule_section_defs.h).
#include "parser/define/payrule_section_defs.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/rule_sections.h"

const char CMO_MSG_LAST_PAYRULES_OBSOLETE[] =
    "PAYRULE_SECTION_LAST_PAYRULES name can't be in OBSOLETE_PAYRULE_SECTIONS list";
const char CMO_MSG_NON_PAYMONTH_OBSOLETE[] =
    "PAYRULE_SECTION_NON_PAYMONTH name can't be in OBSOLETE_PAYRULE_SECTIONS list";

namespace {

// The holder the rules go into. Before the payment rules exist the pending holder is taken off
// the deal for the parse and put back by the destructor, so that an error passing through
// leaves it (and the blocks already read) owned by the deal.
class section_holder {
public:
  explicit section_holder(cmop deal) : rf_(deal->items.rules) {
    if (rf_.main) {
      holder_ = rf_.main;
      return;
    }
    holder_ = rf_.pending_payrules ? rf_.pending_payrules : cmo_alloc_record<paysect>(deal);
    rf_.pending_payrules = nullptr;
    borrowed_ = true;
  }
  ~section_holder() {
    if (borrowed_) rf_.pending_payrules = holder_;
  }
  section_holder(const section_holder &) = delete;
  section_holder &operator=(const section_holder &) = delete;
  paysect *get() const { return holder_; }

private:
  cmo_rule_fields &rf_;
  paysect *holder_ = nullptr;
  bool borrowed_ = false;
};

// Marks the deal as inside its LAST_PAYRULES section while the rules of that section are read,
// and puts the earlier mark back on every way out.
class last_payrules_mark {
public:
  last_payrules_mark(cmop deal, const char *section)
      : mark_(deal->items.in_last_payrules), saved_(mark_) {
    const std::string &last = deal->items.rules.payrule_section_last_payrules;
    if (section && !last.empty() && last == section) mark_ = 1;
  }
  ~last_payrules_mark() { mark_ = saved_; }
  last_payrules_mark(const last_payrules_mark &) = delete;
  last_payrules_mark &operator=(const last_payrules_mark &) = delete;

private:
  uint8_t &mark_;
  uint8_t saved_;
};

} // namespace

void cm_pars_paysect_rules(cmop deal, const char *section) {
  section_holder holder(deal);
  if (!holder.get()) return;
  last_payrules_mark mark(deal, section);
  cm_drive_next_record(deal);
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '{')) {
    pars_exact_char(deal, '{'); // the expected-character error; no rules are read after it
    return;
  }
  pars_exact_char(deal, '{');
  cm_pars_rules(deal, holder.get(), 0, section);
  pars_skip_blanks(deal);
  pars_exact_char(deal, '}');
}

void cm_validate_obsolete_payrule_section_names(cmop deal) {
  const cmo_rule_fields &rf = deal->items.rules;
  if (rf.payrule_section_last_payrules.empty() && rf.payrule_section_non_paymonth.empty()) return;
  for (const std::string &name : rf.obsolete_payrule_sections) {
    if (!rf.payrule_section_last_payrules.empty() && name == rf.payrule_section_last_payrules)
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_LAST_PAYRULES_OBSOLETE);
    if (!rf.payrule_section_non_paymonth.empty() && name == rf.payrule_section_non_paymonth)
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NON_PAYMONTH_OBSOLETE);
  }
}
