// Override assets: the control record that the host's override-asset function reads and
// answers through (deal/runstate/override_asset_state.h), and the rescaling of the vectors the
// host supplied.
#pragma once

#include <cstdint>

#include "deal/items/pik_terms.h"
#include "deal/record/deal.h"
#include "deal/runstate/override_asset_state.h"

struct mb;
struct pool;

// Fills the deal's control record for the pool, making it on first use: the determination date
// of collateral period 0, the cleared base pay date and factor, whether the pool may take
// override cash flows, and the codes the host must supply. The user pointer and the control
// flag are the caller's.
ocmo_ovrd_asset_cf_ctrl *cm_set_ocmo_ovrd_asset_cf_ctrlp(cmop deal, pool *pip,
                                                        std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> &ctrlp);

// The host's override-asset function as the engine calls it: fcn(handle, asset) -> 0.
using cmo_override_asset_fcn = int32_t (*)(OCMO *handle, void *asset);

extern const char CMO_MSG_OVRD_RETURN[];
extern const char CMO_MSG_OVRD_NOT_ALLOWED[];
extern const char CMO_MSG_OVRD_UNPARSED_NOT_ALLOWED[];
extern const char CMO_MSG_OVRD_UNPARSED[];
extern const char CMO_MSG_OVRD_INCOMPLETE_ATTRIBS[];
extern const char CMO_MSG_OVRD_FLAG[];

// The servicing-record flags that decide which vectors an override asset carries: payment in
// kind (`CMO_SERV_PAYS_IN_KIND`) and writedowns in the first word, coupon-cap shortfalls in the second (`second`). 0
// without a servicing record.
constexpr uint32_t CMO_OVRD_SERV_WRITEDOWN = 0x200;
constexpr uint32_t CMO_OVRD_SERV2_COUPONCAP = 0x1;
uint32_t cm_override_serv_flags(const pool *pip, bool second);

// 1 when the pool (which names a child deal, parsed or not) may take its cash flows from the
// host's override-asset function; 0 when it names no child deal or the deal needs the child's
// own flows.
int32_t cm_is_override_asset_cf_allowed(cmop deal, const pool *pip);

// The block that receives an override pool's vectors: the calling thread's pool block on
// threads, else the deal's.
mb *cm_get_override_asset_mbp(cmop deal, pool *pip);

// The engine's stand-in for the host's function: runs the handle's ocmo_override_asset_cf_fcn
// for the asset inside the host call-out bracket (an error the host raised with
// ocmo_raise_errdie is raised in the deal afterwards) and returns its result.
int32_t cm_callbk_ocmo_override_asset_cf_fcn(OCMO *handle, void *asset);

// One call of an override-asset function for the pool (the stand-in above for the host's):
// 1 when the engine must run the standard child cash flows, else 0. An asset without a parsed
// child that the parse callback took over without every attribute asked of it is refused
// before the call. With `raw` every check after the call is skipped and the answer is 0. The
// host answers through the control record: with the override, every required vector it left
// out is set to zeros, and the amounts are rescaled to the pool's factor when the host's base
// factor differs.
int32_t cm_call_override_asset_cf_fcn(cmop deal, pool *pip, cmo_override_asset_fcn fcn,
                                      void *userp, int32_t raw);

// Multiplies periods from..to (none when from > to) of the block's amount and balance vectors
// by `factor`; pay dates, accrual days and coupons are never scaled.
void cm_scale_override_asset_vectors(cmop deal, mb *mbp, double factor, int32_t from, int32_t to);

// The payments of an override pool that fall on or before the deal's CUTOFF date: its block's pay
// dates are counted from period 0 while the period is within the block's period count and the
// date is set and not after the cutoff. A positive count is kept on the pool's servicing record
// (made when absent) as its payments before the cutoff. Returns the count; 0 when no pay dates were supplied.
int32_t cm_override_asset_nextpay_shift(cmop deal, pool *pip, const mb *mbp);

// What the override set-up of a pool's flows gave: the number of periods of flows, and, for an
// override asset without a child deal, its payments on or before the deal's cutoff (else 0).
struct cm_override_flows {
  int32_t n = 0;
  int32_t paid_before_cutoff = 0;
};

// The override set-up of a pool's flows, the same for the whole run and for the whole-run form
// of a run paid month by month. With a child deal: the child runs for its parent (its
// current-balance vector zeroed first when `zero`) and is set up for the run; without one the
// pool points at the deal, so that the host's vector setter finds it. The block gets room for
// pay dates when the deal shifts pool periods or the pool has no child deal. The host's
// override-asset function, when the top handle has one and the pool is not a pseudo pool, may
// supply the flows; else, or when it asks for them, the standard child calculation fills the
// block (with `zero`). The block's last cash-flow period is the flows' count; an override asset
// without a child deal counts its payments before the cutoff (cm_override_asset_nextpay_shift).
cm_override_flows cm_fill_override_flows(cmop deal, pool *pip, mb *mbp, cmop child, int32_t zero);

// The periods of a pool's flows (n of them) that its backing paid before the deal's cutoff are
// not the deal's: when the servicing record counts more than one payment before the cutoff,
// the flows of periods 1 .. count - 1 are emptied and every cell up to the last of them stands
// at its balance (period 0 keeps its own flows). The whole run and the whole-run form of a run
// paid month by month drop them alike.
void cm_drop_paid_before_cutoff(cmop deal, const pool *pip, mb *mbp, int32_t n);

// The floors a child-backed pool's holding counts by, for its factor as for the face it holds:
// 0 for the explicit-zero mark 1e-21, the amount itself above 0.01, else 0.010000000000001 (a
// holding that small still counts, so that the share never falls to nothing by rounding).
double cm_child_factor_share(double factor);

// The face of its child tranche that a child-backed pool holds now, floored as above: its face
// amount at its factor; the explicit-zero factor holds nothing, and a factor of 0 holds the
// whole face amount (a CASH pool excepted), as its first balance does.
double cm_child_held_face(const pool *pip);

// A pool's balance at the start of a run: the face amount when the factor is 0 (a CASH pool
// excepted), else the face amount at the factor, which counts by the floors above for a pool
// backed by a child deal.
double cm_pool_first_balance(const pool *pip);

// Fills the engine-service slots through which the override-asset parse callback of a collateral
// line asks whether a pool's cash flows may be overridden and has the deal's cash-flow control
// record prepared for the pool.
void cm_install_override_asset_services();
