// The one error type of the renderer: its text is the single line the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace zul5::render {

class TRenderError : public std::runtime_error {
 public:
  explicit TRenderError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zul5::render
