// The deal's REMIC tax information: its trusts and the cached tax issue deal.
#pragma once

struct tax_trust;
struct OCMO;

struct cmo_tax_fields {
  tax_trust *tax_trusts = nullptr; // trusts in declaration order, a new one appended (owned)
  OCMO *tax_issue_ocmop = nullptr; // the tax issue deal, opened and run on first use (owned)
};
