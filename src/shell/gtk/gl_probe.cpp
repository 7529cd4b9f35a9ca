#include "src/shell/gtk/gl_probe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <xcb/xcb.h>

#include "src/shell/gtk/ui_thread.h"

namespace vc::shell::gtk {
namespace {

// The renderer of an OpenGL ES 2 context on `display` with no surface, or none.
std::optional<std::string> context_renderer(EGLDisplay display) {
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> renderer;
  const EGLint config_wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  if (eglBindAPI(EGL_OPENGL_ES_API) &&
      eglChooseConfig(display, config_wanted, &config, 1, &configs) && configs == 1) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
    if (context != EGL_NO_CONTEXT) {
      // Without a surface: EGL_KHR_surfaceless_context, which Mesa and the GPU vendors' drivers
      // have.
      if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (const auto* name = glGetString(GL_RENDERER)) {
          renderer = reinterpret_cast<const char*>(name);
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, context);
    }
  }
  eglTerminate(display);
  return renderer;
}

std::optional<std::string> probe(const std::string& x11_display) {
  if (x11_display.empty()) {
    // The GPU that surfaceless rendering picks (a render node, or Mesa's software rasteriser
    // when there is none), as the engine's web process renders on Wayland.
    return context_renderer(
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
  }
  // A connection of this thread's own, through XCB, which is safe to use beside GTK's Xlib
  // connection on the UI thread (Xlib itself is not, unless initialised for threads before GTK).
  int screen = 0;
  xcb_connection_t* x11 = xcb_connect(x11_display.c_str(), &screen);
  if (xcb_connection_has_error(x11)) {
    xcb_disconnect(x11);
    return std::nullopt;
  }
  const EGLAttrib on_screen[] = {EGL_PLATFORM_XCB_SCREEN_EXT, screen, EGL_NONE};
  // An EGL without the XCB platform gives no display: the engine's default stays.
  auto renderer =
      context_renderer(eglGetPlatformDisplay(EGL_PLATFORM_XCB_EXT, x11, on_screen));
  xcb_disconnect(x11);
  return renderer;
}

}  // namespace

GlProbe::GlProbe(std::string x11_display, Answer answer)
    : answer_(std::make_shared<Answer>(std::move(answer))) {
  thread_ = std::thread([display = std::move(x11_display),
                         weak = std::weak_ptr<Answer>(answer_)] {
    post_to_ui([weak, renderer = probe(display)]() mutable {
      if (auto answer = weak.lock()) (*answer)(std::move(renderer));
    });
  });
}

GlProbe::~GlProbe() {
  answer_.reset();
  if (thread_.joinable()) thread_.join();
}

}  // namespace vc::shell::gtk
