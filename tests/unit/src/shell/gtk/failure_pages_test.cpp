// The failure pages: which words a failed load gets, and what the rendered pages hold (the
// address only as escaped text and as the button's target, never a way past a certificate
// error).
#include "src/shell/gtk/failure_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::shell::gtk {
namespace {

// Checks how a failed load is classified and what the rendered failure and crash pages contain. A
// table feeds error domain, code and network state to classify_load_error, while the page tests
// render HTML from fixed inputs and count substrings in it through the shared count helper.
// Expected headings are read from load_failure_text and page_crash_text, the wording functions
// themselves, so rewording a heading needs no change here.
struct ClassifyCase {
  const char* name;
  GQuark domain;
  int code;
  bool network_available;
  LoadFailure expected;
};

// G_IO_ERROR and its siblings expand to function calls, so this table is const, not constexpr.
// Rows that differ only in the network flag show where it matters: G_RESOLVER_ERROR_NOT_FOUND
// gives kNameNotFound with true and kOffline with false.
const ClassifyCase kClassifyCases[] = {
    {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true, LoadFailure::kRefused},
    // A server that refuses is reachable: no network monitor verdict changes that.
    {"refused_without_network_report", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false,
     LoadFailure::kRefused},
    {"name_not_found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true,
     LoadFailure::kNameNotFound},
    {"name_lookup_temporary_failure", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, true,
     LoadFailure::kNameNotFound},
    {"name_not_found_without_network", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false,
     LoadFailure::kOffline},
    {"host_not_found_io", G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, true,
     LoadFailure::kNameNotFound},
    {"network_unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true,
     LoadFailure::kOffline},
    {"host_unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, LoadFailure::kOffline},
    {"timed_out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, LoadFailure::kTimedOut},
    {"bad_certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true,
     LoadFailure::kCertificateNotTrusted},
    {"tls_handshake", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, true,
     LoadFailure::kSecureConnectionFailed},
    {"other_io_error", G_IO_ERROR, G_IO_ERROR_FAILED, true, LoadFailure::kOther},
    {"other_io_error_without_network", G_IO_ERROR, G_IO_ERROR_FAILED, false,
     LoadFailure::kOffline},
};

class ClassifyLoadErrorTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyLoadErrorTest, GivesThePlainWordsFailure) {
  // GError's message is a non-const pointer, hence the cast on the literal. The error lives on the
  // stack, so it must not be given to g_error_free.
  GError error{GetParam().domain, GetParam().code, const_cast<char*>("engine text")};
  EXPECT_EQ(classify_load_error(error, GetParam().network_available), GetParam().expected);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ClassifyLoadErrorTest, ::testing::ValuesIn(kClassifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  // The search resumes one character after the last match began, so overlapping matches count:
  // "aa" is found twice in "aaa". Matching is case-sensitive.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Kept by hand: a new LoadFailure value goes untested by the page loop until it is added here.
const LoadFailure kAllFailures[] = {
    LoadFailure::kOffline,  LoadFailure::kNameNotFound,          LoadFailure::kRefused,
    LoadFailure::kTimedOut, LoadFailure::kCertificateNotTrusted, LoadFailure::kSecureConnectionFailed,
    LoadFailure::kOther,
};

TEST(LoadErrorPageTest, EachFailureHasItsOwnHeadingAndOneRetryButtonForTheAddress) {
  // The ampersand is there on purpose: it must come out as &amp; inside the href.
  const std::string address = "https://www.vellumcove.com/app?a=1&b=2";
  for (LoadFailure failure : kAllFailures) {
    const FailurePageText words = load_failure_text(failure);
    const std::string page = render_load_error_page(failure, address, "Vellumcove",
                                                    "data:image/png;base64,AAAA");
    SCOPED_TRACE(std::string(words.heading));
    EXPECT_EQ(count(page, "<h1>" + std::string(words.heading) + "</h1>"), 1u);
    // With a single anchor in the page, the Retry label checked below can only belong to that
    // link.
    EXPECT_EQ(count(page, "<a "), 1u);
    EXPECT_EQ(count(page, "href=\"https://www.vellumcove.com/app?a=1&amp;b=2\""), 1u);
    EXPECT_EQ(count(page, ">Retry</a>"), 1u);
    EXPECT_EQ(count(page, "<script"), 0u);
    EXPECT_EQ(count(page, "src=\"data:image/png;base64,AAAA\""), 1u);
  }
  EXPECT_NE(load_failure_text(LoadFailure::kRefused).heading,
            load_failure_text(LoadFailure::kNameNotFound).heading);
}

TEST(LoadErrorPageTest, CertificatePageOffersNoWayPast) {
  const std::string page = render_load_error_page(LoadFailure::kCertificateNotTrusted,
                                                  "https://www.vellumcove.com/app", "Vellumcove",
                                                  "");
  // The first letters are left out so that "Proceed" and "proceed" both match.
  for (const char* offer : {"roceed", "ontinue", "anyway", "ccept", "xception"}) {
    EXPECT_EQ(count(page, offer), 0u) << offer;
  }
}

TEST(FailurePagesTest, HostileAddressIsTextInBothPages) {
  // Unescaped, the quote and angle bracket would close the href and its tag, and the script
  // element would become live markup.
  const std::string address = "https://www.vellumcove.com/app?\"><script>alert(1)</script>";
  const std::string escaped =
      "https://www.vellumcove.com/app?&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;";
  for (const std::string& page :
       {render_load_error_page(LoadFailure::kRefused, address, "Vellumcove", ""),
        render_crash_page(PageCrash::kCrashed, address, "Vellumcove", "")}) {
    // Zero also requires that neither page carries a script of its own.
    EXPECT_EQ(count(page, "<script"), 0u);
    EXPECT_EQ(count(page, escaped), 1u);  // the button's target; the page shows only the host
  }
}

TEST(CrashPageTest, SaysWhyTheProcessWentAndOffersReload) {
  // Each reason is compared with its own heading, while the button label is the same for all
  // three.
  for (PageCrash crash :
       {PageCrash::kCrashed, PageCrash::kOutOfMemory, PageCrash::kStoppedAnswering}) {
    const std::string page =
        render_crash_page(crash, "https://www.vellumcove.com/app", "Vellumcove", "");
    SCOPED_TRACE(std::string(page_crash_text(crash).heading));
    EXPECT_EQ(count(page, "<h1>" + std::string(page_crash_text(crash).heading) + "</h1>"), 1u);
    EXPECT_EQ(count(page, ">Reload</a>"), 1u);
  }
}

}  // namespace
}  // namespace vc::shell::gtk
