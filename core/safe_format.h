// Formatting of texts that come from a package or a file (translated messages, names).
//
// Such a text is a printf-style format whose conversions are matched against the
// arguments actually passed: a conversion with no argument left, or of a kind that
// does not fit its argument, is copied as it stands; %n is never honoured. Nothing is
// ever read beyond the arguments given.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/string.h"

namespace tess {

struct FormatArg {
  enum class Kind { kInt, kText, kFloat } kind;
  int64_t integer = 0;
  const char* text = nullptr;
  double floating = 0;

  FormatArg(int v) : kind(Kind::kInt), integer(v) {}                                  // NOLINT
  FormatArg(unsigned v) : kind(Kind::kInt), integer(v) {}                             // NOLINT
  FormatArg(long v) : kind(Kind::kInt), integer(v) {}                                 // NOLINT
  FormatArg(long long v) : kind(Kind::kInt), integer(v) {}                            // NOLINT
  FormatArg(unsigned long v) : kind(Kind::kInt), integer(static_cast<int64_t>(v)) {}  // NOLINT
  FormatArg(unsigned long long v)                                                     // NOLINT
      : kind(Kind::kInt), integer(static_cast<int64_t>(v)) {}
  FormatArg(double v) : kind(Kind::kFloat), floating(v) {}            // NOLINT
  FormatArg(const char* v) : kind(Kind::kText), text(v ? v : "") {}   // NOLINT
  FormatArg(const String& v) : kind(Kind::kText), text(v.c_str()) {}  // NOLINT
};

String FormatUntrusted(const char* format, std::initializer_list<FormatArg> args);
inline String FormatUntrusted(const String& format, std::initializer_list<FormatArg> args) {
  return FormatUntrusted(format.c_str(), args);
}

}  // namespace tess
