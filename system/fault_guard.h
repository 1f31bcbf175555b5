// A guard for calls into code the engine does not own (a product's COM server, the
// system's type-library and device-setup functions): a fault inside the call ends
// that call instead of the whole run.
#pragma once

namespace tess {

// Runs step(argument); true when it came back, false when a fault ended it (an access
// violation, an illegal instruction, an exception that nothing inside handled). After a
// fault the step's stack is abandoned: its destructors do not run. On the host the
// step runs unguarded.
bool RunGuarded(void (*step)(void* argument), void* argument);

template <typename Step>
bool RunGuarded(Step& step) {
  return RunGuarded([](void* p) { (*static_cast<Step*>(p))(); }, &step);
}

}  // namespace tess
