#include "api/addlinfo/tranche_attributes.h"

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_details.h"
#include "api/addlinfo/tranche_id_setter.h"
#include "api/addlinfo/tranche_input.h"
#include "api/support/index_dependency.h"
#include "analytics/stats/dm_index.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"

namespace {

constexpr int32_t kAttributeCount = 7;
constexpr int32_t kAttributeBuffer = 8;
constexpr int8_t kNotionalBasis = 2;
constexpr uint8_t kPropagates = 1;

// The floor states of entry 5.
enum : int32_t { kNoFloor = 0, kMixedFloors = 1, kFloorEveryStage = 2, kNoStageYet = -1 };

// True when the tranche has links and every linked block passes the test.
template <typename Test> bool every_linked_block(cmop deal, const tranche &t, Test test) {
  if (!t.t_blocks) return false;
  for (trblk *link = t.t_blocks; link; link = link->next)
    if (!test(cmo_link_blockp(deal, link))) return false;
  return true;
}

int32_t py_basis(cmop deal, const tranche &t) {
  const bool wac_io =
      t.t_wac_io || every_linked_block(deal, t, [](blkp b) { return b && b->blk_wac_io; });
  return wac_io || t.t_py_basis_kind == kNotionalBasis ? 2 : 1;
}

// The floor state after one more stage: the first stage gives its own state; a stage unlike the
// stages before makes the state mixed.
int32_t next_floor_state(int32_t state, bool has_floor) {
  const int32_t own = has_floor ? kFloorEveryStage : kNoFloor;
  if (state == kNoStageYet) return own;
  return state == own ? state : kMixedFloors;
}

// Whether each stage of the floating block has an index floor: every stage is made the block's
// current stage in turn, and the stage in force is put back after.
int32_t floor_state(cmop deal, blkp b) {
  stage *const in_force = b->blk_cur_stage;
  int32_t state = kNoStageYet;
  for (stage *s = &b->blk_base_stage; s; s = s->stage_next) {
    b->blk_cur_stage = s;
    // A floor that is not a number counts as a floor.
    state = next_floor_state(state, !(cm_index_floor_for_dm(deal, b) == 0.0));
  }
  b->blk_cur_stage = in_force;
  return state;
}

int32_t first_link_floor_state(cmop deal, const tranche &t) {
  if (!t.t_blocks) return kNoFloor;
  const blkp b = cmo_link_blockp(deal, t.t_blocks);
  return b && b->blk_float ? floor_state(deal, b) : kNoFloor;
}

bool class_propagates(const cmo_class *c) {
  return c && c->class_propagate_sched_unsched == kPropagates;
}

int32_t propagates(cmop deal, const tranche &t) {
  if (t.t_kind == CMO_TK_CLASS) {
    if (t.t_class_no < 1 || t.t_class_no > deal->items.cmo_nclasses) {
      cm_class_errdieno(deal, t.t_class_no);
      return 0;
    }
    return class_propagates(cmo_classno_p(deal, t.t_class_no)) ? 1 : 0;
  }
  return every_linked_block(deal, t, [](blkp b) { return b && class_propagates(b->blk_classp); })
             ? 1
             : 0;
}

int attribute_vector(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  int32_t *v = cm_addlinfo_vint(deal, info, kAttributeBuffer);
  if (!v) return 1;
  v[OCMOADDLINFO_RETVAL_TR_ATTRIB_CATEGORY] = t->t_modeling;
  v[OCMOADDLINFO_RETVAL_TR_ATTRIB_PY_BASIS] = py_basis(deal, *t);
  v[OCMOADDLINFO_RETVAL_TR_ATTRIB_MARK] = t->t_info_mark;
  v[OCMOADDLINFO_RETVAL_TR_ATTRIB_DISC_MARGIN_INDEX] = t->t_dm_index;
  cmoi_best_indexdep(deal, no, &v[OCMOADDLINFO_RETVAL_TR_ATTRIB_INDEX_LAG]);
  v[OCMOADDLINFO_RETVAL_TR_ATTRIB_FLOOR_STATE] = first_link_floor_state(deal, *t);
  v[OCMOADDLINFO_RETVAL_TR_ATTRIB_PROPAGATE] = propagates(deal, *t);
  static_assert(OCMOADDLINFO_RETVAL_TR_ATTRIB_PROPAGATE == kAttributeCount - 1);
  return 0;
}

} // namespace

int cm_addlinfo_tranche_attributes(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                   int32_t no) {
  switch (type) {
  case OCMOADDLINFO_TR_ATTRIB: return attribute_vector(deal, info, no);
  case OCMOADDLINFO_GET_TR_INFO: return cm_addlinfo_get_tr_info(deal, info, no);
  case OCMOADDLINFO_SET_TR_INFO: return cm_addlinfo_set_tr_info(deal, info, no);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
