// The wildcard matcher behind the pattern-matching mode of String::Find.
//
// In a wildcard pattern '*' stands for any run of bytes (also none) and '?' for any one
// byte. A pattern is cut at its '*'s into portions; an occurrence is found by matching
// the first portion at the start and every later portion at its leftmost place after
// the one before, which gives the shortest occurrence at that start.
#pragma once

#include <cstdint>
#include <string_view>

namespace tess {

// One run of the pattern between '*'s ('?' inside it matches any byte).
struct WildcardA_Portion {
  const char* bytes = nullptr;
  int32_t length = 0;
};

// Where an occurrence lies in the text; position -1 when there is none.
struct WildcardA_Occurrence {
  int32_t position = -1;
  int32_t length = 0;
  bool found() const { return position >= 0; }
};

// The shortest occurrence of pattern that starts exactly at `at` of text. A pattern
// made only of '*'s (or empty) has no occurrence.
WildcardA_Occurrence WildcardOccurrenceAt(std::string_view text, std::string_view pattern,
                                          int32_t at, bool ignore_case);

// True when the whole text matches the whole pattern (file-name style matching).
bool WildcardMatch(std::string_view text, std::string_view pattern, bool ignore_case);

}  // namespace tess
