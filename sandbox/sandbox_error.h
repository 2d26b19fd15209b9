#pragma once

#include <stdexcept>

namespace tarvokin::sandbox {

// Failures of the sandbox itself (certificates, state folder, listeners), never answers to clients.
class SandboxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarvokin::sandbox
