#include "main/window.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "main/assets.hpp"
#include "main/blocking_pool.hpp"
#include "main/commands.hpp"
#include "main/dispatch.hpp"
#include "main/own_origin.hpp"
#include "main/page_scripts.hpp"
#include "main/window_grants.hpp"

namespace kiv_zuverur_desktop {

namespace {

struct WindowShell {
  Velmora state;
  AppConfig config;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Every answer to the page is built in this context. The one WebKit lends
  // a message is its own: it lets go of it after a while without messages,
  // so a call answered later must neither build its answer there nor hold a
  // reference to it (the last reference would then be ours, and letting it
  // go would tear that script engine down from inside a reply). Made on the
  // main thread with the window, used only there, and never released: the
  // shell lives until the process ends.
  JSCContext* answers = nullptr;
};

// The thread that runs the window's event loop.
std::thread::id main_thread;

bool on_main_thread() { return std::this_thread::get_id() == main_thread; }

// Hands one answer to the page: the text as a string value, or, for a failed
// call, as the message the page's promise is rejected with. Main thread only;
// `reply` stays the caller's.
void send_answer(JSCContext* answers, WebKitScriptMessageReply* reply, const std::string& text, bool failed) {
  const bool utf8 = g_utf8_validate_len(text.data(), text.size(), nullptr);
  if (failed) {
    // A message is shown, so bytes that are not UTF-8 are shown replaced.
    gchar* shown = utf8 ? nullptr : g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    webkit_script_message_reply_return_error_message(reply, shown ? shown : text.c_str());
    g_free(shown);
    return;
  }
  // An answer is read as JSON, so it goes whole or not at all.
  if (!utf8) {
    webkit_script_message_reply_return_error_message(reply, "internal: the command's answer is not UTF-8 text");
    return;
  }
  // Copied: the script engine may keep the bytes past this call, and the text
  // goes with the delivery as soon as it returns.
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(answers, bytes);
  g_bytes_unref(bytes);
  if (value == nullptr) {
    webkit_script_message_reply_return_error_message(reply, "internal: the answer could not be handed to the page");
    return;
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// One bridge call waiting for its answer. Whichever thread answers, the first
// answer is the only one: it takes the reply, and the page gets it on the
// main thread, where the reply is let go of too. A call whose last holder
// lets go of it unanswered is failed, so the page's promise always settles.
class PendingCall {
 public:
  PendingCall(WebKitScriptMessageReply* reply, JSCContext* answers)
      : reply_(webkit_script_message_reply_ref(reply)), answers_(answers) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    try {
      hand_over("internal: the call ended without an answer", true);
    } catch (...) {
      // Without memory to say so, the page is not told.
    }
  }

  void answer(std::string text, bool failed) { hand_over(std::move(text), failed); }

 private:
  struct Delivery {
    WebKitScriptMessageReply* reply;
    JSCContext* answers;
    std::string text;
    bool failed;
  };

  void hand_over(std::string text, bool failed) {
    WebKitScriptMessageReply* reply = reply_.exchange(nullptr);
    if (reply == nullptr) return;
    auto* delivery = new Delivery{reply, answers_, std::move(text), failed};
    if (on_main_thread()) {
      deliver(delivery);
    } else {
      // Queued for the main thread. Once the window's loop has ended it
      // waits there for good: the page has gone with the window.
      g_idle_add(&PendingCall::deliver, delivery);
    }
  }

  static gboolean deliver(gpointer raw) {
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(raw));
    send_answer(delivery->answers, delivery->reply, delivery->text, delivery->failed);
    webkit_script_message_reply_unref(delivery->reply);
    return G_SOURCE_REMOVE;
  }

  std::atomic<WebKitScriptMessageReply*> reply_;
  JSCContext* const answers_;
};

// A string member of the message, copied out: nothing of the message is kept
// past the handler that received it.
std::string text_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  g_object_unref(value);
  return text;
}

// Background bodies run on the pool; their answers come back through
// PendingCall, on the main thread.
void start_background_task(std::function<void()> task) { blocking_pool().submit(std::move(task)); }

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  // Navigation never leaves the own origin, and commands are refused to any
  // page the view shows from elsewhere all the same.
  const char* shown = webkit_web_view_get_uri(shell->view);
  if (!shown || !own_origin::is_own_address(shown)) {
    send_answer(shell->answers, reply, "commands are not allowed from this page", true);
    return TRUE;
  }
  if (!jsc_value_is_object(message)) {
    send_answer(shell->answers, reply, "a command call names a command and its arguments", true);
    return TRUE;
  }
  const std::string name = text_property(message, "name");
  if (name.starts_with("plugin:")) {
    auto answered = window_grants::answer_shell_command(name, shell->config);
    if (answered.ok()) {
      send_answer(shell->answers, reply, answered.value(), false);
    } else {
      send_answer(shell->answers, reply, answered.error().message, true);
    }
    return TRUE;
  }
  std::string arguments = text_property(message, "args");
  // The reply is held until the call is answered; the message is not held at
  // all, nor the context it was made in.
  auto call = std::make_shared<PendingCall>(reply, shell->answers);
  Reply answer{[call](std::string text) { call->answer(std::move(text), false); },
               [call](std::string text) { call->answer(std::move(text), true); }};
  call_command(command_table(), shell->state, name, arguments, std::move(answer), start_background_task);
  return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* shell = static_cast<const WindowShell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const assets::Served served = assets::serve(path ? path : "/", shell->config.policy);
  GBytes* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served.body.size()));
  webkit_uri_scheme_response_set_content_type(response, (served.content_type + "; charset=utf-8").c_str());
  if (!served.policy.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", served.policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Only the own origin is shown; no page opens another window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && (own_origin::is_own_address(uri) || std::strcmp(uri, "about:blank") == 0)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_view_close(WebKitWebView*, gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  if (shell->window) gtk_widget_destroy(shell->window);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WindowShell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->config.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(shell->config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), shell);
}

int shell_cannot_start(const std::string& why) {
  std::fprintf(stderr, "kiv-quantum-desktop: the window opens only where GTK and the web view can start: %s\n",
               why.c_str());
  return 101;
}

WebKitWebContext* storage_context(const AppConfig& config) {
  // Kept under the identifier's folders so that localStorage and IndexedDB
  // outlive the process.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + config.identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + config.identifier;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

}  // namespace

int open_window(Velmora state, const AppConfig& config, bool allow_automation) {
  int argc = 0;
  char** argv = nullptr;
  GError* fault = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &fault)) {
    std::string why = fault && fault->message ? fault->message : "GTK cannot be initialised";
    if (why.empty() || why.back() == ' ' || why.back() == ':') {
      const char* display = std::getenv("DISPLAY");
      if (!why.empty() && why.back() != ' ') why += ' ';
      why += display && *display ? std::string(display) : std::string("DISPLAY is not set");
    }
    if (fault) g_error_free(fault);
    return shell_cannot_start(why);
  }

  main_thread = std::this_thread::get_id();
  // Lives until the process ends: background tasks may still hold the state.
  auto* shell = new WindowShell{std::move(state), config, nullptr, nullptr, nullptr};

  WebKitWebContext* context = storage_context(config);
  // Only once WebKit has started, as making its first object does: a script
  // context made before would start the remote inspector ahead of WebKit,
  // and an automation session could never reach the window.
  shell->answers = jsc_context_new();
  const std::string scheme(own_origin::kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, shell, nullptr);
  webkit_web_context_set_automation_allowed(context, allow_automation);
  if (allow_automation) g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), shell);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler(page_scripts::kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_command_message), shell);
  if (config.global_object) {
    for (const std::string& script : {page_scripts::shell_script(), page_scripts::updater_script()}) {
      WebKitUserScript* user_script =
          webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, user_script);
      webkit_user_script_unref(user_script);
    }
  }

  shell->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "is-controlled-by-automation", allow_automation, nullptr));
  g_object_unref(content);
  g_signal_connect(shell->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell->view, "create", G_CALLBACK(on_create_window), nullptr);
  g_signal_connect(shell->view, "close", G_CALLBACK(on_view_close), shell);

  shell->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell->window);
  gtk_window_set_title(window, config.window.title.c_str());
  gtk_window_set_default_size(window, config.window.width, config.window.height);
  GdkGeometry smallest{};
  smallest.min_width = config.window.min_width;
  smallest.min_height = config.window.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &smallest, GDK_HINT_MIN_SIZE);
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(shell->config.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, kIconSide,
                                             kIconSide, kIconSide * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell->view));
  g_signal_connect(shell->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<WindowShell*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   shell);

  webkit_web_view_load_uri(shell->view, std::string(own_origin::kStartPage).c_str());
  gtk_widget_show_all(shell->window);
  gtk_main();
  return 0;
}

}  // namespace kiv_zuverur_desktop

extern "C" int velmora_open_window(kiv_zuverur_desktop::Velmora* state, const kiv_zuverur_desktop::AppConfig* config,
                                   bool allow_automation) {
  return kiv_zuverur_desktop::open_window(std::move(*state), *config, allow_automation);
}
