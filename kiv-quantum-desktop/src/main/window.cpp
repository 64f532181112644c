#include "main/window.hpp"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "ijson.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/blocking_pool.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/heap.hpp"
#include "main/frame/helper_threads.hpp"
#include "main/frame/in_flight.hpp"
#include "main/frame/quick_lane.hpp"
#include "main/shell/assets.hpp"
#include "main/shell/command_call.hpp"
#include "main/shell/font_stacks.hpp"
#include "main/shell/gpu_rendering.hpp"
#include "main/shell/kept_answers.hpp"
#include "main/shell/own_origin.hpp"
#include "main/shell/page_feed.hpp"
#include "main/shell/page_revival.hpp"
#include "main/shell/page_scripts.hpp"
#include "main/shell/shell_names.hpp"
#include "main/shell/window_grants.hpp"
#include "processors.hpp"

namespace kiv_zuverur_desktop {

namespace {

struct WindowShell {
  Velmora state;
  AppConfig config;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Shown in the view's place once the page is no longer loaded again, so
  // that the window never stands frozen on the dead page's last frame.
  GtkWidget* stopped_note = nullptr;
  PageRevival revival;
  // Answers of jobs whose page went away while they ran; the window's
  // thread alone reads and changes it.
  KeptAnswers kept;
  // The big answers out to the page at once; the window's thread alone.
  PageFeed feed;
};

// The thread that runs the window's event loop.
std::thread::id main_thread;

bool on_main_thread() { return std::this_thread::get_id() == main_thread; }

// A command's answer that went through the feed: the shell it was fed by
// and the page it was fed to.
struct Fed {
  WindowShell* shell = nullptr;
  PageFeed::Page page = 0;
};

// What a response's body holds until the web engine lets go of it: the text
// and, for a command's answer, its place among the answers in flight, and
// whether it went through the feed.
struct ResponseBody {
  std::string text;
  InFlight::Held held;
  Fed fed;
};

// Texts from this size up are freed on the freeing thread. Freeing one may
// hand its pages back to the kernel, which takes the lock of the process's
// memory map; with the pool's threads faulting pages in under that lock, the
// window's thread once waited seconds there.
constexpr std::size_t kFreedElsewhereBytes = std::size_t{1} << 16;

// A fed answer the web engine has sent whole: whether the page has taken it,
// which the page's process answers to a question sent after its last piece
// (a question of no consequence, whether it could copy now, which its thread
// answers in turn behind the pieces). Until then the answer counts among
// those out and in flight. Should the question go unanswered, the answer
// counts as taken after a while all the same, so that nothing waits for good.
struct Mark {
  Fed fed;
  std::size_t bytes;
  InFlight::Held held;
  bool settled = false;
};

constexpr guint kMarkPatienceMs = 2000;

void settle(Mark& mark) {
  if (mark.settled) return;
  mark.settled = true;
  mark.fed.shell->feed.taken(mark.fed.page, mark.bytes);
  mark.held = InFlight::Held();
}

void on_mark_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Mark>> mark(static_cast<std::shared_ptr<Mark>*>(data));
  (void)webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  settle(**mark);
}

gboolean on_mark_late(gpointer data) {
  std::unique_ptr<std::shared_ptr<Mark>> mark(static_cast<std::shared_ptr<Mark>*>(data));
  settle(**mark);
  return G_SOURCE_REMOVE;
}

// Main thread only.
void send_mark(Fed fed, std::size_t bytes, InFlight::Held held) {
  auto mark = std::make_shared<Mark>(Mark{fed, bytes, std::move(held)});
  webkit_web_view_can_execute_editing_command(fed.shell->view, WEBKIT_EDITING_COMMAND_COPY, nullptr, on_mark_answered,
                                              new std::shared_ptr<Mark>(mark));
  g_timeout_add(kMarkPatienceMs, on_mark_late, new std::shared_ptr<Mark>(mark));
}

gboolean on_sent_whole(gpointer data) {
  std::unique_ptr<Mark> sent(static_cast<Mark*>(data));
  send_mark(sent->fed, sent->bytes, std::move(sent->held));
  return G_SOURCE_REMOVE;
}

void let_go_of(std::unique_ptr<ResponseBody> body) {
  if (body->fed.shell != nullptr) {
    auto* sent = new Mark{body->fed, body->text.size(), std::move(body->held)};
    if (on_main_thread()) {
      on_sent_whole(sent);
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, on_sent_whole, sent, nullptr);
    }
  }
  if (body->text.size() < kFreedElsewhereBytes) return;
  free_elsewhere([held = std::shared_ptr<ResponseBody>(std::move(body))] {});
}

// Finishes a request with `body` as its response. Main thread only; the
// request stays the caller's. The text is handed over, not copied: an answer
// may be tens of megabytes.
void respond(WebKitURISchemeRequest* request, int status, std::string body, std::string_view content_type,
             const std::string& policy = {}, InFlight::Held held = {}, Fed fed = {}) {
  auto* kept = new ResponseBody{std::move(body), std::move(held), fed};
  GBytes* bytes = g_bytes_new_with_free_func(
      kept->text.data(), kept->text.size(),
      +[](gpointer owned) { let_go_of(std::unique_ptr<ResponseBody>(static_cast<ResponseBody*>(owned))); }, kept);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, (std::string(content_type) + "; charset=utf-8").c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void respond_to_call(WebKitURISchemeRequest* request, command_call::Response answer, InFlight::Held held = {},
                     Fed fed = {}) {
  respond(request, answer.status, std::move(answer.body), "text/plain", {}, std::move(held), fed);
}

// A call's answer through the feed: handed to the web engine now, or once
// the big answers before it have been taken. The request is taken.
void feed_answer(WindowShell* shell, WebKitURISchemeRequest* request, command_call::Response answer,
                 InFlight::Held held) {
  const std::size_t bytes = answer.body.size();
  auto waiting = std::make_shared<std::tuple<WebKitURISchemeRequest*, command_call::Response, InFlight::Held>>(
      request, std::move(answer), std::move(held));
  shell->feed.offer(bytes, [shell, waiting](bool counted) {
    auto& [asked, response, place] = *waiting;
    respond_to_call(asked, std::move(response), std::move(place), counted ? Fed{shell, shell->feed.page()} : Fed{});
    g_object_unref(asked);
  });
}

// One command call waiting for its answer. Whichever thread answers, the first
// answer is the only one: it takes the request, and the page gets its response
// on the main thread, where the request is let go of too. A call whose last
// holder lets go of it unanswered is failed, so the page's promise always
// settles. A page that went away meanwhile (a reload) finds nothing: the web
// engine drops the response of a request it has stopped.
// A job's call (one whose answer is kept should its page go away) carries
// the command and the page that called it: its answer goes through the
// kept answers, on the main thread, which say whether that page still waits.
struct JobCall {
  KeptAnswers* kept;
  std::string command;
  std::uint64_t page;
};

class PendingCall {
 public:
  PendingCall(WindowShell* shell, WebKitURISchemeRequest* request, std::optional<JobCall> job = std::nullopt)
      : shell_(shell), request_(static_cast<WebKitURISchemeRequest*>(g_object_ref(request))), job_(std::move(job)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    try {
      hand_over(command_call::failed("internal: the call ended without an answer"));
    } catch (...) {
      // Without memory to say so, the page is not told.
    }
  }

  void answer(std::string text) { hand_over(command_call::answered(std::move(text))); }
  void fail(std::string_view message) { hand_over(command_call::failed(message)); }

 private:
  // The answer counts among those in flight from when it is made until the
  // web engine lets go of it, or, for a big one, until the page has taken it.
  struct Delivery {
    WindowShell* shell;
    WebKitURISchemeRequest* request;
    command_call::Response response;
    std::optional<JobCall> job;
    InFlight::Held held;
  };

  void hand_over(command_call::Response response) {
    WebKitURISchemeRequest* request = request_.exchange(nullptr);
    if (request == nullptr) return;
    InFlight::Held held = in_flight().hold(response.body.size());
    auto* delivery = new Delivery{shell_, request, std::move(response), std::move(job_), std::move(held)};
    if (on_main_thread()) {
      deliver(delivery);
    } else {
      // Queued for the main thread at the priority of the web engine's own
      // messages, not behind them all. Once the window's loop has ended it
      // waits there for good: the page has gone with the window.
      g_idle_add_full(G_PRIORITY_DEFAULT, &PendingCall::deliver, delivery, nullptr);
    }
  }

  static gboolean deliver(gpointer raw) {
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(raw));
    if (delivery->job && !job_page_waits(*delivery)) {
      // The page that called has gone and its request with it; the answer
      // went to the page shown now, or is kept for it.
      g_object_unref(delivery->request);
      let_go_of(std::make_unique<ResponseBody>(
          ResponseBody{std::move(delivery->response.body), std::move(delivery->held), Fed{}}));
      return G_SOURCE_REMOVE;
    }
    feed_answer(delivery->shell, delivery->request, std::move(delivery->response), std::move(delivery->held));
    return G_SOURCE_REMOVE;
  }

  // Whether the page that made a job's call is still the one shown; if not,
  // the kept answers take the job's answer (a failed call as its failure
  // answer, as the page reads a job's failure).
  static bool job_page_waits(const Delivery& delivery) {
    const JobCall& job = *delivery.job;
    const command_call::Response& response = delivery.response;
    std::string answer = response.status == command_call::kAnswered ? response.body : error_json(response.body);
    return job.kept->ended(job.command, job.page, std::move(answer));
  }

  WindowShell* const shell_;
  std::atomic<WebKitURISchemeRequest*> request_;
  std::optional<JobCall> job_;
};

// Background bodies run on the pool, dear quick calls there too but only a
// few at once; their answers come back through PendingCall, on the main
// thread.
void start_background_task(std::function<void()> task) { blocking_pool().submit(std::move(task)); }
void start_dear_task(std::function<void()> task, std::size_t price) { in_flight().submit(std::move(task), price); }

// A call's body as it is read: its pieces, in order, joined once the last
// has come.
class BodyPieces {
 public:
  // Room for the next piece, twice as large as the one before (from 64 KiB
  // to 64 MiB), left unfilled.
  std::span<char> next_room() {
    const std::size_t room = pieces_.empty() ? kFirstPiece : std::min(pieces_.back().size * 2, kLargestPiece);
    pieces_.push_back(Piece{std::make_unique_for_overwrite<char[]>(room), room});
    return {pieces_.back().bytes.get(), room};
  }
  // The last piece's room was filled only up to `size` bytes.
  void filled(std::size_t size) { pieces_.back().size = size; }

  std::size_t size() const {
    std::size_t total = 0;
    for (const Piece& piece : pieces_) total += piece.size;
    return total;
  }

  // Everything read, joined; the pieces go.
  std::string joined() {
    std::string text;
    text.reserve(size());
    for (const Piece& piece : pieces_) text.append(piece.bytes.get(), piece.size);
    pieces_.clear();
    return text;
  }

 private:
  static constexpr std::size_t kFirstPiece = std::size_t{1} << 16;
  static constexpr std::size_t kLargestPiece = std::size_t{1} << 26;
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Piece> pieces_;
};

// A call's body, read where the call is made. The window's thread only takes
// the stream from its request: reading it copies every byte, and a body of
// many megabytes held the window as long. The web engine's stream reads from
// the request's own copy of the body, which nothing changes while the call
// lives; the stream is let go of on the window's thread, where the request
// that shares that copy lives too.
class BodyStream final : public ArgumentsSource {
 public:
  // Takes the stream (none: an empty body).
  explicit BodyStream(GInputStream* stream) : stream_(stream), ended_(stream == nullptr) {}
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;
  ~BodyStream() override {
    if (stream_ == nullptr) return;
    if (on_main_thread()) {
      g_object_unref(stream_);
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, &BodyStream::let_go, stream_, nullptr);
    }
  }

  kiv_zuverur::Result<bool> read_up_to(std::size_t most) override {
    while (!ended_ && pieces_.size() < most) {
      const std::span<char> room = pieces_.next_room();
      gsize got = 0;
      GError* fault = nullptr;
      if (!g_input_stream_read_all(stream_, room.data(), room.size(), &got, nullptr, &fault)) {
        const std::string why = fault && fault->message ? fault->message : "the body could not be read";
        if (fault) g_error_free(fault);
        return kiv_zuverur::Error{"the call's arguments did not arrive: " + why};
      }
      pieces_.filled(got);
      if (got < room.size()) {
        ended_ = true;
        g_input_stream_close(stream_, nullptr, nullptr);
      }
    }
    return ended_;
  }

  std::string take() override { return pieces_.joined(); }

 private:
  static gboolean let_go(gpointer stream) {
    g_object_unref(stream);
    return G_SOURCE_REMOVE;
  }
  GInputStream* stream_;
  bool ended_;
  BodyPieces pieces_;
};

// The command a shell's own question about a job of a page gone names:
// {"command": name}. A few bytes, read here; none that reads fails the call
// and answers nothing.
std::optional<std::string> question_command(std::string_view call_name, const std::shared_ptr<PendingCall>& call,
                                            GInputStream* body) {
  constexpr std::size_t kMostQuestionBytes = 4096;
  const std::string wrong = "command " + std::string(call_name) + ": argument \"command\" must be a string";
  std::string question(kMostQuestionBytes + 1, '\0');
  gsize got = 0;
  if (body != nullptr) {
    const bool read = g_input_stream_read_all(body, question.data(), question.size(), &got, nullptr, nullptr);
    g_object_unref(body);
    if (!read || got > kMostQuestionBytes) {
      call->fail(wrong);
      return std::nullopt;
    }
  }
  question.resize(got);
  const auto read = kiv_zuverur::ijson::read(question, false);
  const kiv_zuverur::ijson::Json* command =
      read.ok() && read.value().is_object() ? read.value().member("command") : nullptr;
  if (command == nullptr || !command->is_string()) {
    call->fail(wrong);
    return std::nullopt;
  }
  return command->text;
}

// The shell's own question for a job's answer kept from a page gone,
// answered on this thread, at once or as the job ends.
void ask_kept_answer(WindowShell* shell, const std::shared_ptr<PendingCall>& call, GInputStream* body) {
  const auto command = question_command(shell_names::kKeptAnswer, call, body);
  if (!command) return;
  shell->kept.ask(*command, [call](std::string answer) { call->answer(std::move(answer)); });
}

// The shell's own question whether a job of a page gone still runs:
// "true" or "false", at once.
void ask_kept_running(WindowShell* shell, const std::shared_ptr<PendingCall>& call, GInputStream* body) {
  const auto command = question_command(shell_names::kKeptRunning, call, body);
  if (!command) return;
  call->answer(shell->kept.still_running(*command) ? "true" : "false");
}

// Hands a call to the quick lane, which reads its body and makes it: this
// thread only notes a job's page and goes back to the window. The body
// stream is taken (none: an empty body).
void call_with_arguments(WindowShell* shell, WebKitURISchemeRequest* request, const std::string& name,
                         GInputStream* body) {
  std::optional<JobCall> job;
  if (KeptAnswers::keeps(name)) {
    shell->kept.started(name);
    job = JobCall{&shell->kept, name, shell->kept.page()};
  }
  auto call = std::make_shared<PendingCall>(shell, request, std::move(job));
  if (name == shell_names::kKeptAnswer) {
    ask_kept_answer(shell, call, body);
    return;
  }
  if (name == shell_names::kKeptRunning) {
    ask_kept_running(shell, call, body);
    return;
  }
  Reply answer{[call](std::string text) { call->answer(std::move(text)); },
               [call](std::string text) { call->fail(text); }};
  quick_lane().call(command_table(), shell->state, name, std::make_shared<BodyStream>(body), std::move(answer),
                    Starts(start_background_task, start_dear_task));
}

void on_command_request(WindowShell* shell, WebKitURISchemeRequest* request, const std::string& name) {
  // Only the window's own view, showing the own origin, may call: navigation
  // never leaves the own origin, and a page shown from elsewhere is refused
  // all the same.
  const char* shown = webkit_web_view_get_uri(shell->view);
  if (webkit_uri_scheme_request_get_web_view(request) != shell->view || !shown ||
      !own_origin::is_own_address(shown)) {
    respond(request, command_call::kRefused, "commands are not allowed from this page", "text/plain");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0) {
    respond(request, command_call::kWrongMethod, "a command is called with POST, its arguments as the body",
            "text/plain");
    return;
  }
  if (name.starts_with("plugin:")) {
    auto answered = window_grants::answer_shell_command(name, shell->config);
    respond_to_call(request, answered.ok() ? command_call::answered(answered.value())
                                           : command_call::failed(answered.error().message));
    return;
  }
  call_with_arguments(shell, request, name, webkit_uri_scheme_request_get_http_body(request));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (auto name = command_call::command_named(path ? path : "/")) {
    on_command_request(shell, request, *name);
    return;
  }
  assets::Served served = assets::serve(path ? path : "/", shell->config.policy);
  respond(request, 200, std::move(served.body), served.content_type, served.policy);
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

// Every page load is a new page: calls of the one before can no longer be
// answered there, and what was fed to it is not waited for. (A page whose
// web process died has gone already.)
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // By now the page's web process is connected, and the thread taking in
  // its messages started (real-time, where the system lets the web engine).
  if (event == WEBKIT_LOAD_COMMITTED) no_real_time_threads();
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* shell = static_cast<WindowShell*>(data);
  shell->kept.page_left();
  shell->feed.page_gone();
}

void load_the_page(WindowShell* shell) {
  webkit_web_view_load_uri(shell->view, std::string(own_origin::kStartPage).c_str());
}

constexpr int kLoadAgain = 1;

void on_stopped_answer(GtkDialog* dialog, int response, gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == kLoadAgain) {
    shell->revival = PageRevival{};
    gtk_widget_hide(shell->stopped_note);
    gtk_widget_show(GTK_WIDGET(shell->view));
    load_the_page(shell);
    return;
  }
  if (shell->window) gtk_widget_destroy(shell->window);
}

// The page kept dying and is no longer loaded again: the window says so, in
// its own words and a message of its own, rather than standing still on the
// last frame. Jobs still running go on; their answers are kept for the page
// should the person load it again.
void say_the_page_stopped(WindowShell* shell) {
  gtk_widget_hide(GTK_WIDGET(shell->view));
  gtk_widget_show(shell->stopped_note);
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(shell->window), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
      "The page of Velmora stopped working");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "Its web process ended %zu times within a minute, so Velmora stopped loading it again. Load it again, or "
      "close Velmora and start it anew. What ended the process each time is written to Velmora's standard "
      "error output (the system journal when Velmora was started from the desktop's menu).",
      PageRevival::kMostStarts + 1);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Close Velmora", GTK_RESPONSE_CLOSE, "Load again", kLoadAgain, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kLoadAgain);
  g_signal_connect(dialog, "response", G_CALLBACK(on_stopped_answer), shell);
  gtk_widget_show(dialog);
}

// The web process behind the page died. The page is loaded again (the web
// engine starts a new process for it) and brings back the program it keeps in
// its storage, unless the page keeps dying soon after each new start. An end
// the shell asked for itself is left alone.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  // The page went with its process, now and not when a new one is loaded:
  // a job that ends in between keeps its answer for the page to come.
  shell->kept.page_left();
  shell->feed.page_gone();
  const char* why = nullptr;
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      why = "crashed";
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      why = "exceeded its memory limit";
      break;
    default:
      return;
  }
  if (shell->revival.given_up()) return;
  if (!shell->revival.may_reload(PageRevival::Clock::now())) {
    std::fprintf(stderr,
                 "kiv-quantum-desktop: the page's web process %s again soon after %zu new starts within a minute; "
                 "the page is not loaded again\n",
                 why, PageRevival::kMostStarts);
    say_the_page_stopped(shell);
    return;
  }
  std::fprintf(stderr, "kiv-quantum-desktop: the page's web process %s; loading the page again\n", why);
  load_the_page(shell);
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

// Whether fontconfig has a scalable face of the family (the web engine takes
// no other), by its own name and without substituting one for it.
bool font_installed(std::string_view family) {
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* faces = FcFontList(nullptr, pattern, wanted);
  const bool found = faces != nullptr && faces->nfont > 0;
  if (faces != nullptr) FcFontSetDestroy(faces);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

// The page's font stacks, each with the faces installed here first (see
// `font_stacks`), as a style sheet of the person's level over the page's own.
void add_installed_font_stacks(WebKitUserContentManager* content) {
  const std::string sheet = font_stacks::style_sheet(assets::serve("/tokens.css", "").body, font_installed);
  if (sheet.empty()) return;
  WebKitUserStyleSheet* style = webkit_user_style_sheet_new(sheet.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, style);
  webkit_user_style_sheet_unref(style);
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
  // Before GTK and the web engine start threads of their own.
  settle_heap_for_bursts(kiv_zuverur::available_processors());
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
  auto* shell =
      new WindowShell{std::move(state), config, nullptr, nullptr, nullptr, PageRevival{}, KeptAnswers{}, PageFeed{}};

  WebKitWebContext* context = storage_context(config);
  const std::string scheme(own_origin::kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, shell, nullptr);
  webkit_web_context_set_automation_allowed(context, allow_automation);
  if (allow_automation) g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), shell);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (config.global_object) {
    const std::string script = page_scripts::shell_script();
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  add_installed_font_stacks(content);

  shell->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "is-controlled-by-automation", allow_automation, nullptr));
  g_object_unref(content);
  if (!gpu_rendering::hardware_gl(gpu_rendering::gl_facts())) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(shell->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(shell->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell->view, "create", G_CALLBACK(on_create_window), nullptr);
  g_signal_connect(shell->view, "close", G_CALLBACK(on_view_close), shell);
  g_signal_connect(shell->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), shell);
  g_signal_connect(shell->view, "load-changed", G_CALLBACK(on_load_changed), shell);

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
  GtkWidget* holder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(holder), GTK_WIDGET(shell->view), TRUE, TRUE, 0);
  shell->stopped_note = gtk_label_new("The page stopped working and is not shown.");
  gtk_box_pack_start(GTK_BOX(holder), shell->stopped_note, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), holder);
  g_signal_connect(shell->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<WindowShell*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   shell);

  load_the_page(shell);
  gtk_widget_show_all(shell->window);
  gtk_widget_hide(shell->stopped_note);
  gtk_main();
  // The job processes the window started go with it, rather than computing
  // on for nobody.
  cancel(shell->state);
  return 0;
}

bool say_in_a_window(const std::string& headline, const std::string& detail) {
  int argc = 0;
  char** argv = nullptr;
  if (!gtk_init_check(&argc, &argv)) return false;
  // Both texts as plain text ("%s"), never as markup or a format.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                             headline.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Velmora");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace kiv_zuverur_desktop

extern "C" bool velmora_say_in_a_window(const char* headline, const char* detail) {
  return kiv_zuverur_desktop::say_in_a_window(headline, detail);
}

extern "C" int velmora_open_window(kiv_zuverur_desktop::Velmora* state, const kiv_zuverur_desktop::AppConfig* config,
                                   bool allow_automation) {
  return kiv_zuverur_desktop::open_window(std::move(*state), *config, allow_automation);
}
