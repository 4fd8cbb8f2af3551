// The ARM group of the record conversion: the pool's ARM flag and its ARM stage records. A first
// record makes the base stage; a continuation record with a start month other than 0 appends the
// stage that begins in that month, one without a start month updates the base stage and ends the
// list there.
#include <cstddef>
#include <iterator>

#include "datapipe/typed_fields.h"
#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "pooldata/pipe/raw_pool_info.h"

#define PP_ARM_ROW(code, shape, member) \
  { code, shape, offsetof(rpi_arm, member), sizeof(rpi_arm::member), #member }

namespace {

constexpr int32_t kArmflag = 44;
constexpr int32_t kArmStageStartMo = 309;

// In the order the conversion reads them.
const pp_field_row arm_rows[] = {
    PP_ARM_ROW(45, PP_TEXT, indexname),
    PP_ARM_ROW(252, PP_TEXT, indexsubname),
    PP_ARM_ROW(46, PP_INT, lookback),
    PP_ARM_ROW(47, PP_INT, grossused),
    PP_ARM_ROW(kArmStageStartMo, PP_INT, arm_stage_start_mo),
    PP_ARM_ROW(48, PP_DOUBLE, margin),
    PP_ARM_ROW(49, PP_DOUBLE, multiplier),
    PP_ARM_ROW(284, PP_DOUBLE, indexval),
    PP_ARM_ROW(50, PP_INT, monthtoreset),
    PP_ARM_ROW(51, PP_DATE, nextresetdate),
    PP_ARM_ROW(52, PP_INT, resetper),
    PP_ARM_ROW(53, PP_DOUBLE, resetcap),
    PP_ARM_ROW(290, PP_DOUBLE, resetflr),
    PP_ARM_ROW(188, PP_DOUBLE, initresetcap),
    PP_ARM_ROW(208, PP_INT, initresetper),
    PP_ARM_ROW(171, PP_OWNED, resetcap_formula),
    PP_ARM_ROW(310, PP_OWNED, margin_formula),
    PP_ARM_ROW(54, PP_DOUBLE, lifecap),
    PP_ARM_ROW(55, PP_DOUBLE, lifeflr),
    PP_ARM_ROW(383, PP_OWNED, lifecap_formula),
    PP_ARM_ROW(384, PP_OWNED, lifeflr_formula),
    PP_ARM_ROW(56, PP_INT, monthtopaymreset),
    PP_ARM_ROW(57, PP_DATE, nextpaymresetdate),
    PP_ARM_ROW(58, PP_INT, paymresetper),
    PP_ARM_ROW(59, PP_DOUBLE, paymresetcap),
    PP_ARM_ROW(60, PP_DOUBLE, maxnegam),
    PP_ARM_ROW(61, PP_INT, monthtorecast),
    PP_ARM_ROW(62, PP_DATE, nextrecastdate),
    PP_ARM_ROW(63, PP_INT, recastper),
    PP_ARM_ROW(305, PP_INT, initrecastper),
    PP_ARM_ROW(155, PP_DOUBLE, armorigrate),
    PP_ARM_ROW(156, PP_DOUBLE, armorigserv),
    PP_ARM_ROW(157, PP_DOUBLE, armorigindex),
    PP_ARM_ROW(158, PP_DOUBLE, armorigpmt),
    PP_ARM_ROW(159, PP_INT, convertable),
    PP_ARM_ROW(160, PP_INT, roundingmeth),
    PP_ARM_ROW(161, PP_DATE, frstresetdate),
    PP_ARM_ROW(162, PP_DATE, frstpaymresetdate),
    PP_ARM_ROW(163, PP_INT, inteaser),
    PP_ARM_ROW(164, PP_DOUBLE, nextwac),
    PP_ARM_ROW(169, PP_TEXT, fnmarm_subtype),
    PP_ARM_ROW(295, PP_DOUBLE, round_wac_unit),
    PP_ARM_ROW(296, PP_INT, round_wac_method),
    PP_ARM_ROW(297, PP_DOUBLE, round_index_unit),
    PP_ARM_ROW(298, PP_INT, round_index_method),
    PP_ARM_ROW(308, PP_INT, negam_limit_action),
};

const pp_field_row armflag_rows[] = {
    {kArmflag, PP_INT, offsetof(rpi, armflag), sizeof(rpi::armflag), "armflag"},
};

// The base stage ends the list: the stages behind it leave with their texts.
rpi_arm *base_stage(rpi *r) {
  if (!r->arm_list) pp_append_zeroed(&r->arm_list);
  pp_free_rpi_arm_chain(&r->arm_list->next);
  return r->arm_list;
}

// A flag of 0 skips the stages, on this record and on the pool's later records that do not give
// the flag again.
void convert_arm(poolpipe *pp, int32_t continuation) {
  rpi *r = pp->rpi;
  if (r->armflag == 0) return;
  const int32_t start = pp_get_int_value(pp, kArmStageStartMo);
  const bool base = start == DP_NA_INT || start == 0;
  rpi_arm *stage = base ? base_stage(r) : pp_append_zeroed(&r->arm_list);
  pp_convert_rows(pp, arm_rows, std::size(arm_rows), reinterpret_cast<char *>(stage),
                  !continuation);
}

} // namespace

const pp_field_group pp_armflag_fields = {armflag_rows, std::size(armflag_rows), nullptr, nullptr};
const pp_field_group pp_arm_fields = {arm_rows, std::size(arm_rows), nullptr, convert_arm};
