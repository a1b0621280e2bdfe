#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace qm {

// Work on fewer items than this costs less than a thread of its own would.
constexpr std::size_t kItemsWorthAThread = 16'384;

// How std::async runs work on `items` items: on a thread of its own beside the caller when
// there are enough of them, otherwise on the caller's thread when it waits for the result.
inline std::launch LaunchFor(std::size_t items) {
  return items >= kItemsWorthAThread ? std::launch::async : std::launch::deferred;
}

// A lock around a short critical section.
class TCriticalSection {
public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  // BasicLockable, for std::lock_guard.
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::mutex mutex_;
};

// Pauses the calling thread.
void Sleep(unsigned milliseconds);

// A background thread. It is made suspended: Execute runs from the first Resume on.
//
// Thread contract: Resume, Terminate and WaitFor are called by the owner's thread
// (normally the user-interface thread); Execute and Synchronize run on the thread itself;
// Terminated is read by both. The destructor of a derived class must call TerminateAndWait()
// before it releases anything that Execute uses.
class TThread {
public:
  TThread();
  TThread(const TThread &) = delete;
  TThread &operator=(const TThread &) = delete;
  virtual ~TThread();

  // Starts the thread on the first call, wakes it from SleepUntilWoken afterwards.
  void Resume();
  bool Started() const { return started_; }
  void Terminate();
  // Ends the pause the thread is in, if any.
  void EndPause();
  bool Terminated() const { return terminated_.load(); }
  // Blocks until Execute has returned. On the user-interface thread it keeps running the
  // hand-overs that the thread queues meanwhile, so it cannot deadlock with Synchronize.
  void WaitFor();
  void TerminateAndWait();
  bool Finished() const { return finished_.load(); }

  // Runs fn on the user-interface thread while this thread waits, and re-raises here what fn
  // threw. Called on the user-interface thread itself, it just runs fn.
  static void Synchronize(const std::function<void()> &fn);

  // A hand-over queued as Synchronize queues one, in order with the others, that the calling
  // thread waits for only in Wait: meanwhile it goes on with work that needs nothing back from
  // fn. The destructor waits too (dropping what fn threw), so fn never outlives its caller.
  // Made on the user-interface thread itself, it runs fn at once.
  class TQueuedHandOver {
  public:
    explicit TQueuedHandOver(std::function<void()> fn);
    ~TQueuedHandOver();
    TQueuedHandOver(const TQueuedHandOver &) = delete;
    TQueuedHandOver &operator=(const TQueuedHandOver &) = delete;
    // Blocks until fn has run, and re-raises here what it threw.
    void Wait();

  private:
    friend bool CheckSynchronize();
    std::function<void()> fn_;
    std::exception_ptr error_; // written before done_ is set
    bool done_ = false;        // guarded by the hand-over queue's lock
    bool waited_ = false;      // the calling thread only
  };

protected:
  virtual void Execute() = 0;

  // Sleeps until Wake or Terminate. A Wake that came before the call is not lost: it makes
  // the next call return at once.
  void SleepUntilWoken();
  // Sleeps for a pause that Terminate or EndPause cuts short; an EndPause before the call does
  // not count.
  void Pause(unsigned milliseconds);

private:
  void Run();

  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::mutex wakeMutex_;
  std::condition_variable wakeCondition_;
  bool wakePending_ = false; // guarded by wakeMutex_
  bool pauseEnded_ = false;  // guarded by wakeMutex_
};

// Runs the hand-overs that worker threads have queued for the user-interface thread, those
// waiting when it is called; returns whether any ran. Application.ProcessMessages calls it; so
// does the event loop.
bool CheckSynchronize();

// True on the thread that runs the user interface (the one that made the QApplication, or the
// first thread to ask when there is none).
bool IsUserInterfaceThread();

} // namespace qm
