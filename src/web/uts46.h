// The one UTS #46 processor of the URL code (ICU's), for the host parser's ToASCII and for the
// ToUnicode of what is shown.
#pragma once

#include <unicode/uidna.h>

namespace vc::web {

// https://url.spec.whatwg.org/#domain-parser-toascii with beStrict false: UTS #46 with
// CheckHyphens false, CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules false,
// Transitional_Processing false (in both directions), VerifyDnsLength false. nullptr when ICU
// could not open it. NOTE: opened once; a UIDNA object is immutable after opening and ICU
// documents its use from several threads at once as safe.
const UIDNA* uts46();

}  // namespace vc::web
