// The fatal error of the deal-database index and of the status check: their allocation failures
// go to the host's ocmo_errdie, which does not return.
#pragma once

[[noreturn]] void cmodbinf_errdie(const char *message);
