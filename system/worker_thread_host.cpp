#include <condition_variable>
#include <mutex>
#include <thread>

#include "system/worker_thread.h"

namespace tess {

struct Lock::State {
  std::mutex mutex;
};

Lock::Lock() : state_(new State) {}
Lock::~Lock() = default;
void Lock::Enter() { state_->mutex.lock(); }
void Lock::Leave() { state_->mutex.unlock(); }

struct Signal::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

Signal::Signal() : state_(new State) {}
Signal::~Signal() = default;

void Signal::Set() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->set = true;
  }
  state_->changed.notify_one();
}

void Signal::Wait() {
  std::unique_lock<std::mutex> hold(state_->mutex);
  state_->changed.wait(hold, [this] { return state_->set; });
  state_->set = false;
}

struct WorkerThread::State {
  std::thread thread;
};

WorkerThread::WorkerThread() : state_(new State) {}
WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(void (*body)(void*), void* context) {
  if (state_->thread.joinable()) return false;
  try {
    state_->thread = std::thread(body, context);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void WorkerThread::Join() {
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace tess
