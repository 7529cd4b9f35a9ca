// What travels between a page and native code: the call request a transport hands to dispatch,
// the answer a command produces, and the raw custom-scheme request and response that the backend
// exchanges with the web view. No platform types appear here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/web/json_reader.h"
#include "src/web/url.h"

namespace vc::shell {

using Bytes = std::vector<uint8_t>;

// Header names and values in the order they came; names as sent (compare case-insensitively).
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of the first header named name (ASCII case-insensitive), or nullptr.
const std::string* find_header(const HeaderList& headers, std::string_view name);

// The arguments of a call: a JSON value, or raw bytes ("application/octet-stream").
using CallBody = std::variant<web::Json, Bytes>;

struct CallRequest {
  std::string command;  // the command identifier, e.g. "plugin:window|set_focus"
  uint32_t callback = 0;
  uint32_t error = 0;
  web::Url origin;  // where the call comes from
  CallBody body;
  HeaderList headers;
  std::string invoke_key;  // as the page sent it
  std::string window_label;
  std::string webview_label;
  // The calling web view's document serial when the call arrived (WebViewHandle::document_serial),
  // so a command that finishes later can tell whether the page that asked is still there.
  uint64_t document = 0;
};

// A command's answer: success with JSON text, success with raw bytes, or failure with a JSON value
// (for every command of this shell a JSON string holding the error text).
class Answer {
 public:
  enum class Kind { kJson, kBytes, kFailure };

  static Answer json(std::string json_text) { return Answer(Kind::kJson, std::move(json_text)); }
  static Answer json_value(const web::Json& value) { return json(value.dump()); }
  static Answer null() { return json("null"); }
  static Answer bytes(Bytes bytes) {
    Answer answer(Kind::kBytes, {});
    answer.bytes_ = std::move(bytes);
    return answer;
  }
  // A failure whose value is the JSON string text.
  static Answer error(std::string_view text) { return failure(web::Json(std::string(text))); }
  static Answer failure(const web::Json& value) { return Answer(Kind::kFailure, value.dump()); }

  Kind kind() const { return kind_; }
  // The JSON text of a success or of a failure's value; empty for raw bytes.
  const std::string& json_text() const { return json_; }
  const Bytes& raw() const { return bytes_; }

  bool operator==(const Answer&) const = default;

 private:
  Answer(Kind kind, std::string json) : kind_(kind), json_(std::move(json)) {}
  Kind kind_;
  std::string json_;
  Bytes bytes_;
};

// Delivers one answer. Call it at most once, from any thread.
using Responder = std::function<void(Answer)>;

// Replies to one host message: the text becomes the value of the promise that the page's
// `ipc.postMessage` returned for that message, in the document that posted it and nowhere else.
// Call it at most once, from any thread. A reply that is never made is made empty when the last
// copy goes, so the page never keeps a message waiting for good; an empty reply tells the page
// that no answer travels this way.
using HostReply = std::function<void(std::string reply)>;

// The largest custom-scheme request body a backend reads: 64 MiB. A larger body is refused from
// its Content-Length header when the request has one, otherwise once one byte past the bound has
// been read; the rest is never copied into the shell.
inline constexpr size_t kMaxSchemeRequestBody = size_t{64} * 1024 * 1024;

// A request the page made to the custom scheme, as the web view reported it.
struct SchemeRequest {
  std::string method;  // e.g. "POST"
  std::string uri;     // the full address, e.g. "ipc://localhost/plugin%3Aevent%7Clisten"
  HeaderList headers;  // including "Origin" as the engine added it
  Bytes body;
  // The body was larger than kMaxSchemeRequestBody; body is then empty.
  bool body_too_large = false;
};

struct SchemeResponse {
  uint16_t status = 200;
  HeaderList headers;  // "Content-Type" among them when there is a body
  Bytes body;
};

// Delivers one response. Call it exactly once, from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;

}  // namespace vc::shell
