#include "platform/application.h"
#include "platform/exception.h"
#include "platform/thread.h"
#include "support/pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace qm {
namespace {

using test::PumpUntil;

// A thread that runs a given body.
class BodyThread : public TThread {
public:
  explicit BodyThread(std::function<void(BodyThread &)> body) : body_(std::move(body)) {}
  ~BodyThread() override { TerminateAndWait(); }
  using TThread::Pause;
  using TThread::SleepUntilWoken;

protected:
  void Execute() override { body_(*this); }

private:
  std::function<void(BodyThread &)> body_;
};

TEST(Synchronize, HandOversRunOnTheUserInterfaceThreadInOrderWhileTheWorkerWaits) {
  std::vector<int> seen; // touched only on the user-interface thread
  std::atomic<bool> wrongThread{false}, lostResult{false}, done{false};
  BodyThread worker([&](BodyThread &) {
    for (int i = 0; i < 200; ++i) {
      int result = -1;
      TThread::Synchronize([&] {
        wrongThread = wrongThread || !IsUserInterfaceThread();
        seen.push_back(i);
        result = i; // the worker must see this once Synchronize returns
      });
      lostResult = lostResult || result != i;
    }
    done = true;
  });
  worker.Resume();
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  EXPECT_FALSE(wrongThread);
  EXPECT_FALSE(lostResult);
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(seen[std::size_t(i)], i);
}

TEST(Synchronize, ExceptionOfTheHandOverIsRaisedAgainInTheWorker) {
  std::string caught;
  std::atomic<bool> done{false};
  BodyThread worker([&](BodyThread &) {
    try {
      TThread::Synchronize([] { throw Exception("No Dir Object"); });
    } catch (const Exception &error) {
      caught = error.what();
    }
    done = true;
  });
  worker.Resume();
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.WaitFor();
  EXPECT_EQ(caught, "No Dir Object");
}

TEST(Synchronize, AQueuedHandOverLetsTheWorkerGoOnAndRunsBeforeTheNextInOrder) {
  std::vector<std::string> seen; // touched only on the user-interface thread
  std::atomic<bool> wentOn{false}, done{false};
  std::string caught;
  BodyThread worker([&](BodyThread &) {
    try {
      TThread::TQueuedHandOver queued([&] {
        seen.push_back("queued");
        throw Exception("queued failed");
      });
      wentOn = true; // before the user-interface thread has taken it
      TThread::Synchronize([&] { seen.push_back("waited"); });
      queued.Wait();
    } catch (const std::exception &error) {
      caught = error.what();
    }
    done = true;
  });
  worker.Resume();
  // Nothing runs hand-overs until the worker has gone on past the queued one.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!wentOn && std::chrono::steady_clock::now() < bound)
    Sleep(1);
  ASSERT_TRUE(wentOn);
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"queued", "waited"}));
  EXPECT_EQ(caught, "queued failed");
}

TEST(Synchronize, HandOversRunInsideAHandlerThatPumpsMessages) {
  std::atomic<bool> innerRan{false}, firstDone{false};
  BodyThread second([&](BodyThread &) { TThread::Synchronize([&] { innerRan = true; }); });
  BodyThread first([&](BodyThread &) {
    TThread::Synchronize([&] {
      second.Resume();
      // A handler that waits for something else while pumping, as a polling query does.
      EXPECT_TRUE(PumpUntil([&] { return innerRan.load(); }));
    });
    firstDone = true;
  });
  first.Resume();
  ASSERT_TRUE(PumpUntil([&] { return firstDone.load(); }));
  EXPECT_TRUE(innerRan);
}

TEST(Synchronize, WaitingForAWorkerInsideAHandOverDoesNotDeadlock) {
  std::atomic<bool> entered{false};
  bool handOverRan = false;
  auto worker = std::make_unique<BodyThread>([&](BodyThread &self) {
    entered = true;
    while (!self.Terminated())
      TThread::Synchronize([&] { handOverRan = true; });
  });
  worker->Resume();
  while (!entered)
    Sleep(1);
  // No message pumping here: the wait itself must run the worker's pending hand-over.
  worker->TerminateAndWait();
  EXPECT_TRUE(handOverRan);
  EXPECT_TRUE(worker->Finished());
}

TEST(Thread, MadeSuspendedAndStartedByTheFirstResume) {
  std::atomic<int> runs{0};
  BodyThread worker([&](BodyThread &) { ++runs; });
  Sleep(5);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(worker.Started());
  worker.Resume();
  worker.WaitFor();
  EXPECT_EQ(runs, 1);
}

TEST(Thread, NoWakeUpIsLostUnderManyPushes) {
  TCriticalSection lock;
  std::deque<int> queue;
  std::atomic<int> handled{0};
  constexpr int kPushes = 20000;
  BodyThread worker([&](BodyThread &self) {
    while (!self.Terminated()) {
      bool empty;
      {
        std::lock_guard guard(lock);
        empty = queue.empty();
        if (!empty)
          queue.pop_front();
      }
      if (empty)
        self.SleepUntilWoken(); // a push between the test above and this sleep must not be lost
      else
        ++handled;
    }
  });
  for (int i = 0; i < kPushes; ++i) {
    {
      std::lock_guard guard(lock);
      queue.push_back(i);
    }
    worker.Resume();
    if (i % 97 == 0)
      while (handled < i) // let the worker catch up and go to sleep now and then
        std::this_thread::yield();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (handled < kPushes && std::chrono::steady_clock::now() < deadline)
    Sleep(1);
  EXPECT_EQ(handled, kPushes);
}

TEST(Thread, TerminateCutsAPauseShort) {
  std::atomic<bool> pausing{false};
  BodyThread worker([&](BodyThread &self) {
    pausing = true;
    self.Pause(600000);
  });
  worker.Resume();
  while (!pausing)
    Sleep(1);
  worker.TerminateAndWait(); // would take ten minutes if the pause ran out
  EXPECT_TRUE(worker.Finished());
}

} // namespace
} // namespace qm
