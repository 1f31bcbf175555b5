#include <windows.h>

#include "system/worker_thread.h"

namespace tess {

struct Lock::State {
  CRITICAL_SECTION section;
};

Lock::Lock() : state_(new State) { InitializeCriticalSection(&state_->section); }
Lock::~Lock() { DeleteCriticalSection(&state_->section); }
void Lock::Enter() { EnterCriticalSection(&state_->section); }
void Lock::Leave() { LeaveCriticalSection(&state_->section); }

struct Signal::State {
  HANDLE event = nullptr;
};

Signal::Signal() : state_(new State) {
  state_->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}
Signal::~Signal() {
  if (state_->event) CloseHandle(state_->event);
}
void Signal::Set() { SetEvent(state_->event); }
void Signal::Wait() { WaitForSingleObject(state_->event, INFINITE); }

struct WorkerThread::State {
  HANDLE thread = nullptr;
  void (*body)(void*) = nullptr;
  void* context = nullptr;
};

WorkerThread::WorkerThread() : state_(new State) {}
WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(void (*body)(void*), void* context) {
  if (state_->thread) return false;
  state_->body = body;
  state_->context = context;
  state_->thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* s = static_cast<State*>(p);
        s->body(s->context);
        return 0;
      },
      state_.get(), 0, nullptr);
  return state_->thread != nullptr;
}

void WorkerThread::Join() {
  if (!state_->thread) return;
  WaitForSingleObject(state_->thread, INFINITE);
  CloseHandle(state_->thread);
  state_->thread = nullptr;
}

}  // namespace tess
