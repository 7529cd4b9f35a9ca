// Which of the engine's hardware-acceleration policies a display gets, from the GL it offers.
//
// The engine composites the page with OpenGL by default. On a real GPU that is cheap and smooth;
// on a software rasteriser (Mesa's llvmpipe, softpipe or swrast, as virtual machines without 3D,
// remote desktops and virtual framebuffers have) every frame is drawn by the CPU, and a page that
// merely blinks a caret keeps a core a quarter to three quarters busy. Without compositing the
// engine paints only what changed, as a browser does.
//
// Plain C++, no display: the GTK side asks the display (gl_probe.h) and applies the verdict.
#pragma once

#include <optional>
#include <string_view>

namespace vc::shell::gtk {

enum class AccelerationPolicy {
  kEngineDefault,  // composite with the GPU, as the engine does by default
  kNever,          // no compositing: the engine paints only what changed
};

// Whether the GL renderer's name (GL_RENDERER) names a renderer that draws with the CPU.
// Virtual GPUs that hand the drawing to the host's GPU (VMware's SVGA3D, virgl) count as
// hardware.
bool is_software_renderer(std::string_view renderer);

// The policy for a display whose GL renderer is `renderer`; none: the display offers no GL at
// all.
AccelerationPolicy acceleration_policy_for(std::optional<std::string_view> renderer);

// Whether the user chose the engine's compositing themselves, through the variables the engine
// documents (WEBKIT_DISABLE_COMPOSITING_MODE, WEBKIT_FORCE_COMPOSITING_MODE, set to anything
// but "" or "0"), given their values (none: unset). Then the shell leaves the policy to the
// engine.
bool compositing_chosen_by_user(std::optional<std::string_view> disable,
                                std::optional<std::string_view> force);

}  // namespace vc::shell::gtk
