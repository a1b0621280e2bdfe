// Measures the FTP client against a server (user anonymous), so that any script can set it
// beside other clients. Prints one line of key=value pairs, times in microseconds. SERVER is a
// port on 127.0.0.1, or a host and port ("ftp.example.org:21", "[::1]:2121").
//
//   ftpmeasure list SERVER PATH [CAFILE]  login, change to PATH, one detailed listing, quit
//   ftpmeasure rtt SERVER N               N x PWD, N x (CWD sub, CDUP), N x NOOP
//   ftpmeasure walk SERVER K              K x, for d = 1, 5, 10 below /deep: one level at a
//                                         time, then one change to the full path
//   ftpmeasure login SERVER K [CAFILE]    K x (connect, login, PWD, quit)
//
// With a CAFILE (PEM) the session is secured with explicit TLS (AUTH TLS, required), and the
// server's certificate must be signed by an authority in it and name the host.
//
// Exit status: 0 measured, 1 the client failed, 2 bad arguments.
#include "ftpclient/ftpclient.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMeasured = 0;
constexpr int kClientFailed = 1;
constexpr int kBadArguments = 2;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double TimeOf(const std::function<void()> &action) {
  const Clock::time_point start = Clock::now();
  action();
  return MicrosecondsSince(start);
}

std::string Format(double microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", microseconds);
  return text;
}

// caFile: empty for plain FTP.
std::unique_ptr<qm::TFTPClient> NewClient(const std::string &server,
                                          const std::string &caFile = "") {
  auto client = std::make_unique<qm::TFTPClient>();
  const bool portOnly = server.find_first_not_of("0123456789") == std::string::npos;
  client->SetHost(portOnly ? "127.0.0.1:" + server : server);
  client->SetUsername("anonymous");
  client->SetPassword("ftpmeasure@example.org");
  if (!caFile.empty()) {
    qm::TFTPTLSSettings tls;
    tls.Mode = qm::TFTPTLSMode::Required;
    tls.CAFile = caFile;
    client->SetTLS(tls);
  }
  return client;
}

int Count(const std::string &text) {
  std::size_t used = 0;
  const int count = std::stoi(text, &used);
  if (used != text.size() || count < 1)
    throw std::invalid_argument(text);
  return count;
}

int ListMode(const std::string &server, const std::string &path, const std::string &caFile) {
  const Clock::time_point start = Clock::now();
  auto client = NewClient(server, caFile);
  const double login = TimeOf([&] { client->Connect(); });
  client->ChangeDir(path);
  std::vector<std::string> lines;
  const double list = TimeOf([&] { client->List(lines, "", true); });
  client->Quit();
  std::cout << "list_us=" << Format(list) << " bytes=" << client->LastTransferBytes()
            << " lines=" << lines.size() << " login_us=" << Format(login)
            << " total_us=" << Format(MicrosecondsSince(start)) << '\n';
  return kMeasured;
}

int RttMode(const std::string &server, int rounds) {
  auto client = NewClient(server);
  client->Connect();
  const double pwd = TimeOf([&] {
    for (int i = 0; i < rounds; ++i)
      client->RetrieveCurrentDir();
  });
  const double pair = TimeOf([&] {
    for (int i = 0; i < rounds; ++i) {
      client->ChangeDir("sub");
      client->ChangeDirUp();
    }
  });
  const double noop = TimeOf([&] {
    for (int i = 0; i < rounds; ++i)
      client->Noop();
  });
  client->Quit();
  std::cout << "pwd_us=" << Format(pwd / rounds) << " cwd_cdup_pair_us=" << Format(pair / rounds)
            << " noop_us=" << Format(noop / rounds) << '\n';
  return kMeasured;
}

std::string Level(int level) {
  char name[16];
  std::snprintf(name, sizeof name, "l%02d", level);
  return name;
}

int WalkMode(const std::string &server, int rounds) {
  auto client = NewClient(server);
  client->Connect();
  std::ostringstream out;
  for (const int depth : {1, 5, 10}) {
    std::string full = "/deep";
    for (int level = 1; level <= depth; ++level)
      full += "/" + Level(level);
    double steps = 0;
    double jump = 0;
    for (int round = 0; round < rounds; ++round) {
      client->ChangeDir("/deep");
      steps += TimeOf([&] {
        for (int level = 1; level <= depth; ++level) {
          client->RetrieveCurrentDir();
          client->ChangeDir(Level(level));
          client->RetrieveCurrentDir();
        }
      });
      client->ChangeDir("/");
      jump += TimeOf([&] {
        client->ChangeDir(full);
        client->RetrieveCurrentDir();
      });
    }
    out << (depth == 1 ? "" : " ") << 'd' << depth << "_steps_us=" << Format(steps / rounds) << " d"
        << depth << "_full_us=" << Format(jump / rounds);
  }
  client->Quit();
  std::cout << out.str() << '\n';
  return kMeasured;
}

int LoginMode(const std::string &server, int rounds, const std::string &caFile) {
  std::ostringstream out;
  out << "login_us=";
  for (int round = 0; round < rounds; ++round) {
    auto client = NewClient(server, caFile);
    const double time = TimeOf([&] {
      client->Connect();
      client->RetrieveCurrentDir();
      client->Quit();
    });
    out << (round ? "," : "") << Format(time);
  }
  std::cout << out.str() << '\n';
  return kMeasured;
}

int Usage() {
  std::cerr << "usage: ftpmeasure list SERVER PATH [CAFILE] | rtt SERVER N | walk SERVER K |"
               " login SERVER K [CAFILE]\n"
               "  SERVER: PORT (on 127.0.0.1) or HOST:PORT\n";
  return kBadArguments;
}

} // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3)
    return Usage();
  const std::string &mode = args[0];
  const std::string &server = args[1];
  try {
    if (mode == "list" || mode == "login") {
      if (args.size() > 4)
        return Usage();
      const std::string caFile = args.size() == 4 ? args[3] : "";
      return mode == "list" ? ListMode(server, args[2], caFile)
                            : LoginMode(server, Count(args[2]), caFile);
    }
    if (args.size() != 3)
      return Usage();
    if (mode == "rtt")
      return RttMode(server, Count(args[2]));
    if (mode == "walk")
      return WalkMode(server, Count(args[2]));
    return Usage();
  } catch (const qm::EFTPError &error) {
    std::cerr << "ftpmeasure: " << error.what() << '\n';
    return kClientFailed;
  } catch (const std::logic_error &) {
    return Usage();
  }
}
