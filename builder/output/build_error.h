// The one error every stage of a build throws: its text names what is wrong, and the
// command that ran the build prints it and ends with a failure.
#pragma once

#include <stdexcept>

namespace tess::builder {

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tess::builder
