#include "src/shell/gtk/acceleration_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vc::shell::gtk {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The engine's documentation sets its variables to 1; "0" or an empty value counts as unset.
bool chosen(std::optional<std::string_view> value) {
  return value && !value->empty() && *value != "0";
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  // Mesa's rasterisers (llvmpipe, also under zink on lavapipe: "zink (llvmpipe ...)"; softpipe;
  // swrast, the classic one's "Software Rasterizer"), Google's SwiftShader and the rasteriser
  // Windows gives WSL ("D3D12 (Microsoft Basic Render Driver)").
  static constexpr std::array<std::string_view, 6> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
      "basic render driver"};
  const std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view software) {
    return name.find(software) != std::string::npos;
  });
}

AccelerationPolicy acceleration_policy_for(std::optional<std::string_view> renderer) {
  if (!renderer || is_software_renderer(*renderer)) return AccelerationPolicy::kNever;
  return AccelerationPolicy::kEngineDefault;
}

bool compositing_chosen_by_user(std::optional<std::string_view> disable,
                                std::optional<std::string_view> force) {
  return chosen(disable) || chosen(force);
}

}  // namespace vc::shell::gtk
