// vantrel-web: the fleet view over the results history, and its users.

#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <QMetaObject>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>
#include <thread>

#include "history/database_target.h"
#include "quality/product_catalogue.h"
#include "report/protocol_pdf.h"
#include "web/change_watcher.h"
#include "web/password.h"
#include "web/server.h"
#include "web/store_pool.h"
#include "web/user_store.h"
#include "web/web_app.h"

namespace {

using namespace vantrel;

// Exit code 1 is for work that failed, 2 for a malformed user name or --listen value; command-line
// parse errors return CLI11's own codes.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// One line from the terminal without echo (or from standard input when it is not one).
bool ReadSecret(const char* prompt, std::string& out) {
  // Piped input gets no prompt and no terminal changes, so a script can feed the password on one
  // line.
  const bool tty = ::isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    ::tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // Fails when the input ends before any character; a last line without a line end still counts.
  const bool ok = static_cast<bool>(std::getline(std::cin, out));
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fputs("\n", stderr);
  }
  // A line that ends in CR LF leaves the CR behind after getline.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return ok;
}

// Runs one users action and returns the process exit code. The password checks of add all return
// before Put, so a refused password changes nothing.
int UsersCommand(const history::DatabaseTarget& target, const std::string& action,
                 const std::string& name) {
  web::UserStore store(target);
  // Handled before the name check, as list leaves name empty.
  if (action == "list") {
    for (const auto& u : store.List()) std::printf("%s\t%s\n", u.name.c_str(), u.createdAt.c_str());
    return 0;
  }
  if (!web::IsValidUserName(name)) {
    std::fprintf(stderr, "vantrel-web: not a user name (1-64 letters, digits, . - _ @): %s\n",
                 name.c_str());
    return kExitUsage;
  }
  if (action == "remove") {
    if (!store.Remove(name)) {
      std::fprintf(stderr, "vantrel-web: no such user: %s\n", name.c_str());
      return kExitFailed;
    }
    std::printf("removed %s from %s\n", name.c_str(), store.target().Display().c_str());
    return 0;
  }
  std::string first, second;
  if (!ReadSecret("Password: ", first)) {
    std::fprintf(stderr, "vantrel-web: no password given\n");
    return kExitFailed;
  }
  // Only a person at a terminal is asked twice; piped input needs a single line.
  if (::isatty(STDIN_FILENO)) {
    if (!ReadSecret("Password again: ", second) || second != first) {
      std::fprintf(stderr, "vantrel-web: the two passwords differ; nothing changed\n");
      return kExitFailed;
    }
  }
  if (first.size() < 8) {
    std::fprintf(stderr, "vantrel-web: a password needs at least 8 characters; nothing changed\n");
    return kExitFailed;
  }
  const bool added = store.Put(name, web::HashPassword(first));
  std::printf("%s %s in %s\n", added ? "added" : "new password for", name.c_str(),
              store.target().Display().c_str());
  return 0;
}

// An explicitly named catalogue must load, while a missing default file falls back to the built-in
// defaults. A load failure throws, which ends main with exit code 1.
quality::ProductCatalogue Catalogue(const std::string& option) {
  const std::string path = option.empty() ? quality::DefaultCataloguePath() : option;
  struct stat st {};
  // The web view writes nothing of the operators': without a file it judges by the defaults.
  if (option.empty() && ::lstat(path.c_str(), &st) != 0) return quality::DefaultCatalogue();
  quality::CatalogueLoad load = quality::LoadCatalogue(path);
  if (!load.catalogue) throw std::runtime_error("product catalogue " + load.failure.text);
  return *load.catalogue;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"vantrel-web: every station's results in a browser"};
  std::string db, listen = "127.0.0.1:8080", tlsCert, tlsKey, catalogue;
  int workers = 4;
  size_t maxConnections = 1024;
  cli.add_option("--db", db, "history database (default: VANTREL_DB, else the user's SQLite file)");
  cli.add_option("--listen", listen, "address and port to listen on")->capture_default_str();
  cli.add_option("--tls-cert", tlsCert, "PEM certificate chain: serve HTTPS");
  cli.add_option("--tls-key", tlsKey, "PEM private key of the certificate");
  cli.add_option("--catalogue", catalogue, "product catalogue (default: the user's products.json)");
  cli.add_option("--workers", workers, "threads for page work")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  cli.add_option("--max-connections", maxConnections, "open connections at most")
      ->check(CLI::Range(8, 100000))
      ->capture_default_str();
  cli.set_version_flag("--version", std::string("vantrel-web ") + VANTREL_VERSION);
  auto* users = cli.add_subcommand("users", "manage the web view's users");
  std::string userName;
  auto* add = users->add_subcommand("add", "add a user or give one a new password (asked twice)");
  add->add_option("NAME", userName)->required();
  auto* remove = users->add_subcommand("remove", "remove a user");
  remove->add_option("NAME", userName)->required();
  users->add_subcommand("list", "list the users");
  users->require_subcommand(1);
  // On a parse error, and also for --help and --version, the macro returns from main here.
  CLI11_PARSE(cli, argc, argv);

  try {
    const history::DatabaseTarget target = history::ResolveTarget(db);
    // Done before the signals are blocked, so Ctrl-C still ends a password prompt.
    if (users->parsed()) {
      const std::string action = add->parsed() ? "add" : remove->parsed() ? "remove" : "list";
      return UsersCommand(target, action, userName);
    }
    web::ServerOptions options;
    if (!web::ParseListen(listen, options.address, options.port)) {
      std::fprintf(stderr, "vantrel-web: --listen: not ADDRESS:PORT: %s\n", listen.c_str());
      return kExitUsage;
    }
    options.tlsCert = tlsCert;
    options.tlsKey = tlsKey;
    options.workers = workers;
    options.maxConnections = maxConnections;

    // SIGINT and SIGTERM end the server through a thread of their own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the server's threads start, because new threads inherit the mask and
    // sigtimedwait needs the signals to stay pending until it takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a connection the browser closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Protocols are drawn by Qt on this thread, offscreen: no display needed.
    static char name[] = "vantrel-web", platform[] = "-platform", offscreen[] = "offscreen";
    // Qt keeps references to the argument count and array, so both must outlive the application
    // object.
    static char* qtArgv[] = {name, platform, offscreen, nullptr};
    int qtArgc = 3;
    QGuiApplication qt(qtArgc, qtArgv);
    // Called from another thread, the lambda queues the drawing on the Qt thread and waits up to
    // 60 seconds; a timeout gives an empty string. The shared promise and the copied protocol stay
    // valid if the drawing finishes after that.
    web::PdfRenderer pdf = [&qt](const report::Protocol& protocol) {
      auto done = std::make_shared<std::promise<std::string>>();
      auto result = done->get_future();
      QMetaObject::invokeMethod(
          &qt, [done, protocol] { done->set_value(report::RenderProtocolPdf(protocol)); });
      if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return std::string();
      return result.get();
    };

    web::StorePool stores(target);
    { auto probe = stores.Acquire(); }  // a history that cannot be opened fails here, named
    web::UserDirectory userDirectory(std::make_unique<web::UserStore>(target));
    web::SessionTable sessions([] { return web::WebClock::now(); });
    web::LoginThrottle throttle([] { return web::WebClock::now(); });
    web::WebAppOptions appOptions;
    appOptions.secureCookies = !tlsCert.empty();
    web::WebApp app(stores, userDirectory, sessions, throttle, Catalogue(catalogue), pdf,
                    appOptions);
    web::WebServer server(
        options, app, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // Binding here, before the network thread starts, lets a taken port end in the catch below.
    // The returned port is the bound one, which matters when --listen gives port 0.
    const unsigned short port = server.Listen();
    // Declared after server so that it is destroyed first: its thread is joined before the server
    // it calls goes away.
    web::ChangeWatcher watcher(target, [&server] { server.NotifyChanged(); });
    std::fprintf(stderr, "vantrel-web: serving %s on %s://%s:%u\n", target.Display().c_str(),
                 tlsCert.empty() ? "http" : "https", options.address.c_str(), port);
    std::thread network([&] {
      server.Run();
      // Queued, so the quit still takes effect if Run returns before exec has started.
      QMetaObject::invokeMethod(&qt, [] { QCoreApplication::quit(); });
    });
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
      // 200 ms; the timeout lets the thread see ended when the server stops without a signal.
      const timespec pause{0, 200 * 1000 * 1000};
      while (!ended) {
        if (sigtimedwait(&stopSignals, nullptr, &pause) > 0) {
          server.Stop();
          return;
        }
      }
    });
    qt.exec();
    network.join();
    ended = true;
    waiter.join();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrel-web: %s\n", e.what());
    return kExitFailed;
  }
}
