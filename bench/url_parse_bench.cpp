// URL parsing speed: our WHATWG parser against GLib's GUri (g_uri_parse) and libcurl's URL API
// (curl_url_set, then reading the parts) on the same generated corpus, in the same run.
//
// The corpus (a few thousand URLs, fixed seed, so every run measures the same input) mixes what
// the shell meets: app addresses with paths, queries and fragments, OAuth authorisation and
// loopback callback addresses with long queries, mailto and tel addresses, IPv4 and IPv6 hosts,
// international domain names, and junk (relative paths, missing schemes, spaces).
//
// Each parser runs over the whole corpus several times; the table gives the minimum and median
// nanoseconds per URL and each parser's time relative to ours (above 1.0: slower than ours). On a
// busy machine trust the minimum, or count instructions with --only under callgrind.
// Prints figures only; asserts nothing.
//
//   url_parse_bench [repetitions] [--write-corpus FILE] [--only NAME-PREFIX]
//
// --only runs the parsers whose name starts with the prefix ("vc", "g_uri", "curl"), e.g. under
// `valgrind --tool=callgrind` to count instructions per parser on a busy machine.
#include <curl/curl.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "src/web/url.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Corpus

class CorpusGenerator {
 public:
  // The seed alone decides the corpus within one build. The standard fixes what mt19937 yields but
  // not how the distributions consume it, so another standard library may turn the same seed into
  // other URLs.
  explicit CorpusGenerator(uint32_t seed) : random_(seed) {}

  // Draws a kind by weight for each URL, then lets that kind's method draw the details from the
  // same engine. Of 4000 URLs about 1520 are app addresses (38 percent) and about 640 junk (16
  // percent).
  std::vector<std::string> generate(size_t count) {
    std::vector<std::string> corpus;
    corpus.reserve(count);
    // Weights per kind, in percent.
    const std::vector<std::pair<int, std::function<std::string()>>> kinds = {
        {38, [this] { return app_url(); }},
        {8, [this] { return oauth_authorize_url(); }},
        {8, [this] { return oauth_callback_url(); }},
        {10, [this] { return mailto_or_tel(); }},
        {10, [this] { return ip_host_url(); }},
        {10, [this] { return idn_url(); }},
        {16, [this] { return junk(); }},
    };
    // The weights keep the order of the kinds, because the distribution returns a position that is
    // used directly as an index into them.
    std::vector<int> weights;
    for (const auto& kind : kinds) weights.push_back(kind.first);
    std::discrete_distribution<size_t> pick_kind(weights.begin(), weights.end());
    for (size_t i = 0; i < count; ++i) corpus.push_back(kinds[pick_kind(random_)].second());
    return corpus;
  }

 private:
  // The distribution includes both bounds, hence n - 1: below(4) gives 0 to 3. n must be at least
  // 1, since 0 - 1 wraps round to the largest size_t.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  // below(100) gives 0 to 99, so chance(20) is true for the 20 values 0 to 19, chance(0) for none
  // and chance(100) for all of them.
  bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
  // Returns a reference into the list passed in, which must not be empty because its size goes to
  // below().
  template <class T>
  const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

  std::string token(size_t length, std::string_view alphabet =
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[below(alphabet.size())];
    return text;
  }
  std::string word() { return pick(words_); }
  // Gives 1 to max_segments segments, each with its leading slash, so the result can follow a host
  // directly. A fifth of the segments are hexadecimal strings of 8 to 23 characters, standing
  // beside the short dictionary words. max_segments must be at least 1.
  std::string path(size_t max_segments) {
    std::string text;
    const size_t segments = 1 + below(max_segments);
    for (size_t i = 0; i < segments; ++i) {
      text += "/";
      text += chance(20) ? token(8 + below(16), "0123456789abcdef") : word();
    }
    if (chance(15)) text += "/";
    return text;
  }
  // Includes the leading question mark and 1 to max_pairs pairs. Some values gain an escaped space
  // and a second word, which gives parsers that decode percent escapes something to do.
  std::string query(size_t max_pairs) {
    std::string text = "?";
    const size_t pairs = 1 + below(max_pairs);
    for (size_t i = 0; i < pairs; ++i) {
      if (i > 0) text += "&";
      text += word() + "=" + (chance(30) ? token(4 + below(20)) : word());
      if (chance(10)) text += "%20" + word();
    }
    return text;
  }

  std::string app_url() {
    std::string url = chance(80) ? "https://www.vellumcove.com" : "https://" + pick(hosts_);
    // Replaces the whole address chosen above, so about one in twenty has an upper-case scheme and
    // a mixed-case host to be lowered by parsers that normalise case.
    if (chance(5)) url = "HTTPS://WWW.VellumCove.com";
    if (chance(8)) url += ":" + std::to_string(1024 + below(60000));
    url += chance(70) ? "/app" + path(4) : path(5);
    if (chance(40)) url += query(4);
    if (chance(20)) url += "#" + (chance(50) ? word() : "/" + word() + "/" + token(6));
    // Goes on the end of whatever has been built: after a query or fragment the dots belong to
    // that part, otherwise to the path. There, /app/team/../help/./x resolves to /app/help/x.
    if (chance(3)) url += "/../" + word() + "/./x";
    return url;
  }

  // The shape is the same each time; only the provider, client id, port and random tokens vary.
  // The provider entries already contain their path, so the query follows at once. The redirect
  // address is percent-encoded to stay a single query value. 43 characters is the length of an
  // unpadded base64url SHA-256 digest: 256 bits at 6 bits each, rounded up.
  std::string oauth_authorize_url() {
    return "https://" + pick(providers_) + "?client_id=" + token(20, "0123456789") + "-" + token(32) +
           ".apps.example.com&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
           std::to_string(40000 + below(20000)) +
           "&response_type=code&scope=openid%20email%20profile%20https%3A%2F%2Fwww.example.com%2Fauth"
           "%2Fcalendar.readonly&state=" + token(32) + "&code_challenge=" + token(43) +
           "&code_challenge_method=S256&access_type=offline&prompt=consent";
  }

  std::string oauth_callback_url() {
    std::string url = (chance(70) ? "http://127.0.0.1:" : "http://localhost:") +
                      std::to_string(40000 + below(20000)) + "/";
    url += "?state=" + token(32) + "&code=4/" + token(70, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") +
           "&scope=email%20profile%20openid%20https://www.example.com/auth/userinfo.email&authuser=0&prompt=consent";
    // Adds a fragment of well over 100 characters to about a third of the addresses, so that long
    // fragments are measured too.
    if (chance(30)) url += "#access_token=" + token(120) + "&token_type=Bearer&expires_in=3599";
    return url;
  }

  // Neither form has // after the scheme, so there is no host: what follows the colon, up to any
  // question mark, is the path, even the part after the @ sign.
  std::string mailto_or_tel() {
    if (chance(60)) {
      std::string url = "mailto:" + word() + "." + word() + "@" + pick(hosts_);
      if (chance(50)) url += "?subject=" + word() + "%20" + word() + "&body=" + word() + "%0A" + word();
      return url;
    }
    return "tel:+" + std::to_string(1 + below(99)) + "-" + token(3, "0123456789") + "-" +
           token(3, "0123456789") + "-" + token(4, "0123456789");
  }

  std::string ip_host_url() {
    std::string host;
    switch (below(4)) {
      case 0:
        host = std::to_string(below(256)) + "." + std::to_string(below(256)) + "." +
               std::to_string(below(256)) + "." + std::to_string(below(256));
        break;
      case 1: host = "127.0.0.1"; break;
      case 2: host = "[::1]"; break;
      // The double colon stands for a run of zero groups, so two random groups are enough for a
      // complete address, such as [2001:db8:1a2b::3c4].
      default: host = "[2001:db8:" + token(4, "0123456789abcdef") + "::" + token(3, "0123456789abcdef") + "]"; break;
    }
    std::string url = (chance(50) ? "http://" : "https://") + host;
    if (chance(60)) url += ":" + std::to_string(1 + below(65535));
    url += path(3);
    if (chance(30)) url += query(2);
    return url;
  }

  // Hosts and query words go in as raw UTF-8, without escaping, so the parsers meet non-ASCII
  // bytes in both places.
  std::string idn_url() {
    std::string url = "https://" + pick(idn_hosts_) + path(3);
    if (chance(30)) url += "?q=" + pick(idn_words_);
    return url;
  }

  // Each case has an equal share, about 53 of 4000 URLs. Not all are malformed: the javascript,
  // about, file and data addresses are well formed but unusual. Others depend on the parser's
  // rules: WHATWG parsing trims outer spaces and reads backslashes as slashes after https, where a
  // stricter parser may refuse. The counts of parsed URLs can therefore differ between parsers.
  std::string junk() {
    switch (below(12)) {
      case 0: return path(4);                                            // relative path
      case 1: return "www." + pick(hosts_) + path(2);                    // no scheme
      case 2: return "  https://" + pick(hosts_) + "/with space/" + word() + "  ";
      case 3: return "javascript:void(0)";
      case 4: return "about:blank";
      case 5: return "file:///home/" + word() + "/" + word() + ".txt";
      case 6: return "data:text/html,<b>" + word() + "</b>";
      case 7: return "https://";                                         // empty host
      case 8: return "http://exa mple.com/";                             // space in host
      case 9: return "https:\\\\" + pick(hosts_) + "\\" + word();        // backslashes
      case 10: return "?" + word() + "=" + word();                       // query only
      default: return "https://" + pick(hosts_) + ":99999/";             // port out of range
    }
  }

  // All draws share this engine. Adding, removing or reordering one draw shifts the URLs that
  // follow, so timings from before and after such a change are not for the same input.
  std::mt19937 random_;
  // The words use only letters, digits, hyphens and underscores, so they can go unescaped into a
  // path, query, fragment or mail address.
  const std::vector<std::string> words_ = {
      "app", "settings", "projects", "documents", "share", "login", "reset-password", "s",
      "inbox", "calendar", "billing", "invoice", "team", "members", "search", "help",
      "article", "v2", "api", "users", "edit", "view", "draft", "archive", "notes", "id",
      "page", "sort", "filter", "lang", "ref", "utm_source", "utm_medium", "newsletter"};
  const std::vector<std::string> hosts_ = {
      "vellumcove.com", "docs.vellumcove.com", "github.com", "example.org", "api.example.net",
      "cdn.static-assets.example", "mail.example.co.uk", "status.example.io"};
  const std::vector<std::string> providers_ = {
      "accounts.example.com/o/oauth2/v2/auth", "login.example.net/common/oauth2/v2.0/authorize",
      "github.com/login/oauth/authorize", "auth.example.org/authorize"};
  // Some literals are split after an escape because \x takes in as many hexadecimal digits as
  // follow: without the break, the c of "cher" would become part of \xBC. In m\xC3\xBCnchen the n
  // is no such digit, so no break is needed. That name also appears in its ASCII form,
  // xn--mnchen-3ya.de.
  const std::vector<std::string> idn_hosts_ = {
      "b\xC3\xBC" "cher.example", "m\xC3\xBCnchen.de", "xn--mnchen-3ya.de",
      "\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",  // 例え.テスト
      "stra\xC3\x9F" "e.example", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84",  // пример.рф
      "EXAMPLE.\xC3\x89" "COLE"};
  // The break before "10" is needed for the same reason: digits would extend the escape.
  const std::vector<std::string> idn_words_ = {"caf\xC3\xA9", "\xE2\x82\xAC" "10", "na\xC3\xAFve"};
};

// ---------------------------------------------------------------------------------------------
// The parsers, each reduced to "parse, touch the parts, free": returns whether it parsed and
// adds the part lengths to a checksum so that nothing is optimised away.

bool parse_ours(const std::string& input, size_t& checksum) {
  auto url = vc::web::parse_url(input);
  if (!url) return false;
  // The host adds 1 for being present, not its length, so checksums are not comparable between
  // parsers.
  checksum += url->scheme.size() + url->path.size() + (url->query ? url->query->size() : 0) +
              (url->fragment ? url->fragment->size() : 0) + (url->host ? 1 : 0);
  return true;
}

// The flags change the work done: with NONE GLib decodes percent escapes, so %20 in a path counts
// as 1 byte, while ENCODED leaves it as 3. On failure the error GLib allocated is freed, and that
// cost is part of the timing.
bool parse_glib(const std::string& input, GUriFlags flags, size_t& checksum) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(input.c_str(), flags, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // The getters return pointers owned by uri, or null for an absent part, so the lengths must be
  // taken before the unref.
  for (const char* part : {g_uri_get_scheme(uri), g_uri_get_host(uri), g_uri_get_path(uri),
                           g_uri_get_query(uri), g_uri_get_fragment(uri)}) {
    if (part != nullptr) checksum += std::strlen(part);
  }
  g_uri_unref(uri);
  return true;
}

// Creates and frees a handle per URL, so both are part of the measured cost, and the cleanup runs
// whether or not the URL was accepted.
bool parse_curl(const std::string& input, size_t& checksum) {
  CURLU* handle = curl_url();
  // NON_SUPPORT_SCHEME: parse mailto:, tel: and the like instead of refusing every scheme
  // libcurl cannot fetch.
  const bool ok = curl_url_set(handle, CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  if (ok) {
    for (CURLUPart which : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT, CURLUPART_PATH,
                            CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
      char* part = nullptr;
      // Each successful call returns a newly allocated string that the caller must free. An absent
      // part, such as a missing query, gives an error code and is skipped.
      if (curl_url_get(handle, which, &part, 0) == CURLUE_OK) {
        checksum += std::strlen(part);
        curl_free(part);
      }
    }
  }
  curl_url_cleanup(handle);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Measuring

struct Figures {
  std::string name;
  // Number of corpus URLs accepted, counted in one pass.
  size_t parsed = 0;
  // Both times are averages over a full pass: this is the fastest pass divided by the number of
  // URLs, not the fastest single URL.
  double min_ns = 0;
  double median_ns = 0;
};

// Needs a non-empty corpus and at least one repetition, or there would be no figure to read at the
// front. Every parser is called through the same std::function type, so that indirection is in all
// the figures.
Figures measure(const std::string& name, const std::vector<std::string>& corpus, int repetitions,
                const std::function<bool(const std::string&, size_t&)>& parse) {
  Figures figures{name};
  size_t checksum = 0;
  // Runs before the clock starts, and is the only pass that counts accepted URLs; the timed passes
  // ignore the result.
  for (const auto& url : corpus) figures.parsed += parse(url, checksum) ? 1 : 0;  // warm-up
  std::vector<double> per_url;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& url : corpus) parse(url, checksum);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    per_url.push_back(std::chrono::duration<double, std::nano>(elapsed).count() /
                      static_cast<double>(corpus.size()));
  }
  std::sort(per_url.begin(), per_url.end());
  figures.min_ns = per_url.front();
  // With 15 repetitions this is index 7, the true middle. With an even number it is the upper of
  // the two middle values: index 2 of 4.
  figures.median_ns = per_url[per_url.size() / 2];
  // Printing the checksum makes it observable, which keeps the parsing work from being dropped. It
  // goes to stderr so that the table on stdout can be redirected alone.
  std::fprintf(stderr, "(%s checksum %zu)\n", name.c_str(), checksum);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 15;
  const char* corpus_file = nullptr;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write-corpus") == 0 && i + 1 < argc) {
      corpus_file = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      // Text that is not a number becomes 0 in atoi and is raised to 1, which keeps measure()
      // supplied with at least one figure. If several numbers are given, the last one counts.
      repetitions = std::max(1, std::atoi(argv[i]));
    }
  }

  const std::vector<std::string> corpus = CorpusGenerator(20261216).generate(4000);
  size_t bytes = 0;
  for (const auto& url : corpus) bytes += url.size();
  if (corpus_file != nullptr) {
    std::ofstream out(corpus_file);
    // One URL per line works because no generated URL contains a raw line break; the mail bodies
    // carry it as %0A. The outer spaces of some junk entries are written too.
    for (const auto& url : corpus) out << url << '\n';
  }
  // Done before any measuring, so libcurl's global setup does not count towards its time.
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::printf("URL parsing: %zu URLs, %.1f bytes on average, %d repetitions\n", corpus.size(),
              static_cast<double>(bytes) / static_cast<double>(corpus.size()), repetitions);
  using Parse = std::function<bool(const std::string&, size_t&)>;
  // Our parser must stay first, since the first one measured becomes the baseline for the ratios.
  const std::vector<std::pair<std::string, Parse>> parsers = {
      {"vc::web::parse_url", parse_ours},
      {"g_uri_parse NONE", [](const std::string& u, size_t& c) { return parse_glib(u, G_URI_FLAGS_NONE, c); }},
      {"g_uri_parse ENCODED", [](const std::string& u, size_t& c) { return parse_glib(u, G_URI_FLAGS_ENCODED, c); }},
      {"curl_url_set + get", parse_curl},
  };
  std::vector<Figures> all;
  for (const auto& [name, parse] : parsers) {
    // An empty prefix matches every name, so without --only all the parsers run; "g_uri" selects
    // both GLib variants.
    if (name.starts_with(only)) all.push_back(measure(name, corpus, repetitions, parse));
  }
  // A prefix that matches no parser leaves no baseline to divide by, so only the summary line is
  // printed.
  if (all.empty()) return 0;
  // With --only curl, for example, libcurl is compared with itself and both ratios read 1.00. The
  // reference stays valid because nothing is added to the vector from here on.
  const Figures& ours = all.front();  // the first one measured: ours unless --only says otherwise
  std::printf("%-22s %8s %12s %14s %12s %14s\n", "parser", "parsed", "min ns/URL", "median ns/URL",
              "min / ours", "median / ours");
  for (const auto& f : all) {
    std::printf("%-22s %8zu %12.1f %14.1f %12.2f %14.2f\n", f.name.c_str(), f.parsed, f.min_ns,
                f.median_ns, f.min_ns / ours.min_ns, f.median_ns / ours.median_ns);
  }
  curl_global_cleanup();
  return 0;
}
