#include "src/shell/application.h"

#include "src/shell/external_open.h"

#include <algorithm>

#include "src/shell/bridge_names.h"

namespace vc::shell {

using web::fail;
using web::Result;

ApplicationBuilder::ApplicationBuilder(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)) {}

ApplicationBuilder& ApplicationBuilder::register_facility(std::unique_ptr<Facility> facility) {
  facilities_.add(std::move(facility));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::set_setup(SetupStep setup) {
  setup_ = std::move(setup);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::provide_builtin_facility(
    std::unique_ptr<Facility> facility) {
  builtins_.push_back(std::move(facility));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::set_command_bridge(CommandBridgeFactory factory) {
  bridge_factory_ = std::move(factory);
  return *this;
}

Result<std::unique_ptr<Application>, ShellError> ApplicationBuilder::build(
    context::Context context) && {
  if (auto started = backend_->start(context); !started) return fail(started.error());
  for (std::string_view name : kBuiltinFacilityNames) {
    auto provided = std::find_if(builtins_.begin(), builtins_.end(),
                                 [&](const auto& builtin) { return builtin && builtin->name() == name; });
    facilities_.add(provided != builtins_.end() ? std::move(*provided)
                                                : std::make_unique<NamedFacility>(std::string(name)));
  }
  const auto& all = facilities_.in_order();
  for (auto it = all.begin(); it != all.end(); ++it) {
    std::string_view name = (*it)->name();
    if (std::any_of(all.begin(), it,
                    [&](const auto& earlier) { return earlier->name() == name; })) {
      return fail(ShellError{ShellErrorKind::kDuplicateFacility, std::string(name)});
    }
  }
  std::unique_ptr<Application> app(new Application(std::move(backend_), std::move(facilities_),
                                                  std::move(setup_), std::move(context)));
  for (const auto& facility : app->facilities_.in_order()) {
    if (auto initialized = facility->initialize(*app); !initialized) {
      return fail(ShellError{ShellErrorKind::kFacilityInitFailed,
                             "`" + std::string(facility->name()) + "`: " + initialized.error()});
    }
  }
  if (bridge_factory_) {
    app->bridge_ = bridge_factory_(*app);
    CommandBridge* bridge = app->bridge_.get();  // lives as long as the backend's windows
    app->backend_->register_custom_scheme(
        std::string(kIpcScheme),
        [bridge](std::shared_ptr<WebViewHandle> view, SchemeRequest request,
                 SchemeResponder respond) {
          bridge->handle_scheme_request(std::move(view), std::move(request), std::move(respond));
        });
  }
  return app;
}

Application::~Application() {
  // Threads of their own (OAuth listeners) may still be calling into a facility through a link
  // it hands out; the facility cuts its links as it is destroyed and waits for a call under way.
  // That call may read the application (its web views), so the facilities go while everything
  // else is still here, and after the bridge and the worker pool, which call into them.
  bridge_.reset();
  pool_.reset();
  facilities_ = FacilityRegistry{};
}

Application::Application(std::unique_ptr<Backend> backend, FacilityRegistry facilities,
                         SetupStep setup, context::Context context)
    : backend_(std::move(backend)),
      facilities_(std::move(facilities)),
      setup_(std::move(setup)),
      context_(std::move(context)),
      pool_(std::make_unique<TaskPool>(TaskPool::default_size())) {}

std::shared_ptr<WebViewHandle> Application::find_webview(std::string_view label) const {
  std::lock_guard lock(webviews_mutex_);
  for (const auto& view : webviews_) {
    if (view->label() == label) return view;
  }
  return nullptr;
}

std::vector<std::shared_ptr<WebViewHandle>> Application::webviews() const {
  std::lock_guard lock(webviews_mutex_);
  return webviews_;
}

int Application::run() {
  return backend_->run([this] { on_ready(); });
}

void Application::on_ready() {
  // One-shot: the step is moved out before it runs, so a second ready report finds nothing.
  SetupStep setup = std::exchange(setup_, nullptr);
  if (!setup) return;
  if (auto done = setup(*this); !done) {
    fatal("Failed to setup app: error encountered during setup hook: " + done.error().description);
  }
}

WindowBuilder::WindowBuilder(Application& app, std::string label, web::Url url)
    : app_(app), url_(std::move(url)) {
  options_.label = std::move(label);
  options_.url = url_.serialize();
  options_.inner_size = {800, 600};
}

WindowBuilder& WindowBuilder::title(std::string title) {
  options_.title = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(uint32_t width, uint32_t height) {
  options_.inner_size = {width, height};
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(uint32_t width, uint32_t height) {
  options_.min_inner_size = LogicalSize{width, height};
  return *this;
}

WindowBuilder& WindowBuilder::icon(context::WindowIcon icon) {
  options_.icon = icon;
  return *this;
}

WindowBuilder& WindowBuilder::add_document_script(std::string source, bool top_frame_only) {
  options_.document_scripts.push_back({std::move(source), top_frame_only});
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationCallback callback) {
  navigation_ = std::move(callback);
  return *this;
}

WindowBuilder& WindowBuilder::on_new_window(NewWindowCallback callback) {
  new_window_ = std::move(callback);
  return *this;
}

WindowBuilder& WindowBuilder::own_pages(OwnPageCallback callback) {
  own_pages_ = std::move(callback);
  return *this;
}

Result<std::shared_ptr<WebViewHandle>, ShellError> WindowBuilder::build() {
  // Document scripts in their order: the bridge's, the window's own, then each facility's in its
  // own function scope, so the facilities' names stay out of the page's global scope.
  std::vector<DocumentScript> scripts;
  if (CommandBridge* bridge = app_.bridge_.get()) {
    for (std::string& source : bridge->document_scripts(options_.label)) {
      scripts.push_back({std::move(source), /*top_frame_only=*/true});
    }
    options_.on_host_message = [bridge](std::shared_ptr<WebViewHandle> view, std::string text,
                                        std::string sender, HostReply reply) {
      bridge->handle_host_message(std::move(view), std::move(text), std::move(sender),
                                  std::move(reply));
    };
  }
  for (DocumentScript& own : options_.document_scripts) scripts.push_back(std::move(own));
  for (const auto& facility : app_.facilities_.in_order()) {
    for (const std::string& source : facility->page_scripts()) {
      scripts.push_back({"(function () { " + source + " })();", /*top_frame_only=*/true});
    }
  }
  options_.document_scripts = std::move(scripts);

  if (!options_.icon) options_.icon = app_.context_.default_window_icon;
  // Counted in 64 bits, so no width and height can wrap the product into a match.
  const uint64_t icon_bytes = uint64_t{options_.icon->width} * options_.icon->height * 4;
  if (options_.icon->pixels.size() != icon_bytes) {
    return fail(ShellError{
        ShellErrorKind::kWindowCreationFailed,
        "the window icon holds " + std::to_string(options_.icon->pixels.size()) +
            " bytes, but a " + std::to_string(options_.icon->width) + " x " +
            std::to_string(options_.icon->height) + " RGBA image needs " +
            std::to_string(icon_bytes)});
  }
  // The facilities outlive every window: both belong to the application, and the backend
  // destroys its windows before the application is gone.
  const FacilityRegistry* facilities = &app_.facilities_;
  options_.decide_navigation = [facilities,
                                navigation = std::move(navigation_)](std::string_view address) {
    auto url = web::parse_url(address);
    if (!url) return NavigationVerdict::kAllow;
    if (navigation) {
      if (NavigationVerdict own = navigation(*url); own != NavigationVerdict::kAllow) return own;
    }
    for (const auto& facility : facilities->in_order()) {
      if (NavigationVerdict verdict = facility->on_navigation(*url);
          verdict != NavigationVerdict::kAllow) {
        return verdict;
      }
    }
    return NavigationVerdict::kAllow;
  };
  // Shared: each external open's thread keeps the OS services alive, even past the application.
  options_.open_externally = [os = app_.shared_os()](std::string_view address) {
    if (auto url = web::parse_url(address)) shell::open_externally(os, *url);
  };
  options_.decide_new_window = [new_window = std::move(new_window_)](std::string_view address) {
    auto url = web::parse_url(address);
    if (url && new_window) return new_window(*url);
    return NavigationVerdict::kRefuse;
  };
  OwnPageCallback own_pages = std::move(own_pages_);
  if (!own_pages) {
    // The window URL's origin, compared as the tuple it is (scheme, host, port).
    own_pages = [app_url = url_](const web::Url& page) {
      return (page.scheme == "https" || page.scheme == "http") && page.scheme == app_url.scheme &&
             page.host == app_url.host && page.port == app_url.port;
    };
  }
  options_.is_own_page = [own_pages = std::move(own_pages)](std::string_view address) {
    auto url = web::parse_url(address);
    return url && own_pages(*url);
  };
  // Window events and close requests go to every facility, in registration order; the window
  // leaves the application's list when it is destroyed.
  Application* app = &app_;
  const std::string label = options_.label;
  options_.on_window_event = [app, label](const WindowEvent& event) {
    for (const auto& facility : app->facilities_.in_order()) facility->on_window_event(label, event);
    if (event.kind == WindowEvent::Kind::kDestroyed) {
      std::lock_guard lock(app->webviews_mutex_);
      std::erase_if(app->webviews_, [&](const auto& view) { return view->label() == label; });
    }
  };
  options_.on_close_requested = [app, label] {
    CloseVerdict verdict = CloseVerdict::kClose;
    // Every facility is asked, so each sees the request, even after one keeps the window open.
    for (const auto& facility : app->facilities_.in_order()) {
      if (facility->on_close_requested(label) == CloseVerdict::kKeepOpen) {
        verdict = CloseVerdict::kKeepOpen;
      }
    }
    return verdict;
  };
  options_.on_document_committed = [app, label] {
    for (const auto& facility : app->facilities_.in_order()) facility->on_document_committed(label);
  };
  auto built = app_.backend_->create_window(std::move(options_));
  if (built) {
    std::lock_guard lock(app_.webviews_mutex_);
    app_.webviews_.push_back(*built);
  }
  return built;
}

}  // namespace vc::shell
