#include "services/bridge/channels.h"

#include <utility>


#include "services/bridge/header_values.h"
#include "services/bridge/embedded_page_scripts.h"
#include "src/shell/bridge_names.h"
#include "src/shell/page_template.h"
#include "src/web/json_string_literal.h"

namespace vc::services::bridge {
namespace {

constexpr std::string_view kFetchCommand = "fetch";

std::string bridge_object_expression() {
  return "window[" + web::json_string_literal(shell::bridge_names().bridge_object) + "]";
}

// The item inside the script, or nullopt when it is too large for that.
std::optional<std::string> inline_item_script(uint32_t channel_id, uint64_t index,
                                              const shell::Answer& item) {
  const std::string& bridge = shell::bridge_names().bridge_object;
  if (item.kind() == shell::Answer::Kind::kBytes) {
    // This bound is exclusive, so 1023 bytes go inline and 1024 do not; the JSON bound below is
    // inclusive, so 8191 bytes still do.
    if (item.raw().size() >= kInlineBytesLimit) return std::nullopt;
    return shell::render_facility_script(
        kChannelBytesItemJs, {{"bridge_object", bridge},
                              shell::TemplateValue::json("channel_id", channel_id),
                              shell::TemplateValue::json("bytes", item.raw()),
                              shell::TemplateValue::json("index", index)});
  }
  if (item.json_text().size() > kInlineJsonLimit) return std::nullopt;
  // The answer's JSON text, read back so that the renderer writes it (answers are this
  // process's own JSON; anything else becomes null rather than script text).
  web::Json message = web::Json::parse(item.json_text(), nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) message = nullptr;
  return shell::render_facility_script(
      kChannelItemJs, {{"bridge_object", bridge},
                       shell::TemplateValue::json("channel_id", channel_id),
                       shell::TemplateValue::json("message", message),
                       shell::TemplateValue::json("index", index)});
}

}  // namespace

uint64_t ChannelStore::store(shell::Answer item) {
  std::lock_guard lock(mutex_);
  // The counter advances under the lock, so concurrent calls get different ids. The first id is 0,
  // which is therefore a valid id and no marker for "none".
  const uint64_t id = next_id_++;
  items_.insert_or_assign(id, std::move(item));
  return id;
}

std::optional<shell::Answer> ChannelStore::take(uint64_t data_id) {
  std::lock_guard lock(mutex_);
  auto found = items_.find(data_id);
  if (found == items_.end()) return std::nullopt;
  // Moved out before the erase, which destroys the entry. Lookup and erase share one lock, so two
  // fetches of the same id cannot both get the item.
  shell::Answer item = std::move(found->second);
  items_.erase(found);
  return item;
}

std::string json_byte_array(const shell::Bytes& bytes) {
  std::string out = "[";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    // std::to_string writes the number, not the character: byte 65 becomes "65". Empty input skips
    // the loop and gives "[]".
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

std::string run_callback_script(uint32_t id, std::string_view value_expression) {
  std::string script = bridge_object_expression();
  script += ".runCallback(";
  script += std::to_string(id);
  script += ", ";
  // Inserted verbatim, so quoting is the caller's job. Id 7 with "[1,2]" ends the script in
  // ".runCallback(7, [1,2])".
  script += value_expression;
  script += ")";
  return script;
}

std::string channel_item_script(uint32_t channel_id, uint64_t index, shell::Answer item,
                                ChannelStore& store) {
  // The item is passed by const reference here, so it is still whole for the move into the store
  // when no inline script results.
  if (auto script = inline_item_script(channel_id, index, item)) return std::move(*script);
  const shell::BridgeNames& names = shell::bridge_names();
  const uint64_t data_id = store.store(std::move(item));
  return shell::render_facility_script(
      kChannelFetchedItemJs, {{"bridge_object", names.bridge_object},
                              {"channel_fetch_command", names.channel_fetch_command},
                              {"channel_id_header", names.channel_id_header},
                              {"data_id", std::to_string(data_id)},
                              shell::TemplateValue::json("channel_id", channel_id),
                              shell::TemplateValue::json("index", index)});
}

std::string_view channel_fetch_error_text(ChannelFetchError error) {
  switch (error) {
    case ChannelFetchError::kMissingHeader: return "missing channel id header";
    case ChannelFetchError::kNotFound: return "data not found";
  }
  return "data not found";
}

std::string_view ChannelFacility::name() const { return shell::bridge_names().channel_facility; }

std::optional<shell::CommandKind> ChannelFacility::command_kind(std::string_view command) const {
  if (command == kFetchCommand) return shell::CommandKind::kSync;
  return std::nullopt;
}

void ChannelFacility::run_command(shell::Invocation invocation) {
  if (invocation.command != kFetchCommand) {
    // The base class takes over the moved invocation, so nothing here may touch it afterwards.
    Facility::run_command(std::move(invocation));
    return;
  }
  const std::string* header = shell::find_header(invocation.request.headers,
                                                 shell::bridge_names().channel_id_header);
  // An absent header and an unreadable one such as "12a" both leave data_id empty and get the same
  // error.
  const std::optional<uint64_t> data_id =
      header == nullptr ? std::nullopt : parse_decimal(*header, UINT64_MAX);
  if (!data_id) {
    invocation.respond(
        shell::Answer::error(channel_fetch_error_text(ChannelFetchError::kMissingHeader)));
    return;
  }
  // The item leaves the store before the answer is sent, so repeating the request yields
  // kNotFound.
  std::optional<shell::Answer> item = store_->take(*data_id);
  if (!item) {
    invocation.respond(shell::Answer::error(channel_fetch_error_text(ChannelFetchError::kNotFound)));
    return;
  }
  invocation.respond(std::move(*item));
}

}  // namespace vc::services::bridge
