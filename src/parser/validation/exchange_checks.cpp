// The checks of the deal's DEFINE EXCHANGE statements (see exchange_checks.h).
#include "parser/validation/exchange_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "collateral/groups/group_associations.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "util/error_record.h"

const char CMO_MSG_XCH_NOT_EXCHANGE[] =
    "tranche %s defined in EXCHANGE, but tranche type is not EXCHANGE";
const char CMO_MSG_XCH_GMC_MATURITY[] = "Stated Maturity for EXCHANGE GMC tranche %s is earlier "
                                        "than MATURDATE in related DEFINE EXCHANGE statement";
const char CMO_MSG_XCH_BOTH_SIDES[] = "Tranche %s appears on both sides of DEFINE EXCHANGE statement";
const char CMO_MSG_XCH_GROUPS[] =
    "groupno of EXCHANGE tranche %s is not related to groups of original tranches";
const char CMO_MSG_XCH_COMBINE_RIGHT[] =
    "Tranche %s may not appear on right-hand side of COMBINE_CLASSES and in DEFINE EXCHANGE";
const char CMO_MSG_XCH_COMBINE_LEFT[] =
    "Tranche %s may not appear on left-hand side of COMBINE_CLASSES and in DEFINE EXCHANGE";
const char CMO_MSG_XCH_NOT_DEFINED[] = "EXCHANGE tranche %s is not defined in EXCHANGE";

namespace {

// The marks of one check, by tranche; kept here rather than on the tranches, so that the check
// leaves the deal as it found it.
constexpr uint8_t kOnExchangeSide = 1; // named before "=" of a DEFINE EXCHANGE statement
constexpr uint8_t kInCombine = 2;      // a tranche of a COMBINE_CLASSES class
using tranche_marks = std::unordered_map<const tranche *, uint8_t>;

// The modelling option of an EXCHANGE tranche declared with MODELING.
constexpr int8_t kModelingExchange = 3;
constexpr size_t kCusipLength = 9;

const char *name_of(const tranche *t) { return cm_longname(&t->t_name); }

bool type_has(const tranche *t, const char *word) {
  return t->t_type && std::strstr(t->t_type, word);
}

const block *block_of(cmop deal, const trblk *l) { return l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no); }

// Some block of a and some block of b lie in groups that are not independent.
bool groups_related(cmop deal, const tranche *a, const tranche *b) {
  for (const trblk *la = a->t_blocks; la; la = la->next)
    for (const trblk *lb = b->t_blocks; lb; lb = lb->next) {
      const block *ba = block_of(deal, la), *bb = block_of(deal, lb);
      if (ba && bb && !cm_independent_groups(deal, ba->blk_groupno, bb->blk_groupno)) return true;
    }
  return false;
}

void check_exchange_tranche(cmop deal, const cmo_exchange &x, const tranche *t,
                            tranche_marks &marks) {
  if (t->t_kind != CMO_TK_EXCHANGE) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XCH_NOT_EXCHANGE, name_of(t));
    return;
  }
  if (x.xd_date > 0 && t->t_legal_maturity > 0 && x.xd_date > t->t_legal_maturity &&
      type_has(t, "GMC"))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XCH_GMC_MATURITY, name_of(t));
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  marks[t] |= kOnExchangeSide;
  if (std::find(x.xd_vright.begin(), x.xd_vright.end(), t->t_trno) != x.xd_vright.end())
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_XCH_BOTH_SIDES, name_of(t));
  cm_validate_exchange_tr_groupno(deal, &x, t);
}

// Every exchange tranche of every statement but the refinancings; false when a bad tranche
// number was reported.
bool check_statements(cmop deal, tranche_marks &marks) {
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next) {
    if (x->xd_kind == CMO_EXCHANGE_REFI) continue;
    for (const int32_t no : x->xd_vleft) {
      const tranche *t = cmo_trancheno_p(deal, no);
      if (!t) return false;
      check_exchange_tranche(deal, *x, t, marks);
    }
  }
  return true;
}

// The tranches of the class's blocks take the COMBINE_CLASSES mark; an exchange tranche among
// them is reported with the side the class stands on.
void mark_class_tranches(cmop deal, const cmo_class *c, const char *side_msg,
                         tranche_marks &marks) {
  for (int16_t j = 0; j < c->class_nblocks; ++j) {
    const block *b = c->class_vblocks[j];
    if (!b || !b->blk_trp) continue;
    uint8_t &m = marks[b->blk_trp];
    if (m & kOnExchangeSide)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, side_msg, name_of(b->blk_trp));
    m |= kInCombine;
  }
}

void mark_combine_classes(cmop deal, tranche_marks &marks) {
  const cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i) {
    const cmo_class *c = it.cmo_vtop_classes[i];
    for (int16_t k = 0; k < c->class_ncombine; ++k) {
      if (const cmo_class *m = c->class_vcombine[k])
        mark_class_tranches(deal, m, CMO_MSG_XCH_COMBINE_RIGHT, marks);
      mark_class_tranches(deal, c, CMO_MSG_XCH_COMBINE_LEFT, marks);
    }
  }
}

// An EXCHANGE tranche with a CUSIP that is neither in a statement nor in a COMBINE_CLASSES class
// and is not only modelled.
void check_undefined(cmop deal, const tranche_marks &marks) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_EXCHANGE) continue;
    const auto m = marks.find(t);
    if ((m == marks.end() || m->second == 0) &&
        strnlen(t->t_cusip, sizeof t->t_cusip) == kCusipLength &&
        t->t_modeling != kModelingExchange && !type_has(t, "MODELING"))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_XCH_NOT_DEFINED, name_of(t));
  }
}

} // namespace

void cm_validate_exchange_tr_groupno(cmop deal, const cmo_exchange *x, const tranche *exchange_tr) {
  // Without INDEPENDENT groups no two groups are independent: the tranches are related.
  if (!deal->grp.has_independent_groups) return;
  for (const int32_t no : x->xd_vright) {
    const tranche *o = cmo_trancheno_p(deal, no);
    if (!o) return;
    if (groups_related(deal, exchange_tr, o)) return;
  }
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_XCH_GROUPS, name_of(exchange_tr));
}

void cm_validate_exchanges(cmop deal) {
  if (deal->parent) return;
  tranche_marks marks;
  if (!check_statements(deal, marks) || !cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  mark_combine_classes(deal, marks);
  check_undefined(deal, marks);
}
