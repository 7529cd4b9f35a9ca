// The OAuth facility in a process of its own, driven over standard input and output, so that
// clients of another system can attack its listeners: on Windows the tests run this program
// under Wine and connect from Linux processes (Wine's sockets are the host's sockets).
//
// Input, one command a line:
//   start <JSON body>    "plugin:oauth|start" with that body, e.g. start {"config":{"ports":[0]}}
//   cancel <port>        "plugin:oauth|cancel"
//   threads              the process's thread count, once it has settled to <expected>:
//   threads <expected>
// Output, one line each:
//   answer <kind> <JSON text>   kind: json or failure
//   event <name> <JSON payload>
//   ended                       a listener thread has returned
//   threads <count>
// The program ends at the end of its input, once every listener has ended.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "services/oauth/oauth_facility.h"
#include "src/web/json_reader.h"
#include "tests/unit/src/shell/process_counts.h"

namespace {

using vc::services::oauth::OauthFacility;
namespace shell = vc::shell;
namespace web = vc::web;

std::mutex output_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The platform's threads; each detached one reports its end.
class ReportingOsServices : public shell::PlatformOsServices {
 public:
  web::Result<void, shell::OsError> spawn_detached(const shell::ThreadOptions& options,
                                                   std::function<void()> body) override {
    auto thread = spawn_joinable(options, [body = std::move(body)] {
      body();
      print_line("ended");
    });
    if (!thread) return web::fail(thread.error());
    threads_.push_back(std::move(thread).value());
    return web::Result<void, shell::OsError>::ok();
  }
  web::Result<void, shell::OsError> open_with_default_handler(const std::string&) override {
    return web::fail(shell::OsError{0, "not used by the listener"});
  }
  void join_all() {
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  std::vector<shell::JoinableThread> threads_;
};

shell::Answer call(OauthFacility& facility, const std::string& command, const std::string& body) {
  shell::Answer answer = shell::Answer::error("no answer");
  auto parsed = web::parse_json(body);
  if (!parsed) return shell::Answer::error("the body is not JSON");
  shell::Invocation invocation;
  invocation.command = command;
  invocation.request.command = "plugin:oauth|" + command;
  invocation.request.body = std::move(parsed).value();
  invocation.respond = [&](shell::Answer given) { answer = std::move(given); };
  facility.run_command(std::move(invocation));
  return answer;
}

}  // namespace

int main() {
  ReportingOsServices os;
  {
    OauthFacility facility(os, [](std::string_view name, const web::Json& payload) {
      print_line("event " + std::string(name) + " " + payload.dump());
    });
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t space = line.find(' ');
      const std::string verb = line.substr(0, space);
      const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
      if (verb == "start" || verb == "cancel") {
        const shell::Answer answer =
            call(facility, verb, verb == "start" ? rest : "{\"port\":" + rest + "}");
        const char* kind = answer.kind() == shell::Answer::Kind::kJson ? "json" : "failure";
        print_line("answer " + std::string(kind) + " " + answer.json_text());
      } else if (verb == "threads") {
        const size_t count = rest.empty() ? vc::test::thread_count()
                                          : vc::test::settled_thread_count(std::stoul(rest));
        print_line("threads " + std::to_string(count));
      } else {
        print_line("answer failure \"unknown command\"");
      }
    }
    os.join_all();
  }
  return 0;
}
