// Asks the display which OpenGL renderer it offers, on a thread of its own: loading the GL driver
// and making a context takes 10 to 30 ms with Mesa's llvmpipe (most of it loading the driver),
// which the UI thread spends on other work meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vc::shell::gtk {

class GlProbe {
 public:
  // The renderer's name (GL_RENDERER of an OpenGL ES context), or none when the display offers
  // no GL.
  using Answer = std::function<void(std::optional<std::string> renderer)>;

  // Starts the probe of the X display `x11_display` (its name, as DISPLAY has it), or of the
  // GPU the engine would render with when empty (other window systems). `answer` runs on the UI
  // thread, unless this probe is gone by then.
  GlProbe(std::string x11_display, Answer answer);
  // Waits for the probe's thread to end.
  ~GlProbe();
  GlProbe(const GlProbe&) = delete;
  GlProbe& operator=(const GlProbe&) = delete;

 private:
  std::shared_ptr<Answer> answer_;  // the thread holds it weakly
  std::thread thread_;
};

}  // namespace vc::shell::gtk
