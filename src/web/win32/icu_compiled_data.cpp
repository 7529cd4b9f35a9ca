// ICU's data on Windows: the program carries no ICU data library, and Wine (and older Windows)
// has no system ICU to borrow from, so the one data item the URL code needs, the UTS #46
// normalisation data behind uidna_nameToASCII, is compiled into the program as a common-data
// package (built by tools/build-windows-deps with icupkg and genccode) and handed to ICU here,
// before main() and before any ICU call. Nothing is read from disk at run time, and IDNA gives
// the same answers as on Linux, where ICU's full data library has the same item.
#include <unicode/udata.h>

#include <cstdio>
#include <cstdlib>

// genccode's C array (icu_uts46_data.c); only its address matters here.
extern "C" const unsigned char vc_icu_uts46_dat[];

namespace {

const bool kInstalled = [] {
  UErrorCode status = U_ZERO_ERROR;
  udata_setCommonData(vc_icu_uts46_dat, &status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "ICU refused the compiled-in data: %s\n", u_errorName(status));
    std::abort();
  }
  return true;
}();

}  // namespace
