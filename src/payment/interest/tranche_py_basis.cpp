// The price/yield basis of a tranche: its kind under the handle's basis settings and its amount
// from the handle's per-tranche arrays.
#include "payment/interest/tranche_py_basis.h"

#include <cstdio>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/items/group_balances.h"
#include "deal/threads/thread_access.h"

const char CMO_MSG_PY_BASIS_NEEDS_NOTIONAL[] =
    "Setting ocmo_py_basis_use_bal=OCMO_PY_BASIS_USE_NOTIONAL_BAL requires (direct or indirect) "
    "setting of ocmo_select_ocmot_vectors[OCMOTV_notional_bal]=TRUE";
const char CMO_MSG_PY_BASIS_USE_BAL[] = "Incorrect setting for ocmo_py_basis_use_bal ";
const char CMO_MSG_PY_BASIS_USE_ORIG_FACE[] =
    "Incorrect setting for ocmo_py_basis_use_original_face ";
const char CMO_MSG_PY_BASIS_BAD_TYPE[] = "CMO_GET_TRANCHE_PY_BASIS: bad PY_BASIS type";

namespace {

// The public vector codes of the notional balance and of the formula basis (ocmotv_name_list
// "NOTIONAL_BAL" and "PY_BASIS_BAL").
constexpr int32_t kNotionalBalVector = 8;
constexpr int32_t kPyBasisBalVector = 45;
// A formula basis naming a tranche (PY_BASIS TRANCHE_BAL) or a group (GROUP_BAL).
constexpr int8_t kSourceGroup = 3;
constexpr int8_t kSourceTranche = 4;

// Raises the text with the value appended, as the basis settings report a bad value.
void raise_with_value(cmop deal, const char *text, int32_t value) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, "%s%d", text, value);
  cm_errdie(deal, 0, nullptr, e->msgbuf, "", "");
}

// The handle's entry of the tranche in a per-tranche array; 0 when the handle holds none.
double column(const OCMO *h, double *const OCMO::*col, const tranche *t) {
  const double *v = h ? h->*col : nullptr;
  return v && t->t_trno >= 0 && t->t_trno <= h->ocmo_max_trancheno ? v[t->t_trno] : 0.0;
}

int32_t orig_face_kind(OCMO *h, cmop deal, const tranche *t) {
  const int32_t setting = h ? h->ocmo_py_basis_use_original_face : 0;
  switch (setting) {
  case 0: return CMO_PY_BASIS_PRINC_BAL;
  case 1: return t->t_py_basis_kind;
  case 2: return CMO_PY_BASIS_NOTIONAL_BAL;
  default:
    raise_with_value(deal, CMO_MSG_PY_BASIS_USE_ORIG_FACE, setting);
    return CMO_PY_BASIS_PRINC_BAL;
  }
}

// The original basis of a formula basis: the face of the tranche it names, the original balance
// of the group it names, else the ORIG_PY_BAL value.
double orig_formula_basis(OCMO *h, cmop deal, const tranche *t) {
  if (t->t_py_basis_source == kSourceTranche) {
    const int32_t ref = t->t_py_basis_ref;
    const double *v = h ? h->ocmo_tr_orig_face : nullptr;
    return v && ref >= 0 && ref <= h->ocmo_max_trancheno ? v[ref] : 0.0;
  }
  if (t->t_py_basis_source == kSourceGroup) return cm_coll_orig_bal(deal, t->t_py_basis_ref);
  return t->t_orig_py_bal;
}

double orig_basis(OCMO *h, cmop deal, const tranche *t, double factor) {
  const int32_t kind = orig_face_kind(h, deal, t);
  switch (kind) {
  case CMO_PY_BASIS_PRINC_BAL: return column(h, &OCMO::ocmo_tr_orig_face, t) * factor;
  case CMO_PY_BASIS_NOTIONAL_BAL: return column(h, &OCMO::ocmo_tr_orig_notional, t) * factor;
  case CMO_PY_BASIS_FORMULA: return orig_formula_basis(h, deal, t) * factor;
  default: raise_with_value(deal, CMO_MSG_PY_BASIS_BAD_TYPE, kind); return 0.0;
  }
}

// The first entry of the handle's vector of the tranche-vector kind (the analysed tranche's, as
// the statistics left it); 0 when the handle holds no such vector.
double first_of_vector(const OCMO *h, int32_t kind) {
  const double *v = h ? h->ocmot_vkind[kind] : nullptr;
  return v ? v[0] : 0.0;
}

// The current basis. The notional and formula kinds are taken as the run stored them for the
// tranche, without the factor; a formula basis the run left at 0 (or never stored) falls back
// on the current balance times the factor.
double current_basis(OCMO *h, cmop deal, const tranche *t, double factor, int32_t check) {
  const int32_t kind = cmo_get_tranche_py_basis_type(h, deal, t, check);
  switch (kind) {
  case CMO_PY_BASIS_PRINC_BAL: return column(h, &OCMO::ocmo_tr_cur_bal, t) * factor;
  case CMO_PY_BASIS_NOTIONAL_BAL: return first_of_vector(h, kNotionalBalVector);
  case CMO_PY_BASIS_FORMULA: {
    const double formula = first_of_vector(h, kPyBasisBalVector);
    return formula != 0.0 ? formula : column(h, &OCMO::ocmo_tr_cur_bal, t) * factor;
  }
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_PY_BASIS_BAD_TYPE, "", ""); return 0.0;
  }
}

} // namespace

int32_t cmo_get_tranche_py_basis_type(OCMO *h, cmop deal, const tranche *t, int32_t check) {
  const int32_t setting = h ? h->ocmo_py_basis_use_bal : 0;
  switch (setting) {
  case 0: return t->t_py_basis_kind;
  case 1:
    if (check && deal->store.vect_level[kNotionalBalVector] < 2)
      cm_errdie(deal, 0, nullptr, CMO_MSG_PY_BASIS_NEEDS_NOTIONAL, "", "");
    return CMO_PY_BASIS_NOTIONAL_BAL;
  case 2: return CMO_PY_BASIS_PRINC_BAL;
  default: raise_with_value(deal, CMO_MSG_PY_BASIS_USE_BAL, setting); return t->t_py_basis_kind;
  }
}

double cmo_get_tranche_py_basis(OCMO *h, cmop deal, const tranche *t, int32_t orig_face,
                                double factor, int32_t check) {
  return orig_face ? orig_basis(h, deal, t, factor) : current_basis(h, deal, t, factor, check);
}
