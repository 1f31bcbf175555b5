// Progress of a build: stages with a known amount of work. On a terminal or console it
// is a bar on stderr, drawn with carriage returns only (no escape sequences, which an
// older Windows console prints as they are); elsewhere (pipes, tests) nothing is drawn.
#pragma once

#include <cstdint>
#include <string>

namespace tess::builder {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Stage(const std::string& name, int64_t total) = 0;
  virtual void Advance(int64_t amount) = 0;
  virtual void Done() = 0;
};

class TerminalProgress : public ProgressSink {
 public:
  // Draws only when stderr is a terminal.
  TerminalProgress();
  void Stage(const std::string& name, int64_t total) override;
  void Advance(int64_t amount) override;
  void Done() override;

 private:
  void Draw();
  bool enabled_;
  std::string stage_;
  int64_t total_ = 0, done_ = 0;
  int last_permille_ = -1;
};

}  // namespace tess::builder
