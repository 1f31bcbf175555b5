/*
 * Builds the lock, the signal and the worker thread on the standard library. Each object keeps its
 * state on the heap behind an untyped handle, which the small cast functions turn back into its
 * real type.
 */
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "system/worker_thread.h"

namespace tess {
namespace {

struct SignalState {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

std::mutex& MutexOf(void* handle) { return *static_cast<std::mutex*>(handle); }
SignalState& SignalOf(void* handle) { return *static_cast<SignalState*>(handle); }
std::thread& ThreadOf(void* handle) { return *static_cast<std::thread*>(handle); }

}  // namespace

// A std::mutex is not recursive: a thread that holds the lock must not enter it again.
Lock::Lock() : handle_(new std::mutex) {}
Lock::~Lock() { delete &MutexOf(handle_); }
void Lock::Enter() { MutexOf(handle_).lock(); }
void Lock::Leave() { MutexOf(handle_).unlock(); }

Signal::Signal() : handle_(new SignalState) {}
Signal::~Signal() { delete &SignalOf(handle_); }

void Signal::Set() {
  SignalState& s = SignalOf(handle_);
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.set = true;
  }
  s.changed.notify_one();
}

void Signal::Wait() {
  SignalState& s = SignalOf(handle_);
  std::unique_lock<std::mutex> hold(s.mutex);
  // The flag remembers a Set that came before the Wait, and the test guards against spurious
  // wake-ups. Two Sets before one Wait count as one.
  s.changed.wait(hold, [&s] { return s.set; });
  s.set = false;
}

WorkerThread::WorkerThread() = default;
WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(void (*body)(void*), void* context) {
  // A second Start is refused until Join has cleared the handle.
  if (handle_) return false;
  body_ = body;
  context_ = context;
  try {
    handle_ = new std::thread(body, context);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void WorkerThread::Join() {
  if (!handle_) return;
  ThreadOf(handle_).join();
  delete &ThreadOf(handle_);
  handle_ = nullptr;
}

}  // namespace tess
