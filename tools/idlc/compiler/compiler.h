#pragma once

#include <map>
#include <string>
#include <vector>

namespace hx::idl {

struct Input {
    /// As shown in diagnostics.
    std::string path;
    /// The path by which the generated header is included, without extension.
    std::string stem;
    std::string text;
    /// False for a file that is read only because others use its declarations.
    bool isGenerated = true;
};

/// File contents by relative path.
struct Output {
    std::map<std::string, std::string> code;
    std::map<std::string, std::string> typeLibraries;
};

/// Compiles IDL files together. Throws Diagnostic at the first fault.
Output Compile(const std::vector<Input>& inputs);

} // namespace hx::idl
