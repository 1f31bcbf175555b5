/*
 * Builds the same primitives on kernel objects, each closed by its owner. A wait on the handle
 * serves for entering the lock, awaiting the signal and joining the thread.
 */
#include <windows.h>

#include "system/worker_thread.h"

namespace tess {

Lock::Lock() : handle_(CreateMutexW(nullptr, FALSE, nullptr)) {}
Lock::~Lock() { CloseHandle(handle_); }
void Lock::Enter() { WaitForSingleObject(handle_, INFINITE); }
void Lock::Leave() { ReleaseMutex(handle_); }

// The first FALSE makes the event reset itself once a waiter is released; the second starts it
// unset.
Signal::Signal() : handle_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
Signal::~Signal() { CloseHandle(handle_); }
void Signal::Set() { SetEvent(handle_); }
void Signal::Wait() { WaitForSingleObject(handle_, INFINITE); }

DWORD WINAPI WorkerThread::ThreadMain(void* parameter) {
  auto* self = static_cast<WorkerThread*>(parameter);
  self->body_(self->context_);
  return 0;
}

WorkerThread::WorkerThread() = default;
WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(void (*body)(void*), void* context) {
  if (handle_) return false;
  body_ = body;
  context_ = context;
  // The new thread reads the body and context through this object, so both are stored first and
  // the object must outlive the thread, which the joining destructor ensures.
  handle_ = CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr);
  return handle_ != nullptr;
}

void WorkerThread::Join() {
  if (!handle_) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace tess
