// Servers the network download tests start on 127.0.0.1 only: an HTTP server on a thread
// of the test whose replies are small functions per path (a normal file, chunked without
// a length, an error status, a body cut short, a slow stream), and an FTP server run by
// the system's Python with pyftpdlib on a temporary folder with an anonymous and a named
// account. Each one stops when its object goes, and every wait is bounded.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
 public:
  // Writes the whole reply (status line, headers, body) to the connected socket; the
  // connection is closed afterwards.
  using Reply = std::function<void(int socket, const std::atomic<bool>& stopping)>;

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "127.0.0.1:<port>", usable as a location's host name.
  std::string Host() const;
  // Answers requests for path (as sent, e.g. "/pub/files/A.1"); unknown paths get 404.
  void Serve(const std::string& path, Reply reply);
  // The request targets received so far, in order.
  std::vector<std::string> Requests() const;

  // A reply with status and body; with `withLength` a Content-Length, else chunked.
  static Reply Body(int status, std::string body, bool withLength = true);
  // A 200 reply that announces `announced` bytes and sends only body, then closes.
  static Reply Truncated(std::string body, std::size_t announced);
  // A 200 reply of `blocks` blocks of `blockSize` bytes with a pause before each.
  static Reply Slow(int blocks, std::size_t blockSize, std::chrono::milliseconds pause);

 private:
  void Run();
  void Handle(int socket);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// Sends all of text; false when the peer went.
bool SendAll(int socket, const std::string& text);

// A python3 that has pyftpdlib, when there is one.
std::optional<std::string> PythonWithFtpServer();

class LoopbackFtpServer {
 public:
  // Serves root to "anonymous" and to user/password (read-only), on a free port.
  // Throws std::runtime_error when the server does not come up within a few seconds.
  LoopbackFtpServer(const std::string& python, const std::filesystem::path& root, const std::string& user,
                    const std::string& password);
  ~LoopbackFtpServer();
  LoopbackFtpServer(const LoopbackFtpServer&) = delete;
  LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int pid_ = -1;
  int port_ = 0;
};
