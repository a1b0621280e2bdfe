#include "platform/thread.h"

#include "platform/debug.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace qm {

namespace {

// The hand-overs waiting for the user-interface thread. One condition variable carries every
// change a waiter cares about: a hand-over queued, one done, a thread ended.
struct HandOverQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<TThread::TQueuedHandOver *> pending;
};

HandOverQueue &Queue() {
  static HandOverQueue queue;
  return queue;
}

std::thread::id FirstAskingThread() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

// Wakes the user-interface thread to run the hand-overs: an eventfd that a socket notifier of
// that thread watches. A posted event would do too, but it is allocated by the worker and freed
// by the user-interface thread, ordered only by a lock inside Qt that the thread sanitizer
// cannot see; the eventfd orders the two threads where it can.
struct Waker {
  std::atomic<int> fd{-1};            // -1 until the user-interface thread has made it
  QPointer<QSocketNotifier> notifier; // owned by the application object; that thread only
};

Waker &TheWaker() {
  static Waker waker;
  return waker;
}

// On the user-interface thread, once an application object exists.
void MakeWaker() {
  Waker &waker = TheWaker();
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || waker.notifier)
    return;
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0)
    return; // hand-overs then wake the loop with a posted event
  auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, [fd] {
    eventfd_t wakes = 0;
    ::eventfd_read(fd, &wakes);
    CheckSynchronize();
  });
  QObject::connect(notifier, &QObject::destroyed, [fd] {
    TheWaker().fd = -1;
    ::close(fd);
  });
  waker.notifier = notifier;
  waker.fd = fd;
}

void WakeEventLoop() {
  const int fd = TheWaker().fd.load();
  if (fd >= 0) {
    ::eventfd_write(fd, 1);
    return;
  }
  if (QCoreApplication *app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

} // namespace

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool IsUserInterfaceThread() {
  if (QCoreApplication *app = QCoreApplication::instance())
    return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == FirstAskingThread();
}

bool CheckSynchronize() {
  if (!IsUserInterfaceThread())
    return false;
  MakeWaker();
  HandOverQueue &queue = Queue();
  bool ran = false;
  // Only those waiting now: one queued meanwhile (a worker handing over slice after slice) waits
  // for the next turn of the event loop, so that paints and input come in between.
  std::size_t waiting = 0;
  {
    std::lock_guard lock(queue.mutex);
    waiting = queue.pending.size();
  }
  for (; waiting > 0; --waiting) {
    TThread::TQueuedHandOver *handOver = nullptr;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.pending.empty())
        break;
      handOver = queue.pending.front();
      queue.pending.pop_front();
    }
    try {
      handOver->fn_();
    } catch (...) {
      handOver->error_ = std::current_exception();
    }
    {
      std::lock_guard lock(queue.mutex);
      handOver->done_ = true;
    }
    queue.changed.notify_all();
    ran = true;
  }
  return ran;
}

void TThread::Synchronize(const std::function<void()> &fn) {
  TQueuedHandOver handOver(fn);
  handOver.Wait();
}

TThread::TQueuedHandOver::TQueuedHandOver(std::function<void()> fn) : fn_(std::move(fn)) {
  if (IsUserInterfaceThread()) {
    try {
      fn_();
    } catch (...) {
      error_ = std::current_exception();
    }
    done_ = true;
    return;
  }
  HandOverQueue &queue = Queue();
  {
    std::lock_guard lock(queue.mutex);
    queue.pending.push_back(this);
  }
  queue.changed.notify_all();
  WakeEventLoop();
}

TThread::TQueuedHandOver::~TQueuedHandOver() {
  if (waited_)
    return;
  try {
    Wait();
  } catch (const std::exception &error) {
    OutputDebugString(error.what());
  } catch (...) {
    OutputDebugString("A queued hand-over failed");
  }
}

void TThread::TQueuedHandOver::Wait() {
  waited_ = true;
  {
    HandOverQueue &queue = Queue();
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return done_; });
  }
  if (error_)
    std::rethrow_exception(std::exchange(error_, nullptr));
}

TThread::TThread() {
  // Threads are made on the user-interface thread, which can watch for their wake-ups then.
  if (IsUserInterfaceThread())
    MakeWaker();
}

TThread::~TThread() {
  TerminateAndWait();
}

void TThread::Resume() {
  if (!started_) {
    started_ = true;
    thread_ = std::thread(&TThread::Run, this);
    return;
  }
  {
    std::lock_guard lock(wakeMutex_);
    wakePending_ = true;
  }
  wakeCondition_.notify_all();
}

void TThread::Terminate() {
  {
    std::lock_guard lock(wakeMutex_);
    terminated_ = true;
  }
  wakeCondition_.notify_all();
}

void TThread::EndPause() {
  {
    std::lock_guard lock(wakeMutex_);
    pauseEnded_ = true;
  }
  wakeCondition_.notify_all();
}

void TThread::WaitFor() {
  if (!started_ || !thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
    return;
  if (IsUserInterfaceThread()) {
    HandOverQueue &queue = Queue();
    while (!finished_) {
      CheckSynchronize();
      std::unique_lock lock(queue.mutex);
      queue.changed.wait_for(lock, std::chrono::milliseconds(50),
                             [&] { return finished_ || !queue.pending.empty(); });
    }
  }
  thread_.join();
}

void TThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

void TThread::SleepUntilWoken() {
  std::unique_lock lock(wakeMutex_);
  wakeCondition_.wait(lock, [&] { return wakePending_ || terminated_; });
  wakePending_ = false;
}

void TThread::Pause(unsigned milliseconds) {
  std::unique_lock lock(wakeMutex_);
  pauseEnded_ = false;
  wakeCondition_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [&] { return terminated_.load() || pauseEnded_; });
}

void TThread::Run() {
  try {
    Execute();
  } catch (const std::exception &error) {
    OutputDebugString(std::string("Thread ended by an exception: ") + error.what());
  } catch (...) {
    OutputDebugString("Thread ended by an exception");
  }
  HandOverQueue &queue = Queue();
  {
    std::lock_guard lock(queue.mutex);
    finished_ = true;
  }
  queue.changed.notify_all();
}

} // namespace qm
