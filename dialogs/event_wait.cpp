/*
 * Runs a job on a worker thread while the window thread alternates between short waits on a
 * condition variable and event processing. The mutex guards the finished flag and the exception
 * pointer, through which the worker hands over its outcome. The caller joins the worker before it
 * rethrows.
 */
#include "dialogs/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace dw {

void WaitWhileEventsTurn(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    work();
    return;
  }
  // The worker is joined before these go.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    std::exception_ptr thrown;
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    failure = thrown;
    finished = true;
    done.notify_one();
  });
  for (;;) {
    {
      // The lock ends with this block, so the worker can report while events are being processed.
      std::unique_lock lock(mutex);
      if (done.wait_for(lock, std::chrono::milliseconds(15), [&] { return finished; })) {
        break;
      }
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace dw
