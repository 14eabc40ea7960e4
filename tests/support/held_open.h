// Holds the first open of one directory, by any thread of any process,
// until the test has done something (renamed it), as a scan would meet a
// change at the worst moment. Uses fanotify's permission events, which need
// root; held() says whether the hold is in place.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace dw::testing {

class HeldOpen {
 public:
  // `first` runs while the first open of `dir` waits; every open goes on
  // afterwards.
  HeldOpen(const std::string& dir, std::function<void()> first) : first_(std::move(first)) {
    fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, dir.c_str()) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    thread_ = std::thread([this] { Answer(); });
  }
  ~HeldOpen() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);  // lets any open still waiting go on
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  bool held() const { return fd_ >= 0; }
  // The first open came, and `first` ran.
  bool happened() const { return happened_.load(); }

 private:
  void Answer() {
    alignas(fanotify_event_metadata) char buffer[4096];
    while (!stop_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) continue;
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if (!happened_.exchange(true)) first_();
        fanotify_response response{event->fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t written = ::write(fd_, &response, sizeof response);
        if (event->fd >= 0) ::close(event->fd);
      }
    }
  }

  std::function<void()> first_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> happened_{false};
};

}  // namespace dw::testing
