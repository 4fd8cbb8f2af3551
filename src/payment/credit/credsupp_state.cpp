// The run state of the credit-support computation (see payment/credit/credsupp_state.h).
#include "payment/credit/credsupp_state.h"

#include "deal/errors/entity_errors.h"

// Makes the deal's credit-support state on first use and hands out references into its per-class
// and per-group vectors. Both record accessors go through cm_credsupp, which enlarges the vectors
// when the deal's counts have grown and never shrinks them, so a reference held across such growth
// would dangle.
void cm_credsupp_state_free::operator()(cm_credsupp_state *state) const { delete state; }

cm_credsupp_state &cm_credsupp(cmop deal) {
  auto &slot = deal->credit_model.cmo_credsupp_state;
  if (!slot) slot.reset(new cm_credsupp_state);
  cm_credsupp_state &s = *slot;
  // The extra entry lets class numbers index directly: 5 classes need 6 entries, with 0 kept for
  // classes without a number.
  const auto nclasses = static_cast<size_t>(deal->items.cmo_nclasses) + 1;
  if (s.classes.size() < nclasses) s.classes.resize(nclasses);
  const auto ngroups = static_cast<size_t>(deal->top_groupno > 0 ? deal->top_groupno : 0) + 1;
  if (s.groups.size() < ngroups) s.groups.resize(ngroups);
  return s;
}

cm_class_support &cm_class_cs(cmop deal, const cmo_class *c) {
  cm_credsupp_state &s = cm_credsupp(deal);
  if (c && c->class_no >= 1 && static_cast<size_t>(c->class_no) < s.classes.size())
    return s.classes[static_cast<size_t>(c->class_no)];
  s.classes[0] = cm_class_support{};
  return s.classes[0];
}

cm_group_oc &cm_group_cs(cmop deal, int32_t groupno) {
  cm_credsupp_state &s = cm_credsupp(deal);
  if (groupno >= 0 && static_cast<size_t>(groupno) < s.groups.size())
    return s.groups[static_cast<size_t>(groupno)];
  cm_group_errdieno(deal, groupno);
  s.scratch_group = cm_group_oc{};
  return s.scratch_group;
}
