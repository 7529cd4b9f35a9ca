#include "src/shell/gtk/page_question.h"

#include <memory>
#include <utility>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {
namespace {

// How long a question waits for the page. The page answers from its web process's main loop at
// once; no answer in this time means a page without the extension, or a web process that is busy
// (a long-running script) or waiting on the UI process itself.
constexpr guint kPageAnswerBoundMs = 1000;

// One question to the page, owned by the asynchronous call until its reply (or failure) arrives.
struct PageQuestion {
  std::function<void(std::optional<bool>)> answer;
  GObjectRef<GCancellable> cancellable;
  // The time limit; removed when the reply comes first, which frees the question.
  SourceId bound;
};

gboolean on_question_bound(gpointer data) noexcept {
  auto* question = static_cast<PageQuestion*>(data);
  question->bound.release();
  // Last: the reply it brings (the question's end) may run within.
  g_cancellable_cancel(question->cancellable.get());
  return G_SOURCE_REMOVE;
}

void on_page_reply(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<PageQuestion> question(static_cast<PageQuestion*>(data));
  question->bound.reset();
  // (transfer full), or NULL on failure (cancelled by the bound, no handler, process gone).
  g_autoptr(WebKitUserMessage) reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  GVariant* said = reply ? webkit_user_message_get_parameters(reply) : nullptr;  // (none)
  if (said && g_variant_is_of_type(said, G_VARIANT_TYPE_BOOLEAN)) {
    question->answer(g_variant_get_boolean(said) != FALSE);
  } else {
    question->answer(std::nullopt);
  }
}

}  // namespace

void ask_page(WebKitWebView* view, WebKitUserMessage* question,
              std::function<void(std::optional<bool>)> answer) {
  auto cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());  // (transfer full)
  auto* pending = new PageQuestion{std::move(answer), cancellable, {}};
  pending->bound = SourceId(g_timeout_add(kPageAnswerBoundMs, on_question_bound, pending));
  webkit_web_view_send_message_to_page(view, question, cancellable.get(), on_page_reply, pending);
}

}  // namespace vc::shell::gtk
