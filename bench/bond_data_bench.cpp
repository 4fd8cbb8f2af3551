// Speed of reading one bond from a bond data file of 2,000 bonds: the records of the bond found
// by the slot's cached binary search (about forty searches for its record types and sequence
// numbers), read by their layouts and converted into the master pool list record and its
// bond-information block with the validation; the file stays open between reads, as it does
// for the pools of one deal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pooldata/bond_data_fixture.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/requests/pool_requests.h"
#include "support/temp_dir.h"

namespace {

constexpr int kBonds = 2000;

std::string bond_key(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "B%07d", i);
  return key;
}

void BM_BondDataRead(benchmark::State &state) {
  std::vector<std::string> records;
  for (int i = 0; i < kBonds; ++i) {
    for (const std::string &r :
         bdc_us_bond(bond_key(i), 5.0, "20200115", "20200715", "20440715", "20450115"))
      records.push_back(r);
    records.push_back(bdc_record(bond_key(i), "C2", 1, {{20, "20300115"}, {28, "10100000"}}));
  }
  TempDir dir("ocmo_bond_data_bench");
  dir.put("bdc2501.dat", bdc_file(records));
  const std::string path = dir.dir.string();
  test_connection c;
  c->mpl_deal_date = 20250115;
  int i = 0;
  for (auto _ : state) {
    std::string pool = bond_key(i++ * 7919 % kBonds);
    c->mpl_asof_date = 20250115;
    benchmark::DoNotOptimize(
        pool_get_data(c.m, nullptr, 3, MPL_BDC, path.c_str(), pool.data(), 0));
  }
  state.SetLabel("one bond of 2,000, file kept open");
}
BENCHMARK(BM_BondDataRead);

} // namespace

BENCHMARK_MAIN();
