// Override files laid over a pool's base data, and the factor history of substituted loans.
#include <cstdlib>
#include <cstring>
#include <string>

#include "deal/items/pools.h"
#include "pooldata/convert/conversion_steps.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/poolpipe_reader.h"

namespace {

// The loan data of the pool record may name the split loan whose records alone apply.
void refuse_split_loans(const mpl *m) {
  const pool *pip = m->mpl_pip;
  if (pip && pip->pi_loanattrp && pip->pi_loanattrp->la_loandata)
    mpl_not_supported("The split-loan filter of override files");
}

} // namespace

int32_t pool_get_override_info(mpl *m, mplfile *slot) {
  if (m->mpl_agency > 99) return 0;
  refuse_split_loans(m);
  for (int32_t i = 0; i < kMplOverrideSlots; ++i) {
    poolpipe *reader = slot->mplfile_ovr_pp[i];
    if (!reader) continue;
    reader->alternate_id_filter = nullptr;
    reader->dealname_filter = m->mpl_deal_name;
    m->mpl_ovr_slot = i;
    // The reader writes the number it read into the buffer, so it gets a copy of its own.
    std::string number = m->mpl_poolnum ? m->mpl_poolnum : "";
    number.resize(number.size() + 1);
    const bool found = pp_read_one_pool(reader, number.data(),
                                        static_cast<int32_t>(number.size()), 1) == 0;
    if (found && pool_rpi_to_mpl_maybe_ovr(m, reader->rpi, 1) != 0) return 1;
    if (m->mpl_pip) mpl_not_supported("The property update of POOLPIPE pools");
  }
  return 0;
}

void pool_rpi_to_mpl_subst_hist(mpl *m, const rpi *raw, int32_t month) {
  if (!m->mpl_factors || month < 0) return;
  if (month >= m->mpl_n_factors) {
    if (month + 1 > kMplHistMonths) {
      const size_t entries = static_cast<size_t>(month) + 1;
      auto *grown = static_cast<double *>(std::calloc(entries, sizeof(double)));
      if (!grown) std::abort(); // nothing of a half-built pool could be used
      std::memcpy(grown, m->mpl_factors, sizeof(double) * static_cast<size_t>(m->mpl_n_factors));
      std::free(m->mpl_factors);
      m->mpl_factors = grown;
    }
    m->mpl_n_factors = month + 1;
  }
  double factor = 0.0;
  if (rpi_given(raw->factor)) factor = raw->factor;
  else if (rpi_given(raw->curbal) && m->mpl_factor_base > 0)
    factor = raw->curbal / m->mpl_factor_base;
  m->mpl_factors[month] = factor;
  m->mpl_subst_hist = 1;
}
