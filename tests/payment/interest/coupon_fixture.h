// A monthly deal paying from 20240125 (period 1) with tranche A of one floating block, and
// three rate indexes of its own (0 LIBOR_1MO, 1 LIBOR_3MO, 2 CMT_1YR) whose records carry no
// history and no INITIAL INDEX until a test gives them one. The index-value look-up and the
// known coupon are installed as the deal layer's services.
#pragma once

#include <vector>

#include "clock/balance_fixture.h"
#include "clock/deal_clock.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "payment/support/payment_services.h"

struct CouponDeal : BalanceDeal {
  char name0[16] = "LIBOR_1MO";
  char name1[16] = "LIBOR_3MO";
  char name2[16] = "CMT_1YR";
  char *names[3] = {name0, name1, name2};
  tranche &a = add_tranche();
  block &b = add_block(a, 1000, 1000);

  CouponDeal() {
    cm_install_payment_services();
    env.env_nindexes = 2;
    env.env_vindex_names = names;
    cm_alloc_cmo_vindex_info(&deal);
    for (int32_t k = 0; k <= 2; ++k) ix(k).cmi_hist_expected = 0;
    deal.curper = 3;
    deal.curdate = 20240325;
    b.blk_float = 1;
    b.b_payday = 25;
    b.b_first_paydate = 20240125;
    b.b_first_pay_per = 1;
    b.blk_base_stage.stage_first_pay_per = 1;
  }
  ~CouponDeal() {
    cm_free_cmo_vindex_info(&deal);
    env.env_vindex_names = nullptr;
  }

  cmo_vindex_info &ix(int32_t k) { return *deal.vindex_info[k]; }
  // Gives index k an INITIAL INDEX value.
  void initial(int32_t k, double value) {
    ix(k).cmi_init_value = value;
    ix(k).cmi_init_given = 1;
  }
  // The block's stage: index k times the multiplier plus the margin.
  stage &index_stage(int32_t k, double multiplier, double margin) {
    stage &s = b.blk_base_stage;
    s.stage_index = k;
    s.stage_multiplier = multiplier;
    s.stage_margin.value = margin;
    s.stage_ceiling.value = CMO_NO_CEILING;
    s.stage_floor.value = CMO_NO_FLOOR;
    return s;
  }
};

// A forecast vector a test owns: monthly cells, or a dated schedule.
struct Forecast {
  std::vector<double> values;
  std::vector<int32_t> dates;
  cmo_index_vector v;

  explicit Forecast(std::vector<double> cells, std::vector<int32_t> when = {})
      : values(std::move(cells)), dates(std::move(when)) {
    v.iv_values = values.data();
    v.iv_count = static_cast<int32_t>(values.size());
    if (!dates.empty()) {
      v.iv_dates = dates.data();
      v.iv_kind = CMO_INDEX_VECT_SCHEDULE;
    }
  }
};
