// Channels: how the shell sends a stream of items to one page callback over script evaluation.
// Small items travel inside the evaluated script; larger ones wait in the process-wide channel
// store and the script fetches them with the channel-fetch command over the request transport,
// so large data never travels inside an evaluated script.
//
// The channel-fetch command ("plugin:cove-channel|fetch", facility ChannelFacility) answers a
// stored item once, by the data id in its channel-id header, and removes it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/shell/facility.h"
#include "src/shell/ipc.h"

namespace vc::services::bridge {

// Raw items shorter than this many bytes travel inside the script.
inline constexpr size_t kInlineBytesLimit = 1024;
// JSON items of at most this many bytes travel inside the script.
inline constexpr size_t kInlineJsonLimit = 8191;

// Items waiting to be fetched, under data ids from one process-wide counter. Thread-safe.
class ChannelStore {
 public:
  // Keeps item (a JSON or raw success) and returns its new data id.
  uint64_t store(shell::Answer item);
  // Removes and returns the item stored under data_id; nullopt when there is none (never stored,
  // or already taken).
  std::optional<shell::Answer> take(uint64_t data_id);

 private:
  std::mutex mutex_;
  uint64_t next_id_ = 0;
  std::unordered_map<uint64_t, shell::Answer> items_;
};

// bytes as a JSON array of numbers, e.g. "[1,2,255]". Pure.
std::string json_byte_array(const shell::Bytes& bytes);

// A script that calls the bridge object's runCallback(id, <value_expression>); value_expression
// must be a JavaScript expression. Pure; any thread.
std::string run_callback_script(uint32_t id, std::string_view value_expression);

// The script that sends item (a JSON or raw success) as message number index of the channel bound
// to the page callback channel_id. Items above the inline limits are put in store and fetched by
// the script. Any thread.
std::string channel_item_script(uint32_t channel_id, uint64_t index, shell::Answer item,
                                ChannelStore& store);

enum class ChannelFetchError {
  kMissingHeader,  // no channel-id header, or not a decimal number
  kNotFound,       // no item under the data id
};

// "missing channel id header", "data not found".
std::string_view channel_fetch_error_text(ChannelFetchError error);

// The facility of the channel-fetch command. Its one command, "fetch", is synchronous.
class ChannelFacility : public shell::Facility {
 public:
  explicit ChannelFacility(std::shared_ptr<ChannelStore> store) : store_(std::move(store)) {}

  std::string_view name() const override;
  std::optional<shell::CommandKind> command_kind(std::string_view command) const override;
  void run_command(shell::Invocation invocation) override;

 private:
  std::shared_ptr<ChannelStore> store_;
};

}  // namespace vc::services::bridge
