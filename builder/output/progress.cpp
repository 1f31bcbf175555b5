#include "builder/output/progress.h"

#include <cstdio>

#include "builder/platform/console.h"

namespace tess::builder {

TerminalProgress::TerminalProgress() : enabled_(StderrIsConsole()) {}

void TerminalProgress::Stage(const std::string& name, int64_t total) {
  stage_ = name;
  total_ = total;
  done_ = 0;
  last_permille_ = -1;
  Draw();
}

void TerminalProgress::Advance(int64_t amount) {
  done_ += amount;
  Draw();
}

void TerminalProgress::Done() {
  if (enabled_ && !stage_.empty()) std::fputs("\n", stderr);
  stage_.clear();
}

void TerminalProgress::Draw() {
  if (!enabled_) return;
  int permille = total_ > 0 ? static_cast<int>(done_ * 1000 / total_) : 1000;
  if (permille > 1000) permille = 1000;
  if (permille == last_permille_) return;
  last_permille_ = permille;
  const int width = 40;
  int filled = permille * width / 1000;
  std::fprintf(stderr, "\r%-12s [%.*s%*s] %3d%%", stage_.c_str(), filled,
               "########################################", width - filled, "", permille / 10);
  std::fflush(stderr);
}

}  // namespace tess::builder
