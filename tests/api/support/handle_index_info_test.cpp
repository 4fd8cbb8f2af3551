// The handle's index information after an open and after a refresh: the floating fixture deal
// publishes the index of its floater as soon as it is open, with an entry per index number of
// the deal; a refresh computes the current index values again and publishes what the index
// records hold now.
#include "api/support/handle_index_info.h"

#include <gtest/gtest.h>

#include "api/handle/float_deal.h"
#include "deal/record/deal_vectors.h"

namespace {

TEST(HandleIndexInfo, AnOpenedDealPublishesItsIndexes) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const cmop deal = d.deal();
  const int32_t libor = d.libor();
  ASSERT_NE(d.h->ocmo_vindex_recp, nullptr) << "filled by the open";
  EXPECT_EQ(d.h->ocmo_max_indexno, deal->cmo_nindex_info);
  EXPECT_EQ(d.h->ocmo_vindex_recp[libor], deal->vindex_info[libor]);
  EXPECT_EQ(d.h->ocmo_vindex_used[libor], deal->vindex_info[libor]->use.cmi_used);
  EXPECT_NE(d.h->ocmo_vindex_used[libor], 0) << "tranche A's coupon index";
  int32_t used = 0;
  for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k)
    if (deal->vindex_info[k] && deal->vindex_info[k]->use.cmi_used) ++used;
  EXPECT_EQ(d.h->ocmo_n_indexes_used, used);
}

TEST(HandleIndexInfo, ARefreshRecomputesTheValuesAndFillsTheHandleAgain) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const cmop deal = d.deal();
  const int32_t libor = d.libor();
  cmo_vindex_info *rec = deal->vindex_info[libor];
  rec->cmi_val1 = 7.5;
  rec->cmi_setting = 3;
  deal->clock.cmih_vals.clear();
  EXPECT_EQ(d.h->ocmo_vindex_val1[libor], 0.0) << "not yet published";
  cm_refresh_ocmo_vindex_info(deal);
  EXPECT_EQ(d.h->ocmo_vindex_val1[libor], 7.5);
  EXPECT_EQ(d.h->ocmo_vindex_setting[libor], 3);
  ASSERT_EQ(deal->clock.cmih_vals.size(), static_cast<size_t>(deal->cmo_nindex_info + 1))
      << "the current index values are computed again";
  EXPECT_NE(deal->clock.cmih_vals[static_cast<size_t>(libor)], 0.0) << "the floater's index";
}

} // namespace
