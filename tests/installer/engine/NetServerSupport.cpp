// The loopback HTTP and FTP servers of the download tests.
#include "NetServerSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// A status without a case still gets a valid status line, so 500 goes out as "HTTP/1.1 500
// Status".
const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Status";
  }
}

// Each line in headers must end in CRLF, because the CRLF added last is the blank line that ends
// the head. Connection: close matches Run, which closes the socket after one reply.
std::string Head(int status, const std::string& headers) {
  return "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\nConnection: close\r\n" +
         headers + "\r\n";
}

}  // namespace

bool SendAll(int socket, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // The kernel may take fewer bytes than offered, so the loop goes on from at. MSG_NOSIGNAL
    // turns a vanished peer into an error return instead of a SIGPIPE that would end the test
    // process.
    const ssize_t n = ::send(socket, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below, so servers
  // running at once do not collide.
  address.sin_port = 0;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0) {
    throw std::runtime_error("cannot listen on the loopback address");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts last because Run uses listener_ at once. Clients may connect even before it
  // polls, since the listening socket already queues them.
  thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The order matters: Run must see the flag and end before the listener is closed, or it would
  // poll a descriptor that is closed or already reused.
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

// A second call for the same path replaces its reply, also between requests of a running test. A
// reply already being sent is a copy and carries on unchanged.
void LoopbackHttpServer::Serve(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

// The list is copied under the lock, since the server thread may append to it at any moment.
std::vector<std::string> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Run() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit is how long an idle server can miss stopping_. A timeout and an error both
    // just go round again.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) continue;
    // The five seconds hold for each single recv or send, so a silent client cannot block this
    // only thread, and with it the destructor's join, forever.
    timeval limit{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Connections are served one after another. Handle may return early at several points and
    // leaves the closing to the line after it.
    Handle(socket);
    ::close(socket);
  }
}

void LoopbackHttpServer::Handle(int socket) {
  std::string request;
  char buffer[2048];
  // The whole text so far is searched, because the blank line that ends the head can be split over
  // two reads. Nothing after the head is waited for, and a head without an end stops the loop at
  // 64 KiB.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // The target lies between the first two spaces: in "GET /a.1 HTTP/1.1" they are at 3 and 8,
  // which gives "/a.1". Without any space, start + 1 wraps to 0 and the second search fails too,
  // so the check below covers both.
  const std::size_t start = request.find(' ');
  const std::size_t end = request.find(' ', start + 1);
  if (start == std::string::npos || end == std::string::npos) return;
  const std::string target = request.substr(start + 1, end - start - 1);
  Reply reply;
  {
    // The reply is copied out and run after the lock is released, so a slow one does not hold up
    // Serve or Requests. Targets without a reply are recorded as well.
    std::lock_guard lock(mutex_);
    requests_.push_back(target);
    auto found = replies_.find(target);
    if (found != replies_.end()) reply = found->second;
  }
  // Calling an empty std::function would throw on the server thread, so both an unknown path and
  // an empty registered reply become a 404.
  if (!reply) reply = Body(404, "");
  reply(socket, stopping_);
}

// The lambda owns a copy of body, so the reply outlives this call and can be sent for any number
// of requests.
LoopbackHttpServer::Reply LoopbackHttpServer::Body(int status, std::string body, bool withLength) {
  return [status, body, withLength](int socket, const std::atomic<bool>&) {
    if (withLength) {
      SendAll(socket, Head(status, "Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
      return;
    }
    SendAll(socket, Head(status, "Transfer-Encoding: chunked\r\n"));
    // Uneven chunks, so the reader cannot lean on their sizes.
    for (std::size_t at = 0; at < body.size();) {
      // A body of 12000 bytes goes out as chunks of 5000, 5000 and 2000, with the sizes written in
      // hex as 1388, 1388 and 7d0.
      const std::size_t n = std::min<std::size_t>(5000, body.size() - at);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!SendAll(socket, size + body.substr(at, n) + "\r\n")) return;
      at += n;
    }
    // The zero-sized chunk marks the end of the body. An empty body consists of it alone.
    SendAll(socket, "0\r\n\r\n");
  };
}

// The client can tell that the body was cut only if announced is larger than body.size(); the
// close then comes too early.
LoopbackHttpServer::Reply LoopbackHttpServer::Truncated(std::string body, std::size_t announced) {
  return [body, announced](int socket, const std::atomic<bool>&) {
    SendAll(socket, Head(200, "Content-Length: " + std::to_string(announced) + "\r\n") + body);
  };
}

LoopbackHttpServer::Reply LoopbackHttpServer::Slow(int blocks, std::size_t blockSize,
                                                   std::chrono::milliseconds pause) {
  return [blocks, blockSize, pause](int socket, const std::atomic<bool>& stopping) {
    if (!SendAll(socket, Head(200, "Content-Length: " + std::to_string(blocks * blockSize) + "\r\n"))) return;
    // Stopping is checked before each block, so the destructor waits for about one pause and one
    // send, not for the whole stream.
    for (int i = 0; i < blocks && !stopping; ++i) {
      std::this_thread::sleep_for(pause);
      if (!SendAll(socket, std::string(blockSize, static_cast<char>('a' + i % 26)))) return;
    }
  };
}

// ---- FTP

std::optional<std::string> PythonWithFtpServer() {
  // The probe succeeds only if the interpreter starts and the module imports. The fixed system
  // path is tried before whatever python3 the PATH finds.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import pyftpdlib' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return std::string(python);
  }
  return std::nullopt;
}

namespace {

// Prints the port it listens on, then serves until killed (or for a minute at most).
const char* kFtpScript = R"(
import sys, threading, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.ERROR)
root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
authorizer.add_anonymous(root)
handler = FTPHandler
handler.authorizer = authorizer
handler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
threading.Timer(60, server.close_all).start()
server.serve_forever(timeout=0.2)
)";

}  // namespace

LoopbackFtpServer::LoopbackFtpServer(const std::string& python, const std::filesystem::path& root,
                                     const std::string& user, const std::string& password) {
  // The pipe is the child's standard output and brings back the port number that the script prints
  // first.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start the FTP server");
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    const std::string rootText = root.string();
    ::execlp(python.c_str(), python.c_str(), "-c", kFtpScript, rootText.c_str(), user.c_str(), password.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once the parent's write end is closed, a child that dies early gives end of file, and the loop
  // below stops at once instead of waiting out the ten seconds.
  pid_ = pid;
  ::close(pipeEnds[1]);
  std::string line;
  pollfd waiting{pipeEnds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // The short poll lets the loop check the deadline again while the child is silent.
    if (::poll(&waiting, 1, 100) <= 0) continue;
    char c;
    if (::read(pipeEnds[0], &c, 1) != 1) break;
    line += c;
  }
  ::close(pipeEnds[0]);
  port_ = std::atoi(line.c_str());
  // atoi gives 0 for an empty or unreadable line. The child is killed and reaped here because the
  // destructor does not run when the constructor throws.
  if (port_ <= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the FTP server did not come up");
  }
}

LoopbackFtpServer::~LoopbackFtpServer() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}
