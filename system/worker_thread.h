// The engine's few threads: a worker that runs one function beside the main thread, a
// lock, and a wake-up signal that one waiter waits on.
//
// The engine is single-threaded except where a long computation can overlap with the
// main thread's work (decoding the archive while files are written). These are the
// smallest primitives that need: the Windows form uses a kernel mutex, events and a
// thread handle, which every Windows version has; the host form the standard library's.
#pragma once

namespace tess {

class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Enter();
  void Leave();

 private:
  void* handle_;
};

class LockHold {
 public:
  explicit LockHold(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~LockHold() { lock_.Leave(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  Lock& lock_;
};

// An auto-resetting signal: Set wakes one Wait (or the next one, if nobody waits yet).
// Waiters check their condition under a Lock, leave it, Wait, and check again.
class Signal {
 public:
  Signal();
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void Set();
  void Wait();

 private:
  void* handle_;
};

// Runs body(context) on a thread of its own. Start is false when no thread could be made
// (the caller then does the work itself). Join waits for the end; the destructor joins.
class WorkerThread {
 public:
  WorkerThread();
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  bool Start(void (*body)(void* context), void* context);
  void Join();

 private:
  void* handle_ = nullptr;
  void (*body_)(void*) = nullptr;
  void* context_ = nullptr;
#ifdef _WIN32
  static unsigned long __stdcall ThreadMain(void* parameter);
#endif
};

}  // namespace tess
