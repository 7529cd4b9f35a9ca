// The hardware-acceleration policy a display gets from its GL renderer, and the user's own
// choice through the engine's variables, which the shell leaves alone.
#include "src/shell/gtk/acceleration_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vc::shell::gtk {
namespace {

struct RendererCase {
  const char* name;
  std::optional<std::string_view> renderer;  // GL_RENDERER; none: no GL at all
  AccelerationPolicy policy;
};

// GL_RENDERER as Mesa and the common drivers give it.
const RendererCase kRenderers[] = {
    {"llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", AccelerationPolicy::kNever},
    {"softpipe", "softpipe", AccelerationPolicy::kNever},
    {"classic_swrast", "Software Rasterizer", AccelerationPolicy::kNever},
    {"osmesa_swrast", "Mesa OffScreen swrast", AccelerationPolicy::kNever},
    // Mesa's GL on Vulkan, on Vulkan's software rasteriser.
    {"zink_on_lavapipe", "zink (llvmpipe (LLVM 15.0.6, 256 bits))", AccelerationPolicy::kNever},
    {"swiftshader", "Google SwiftShader", AccelerationPolicy::kNever},
    {"wsl_basic_render", "D3D12 (Microsoft Basic Render Driver)", AccelerationPolicy::kNever},
    {"upper_case", "LLVMPIPE", AccelerationPolicy::kNever},
    // No context could be made: the engine could not composite either.
    {"no_gl", std::nullopt, AccelerationPolicy::kNever},
    {"intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", AccelerationPolicy::kEngineDefault},
    // "LLVM" in a GPU's name is its shader compiler, not llvmpipe.
    {"amd_radeonsi", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
     AccelerationPolicy::kEngineDefault},
    {"nvidia", "NVIDIA GeForce RTX 3060/PCIe/SSE2", AccelerationPolicy::kEngineDefault},
    // Virtual GPUs that draw on the host's GPU.
    {"vmware_svga3d", "SVGA3D; build: RELEASE;  LLVM;", AccelerationPolicy::kEngineDefault},
    {"virgl", "virgl (AMD Radeon RX 6600)", AccelerationPolicy::kEngineDefault},
    {"empty_name", "", AccelerationPolicy::kEngineDefault},
};

class RendererPolicyTest : public ::testing::TestWithParam<RendererCase> {};

TEST_P(RendererPolicyTest, SoftwareRenderersAndNoGlGetNoCompositing) {
  EXPECT_EQ(acceleration_policy_for(GetParam().renderer), GetParam().policy);
}

INSTANTIATE_TEST_SUITE_P(Table, RendererPolicyTest, ::testing::ValuesIn(kRenderers),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
  const char* name;
  std::optional<std::string_view> disable;  // WEBKIT_DISABLE_COMPOSITING_MODE
  std::optional<std::string_view> force;    // WEBKIT_FORCE_COMPOSITING_MODE
  bool chosen;
};

const ChoiceCase kChoices[] = {
    {"neither_set", std::nullopt, std::nullopt, false},
    {"disabled", "1", std::nullopt, true},
    {"forced", std::nullopt, "1", true},
    {"disable_zero", "0", std::nullopt, false},
    {"both_empty", "", "", false},
    {"disable_zero_force_one", "0", "1", true},
    {"disable_other_text", "yes", std::nullopt, true},
};

class CompositingChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CompositingChoiceTest, TheEnginesVariablesAreTheUsersChoice) {
  EXPECT_EQ(compositing_chosen_by_user(GetParam().disable, GetParam().force), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Table, CompositingChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
